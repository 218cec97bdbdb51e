/*
 * Sends the track diagram's create, destroy, paint and mouse messages to their handlers and leaves
 * the others to DefWindowProc; it also passes the live shaft on to the diagram and the status
 * panel.
 */
#include "ui/diagram_window.h"

#include "model/program.h"
#include "ui/diagram.h"
#include "ui/mouse_editing.h"
#include "ui/windows.h"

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

void FollowLiveShaft(std::optional<uint16_t> p) {
    ShowLiveShaft(DiagramWindow, p);
    // Without a position or with an empty program the status panel gets no message; the second
    // test also keeps the remainder below from dividing by zero.
    if (p && Program.PositionCount != 0) {
        const uint16_t index = static_cast<uint16_t>(DeviceIndex(*p) % Program.PositionCount);
        SendMessage(StatusWindow, MSG_SHOW_POSITION, 0, MakeLong(index, 0));
    }
}
