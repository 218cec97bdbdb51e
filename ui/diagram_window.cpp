#include "ui/diagram_window.h"

#include "ui/diagram.h"
#include "ui/mouse_editing.h"

intptr_t EDITWINDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_CREATE:
            return OnDiagramCreate();
        case WM_DESTROY:
            return OnDiagramDestroy();
        case WM_PAINT:
            PaintDiagram(window);
            return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            return OnDiagramMouse(window, message, LowWord(lParam), HighWord(lParam));
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}
