#include "dialogs/editing/dialog_common.h"
#include "dialogs/shell/shell_dialogs.h"
#include "files/settings.h"
#include "platform/dialog.h"

namespace {

constexpr int AtStartBoxId = 1019;
constexpr unsigned long MonitorOptionHelpContext = 37;

intptr_t OnInitDialog(Window* dialog) {
    CheckDlgButton(dialog, AtStartBoxId, MonitorAtStart == 1 ? BST_CHECKED : BST_UNCHECKED);
    return 1;
}

// The choice is kept for the settings written at the end; this run's monitor stays as it is.
void OnOk(Window* dialog) {
    MonitorAtStart = IsDlgButtonChecked(dialog, AtStartBoxId) == BST_CHECKED ? 1 : 0;
    EndDialog(dialog, 1);
}

constexpr OkCancelHelp Buttons{OnOk, MonitorOptionHelpContext};

}  // namespace

intptr_t KMRMONITORDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
    (void)lParam;
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(dialog);
        case WM_COMMAND:
            return OkCancelHelpCommand(dialog, CommandId(wParam), Buttons);
        default:
            return 0;
    }
}
