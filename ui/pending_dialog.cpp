/*
 * Runs a dialog that has nothing but its buttons: OK ends it with result 1, Cancel with 0, and
 * returning 0 for other messages leaves them to the default dialog handling.
 */
#include "dialogs/shell/shell_dialogs.h"
#include "platform/dialog.h"

intptr_t PendingDialogProc(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
    (void)lParam;
    switch (message) {
        case WM_INITDIALOG:
            return 1;
        case WM_COMMAND:
            switch (wParam & 0xFFFF) {
                case IDOK:
                    EndDialog(dialog, 1);
                    return 1;
                case IDCANCEL:
                    EndDialog(dialog, 0);
                    return 1;
                default:
                    return 0;
            }
        default:
            return 0;
    }
}
