#include "dialogs/shell/shell_dialogs.h"
#include "files/settings.h"
#include "platform/dialog.h"
#include "platform/services.h"
#include "resources/ids.h"
#include "ui/shell.h"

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

intptr_t OnCommand(Window* dialog, int id) {
    switch (id) {
        case IDOK:
            OnOk(dialog);
            return 1;
        case IDCANCEL:
            EndDialog(dialog, 1);
            return 1;
        case ControlId::HelpButton:
            WinHelp(dialog, HelpFile, HELP_CONTEXT, MonitorOptionHelpContext);
            return 1;
        default:
            return 0;
    }
}

}  // namespace

intptr_t KMRMONITORDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
    (void)lParam;
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(dialog);
        case WM_COMMAND:
            return OnCommand(dialog, static_cast<int>(wParam & 0xFFFF));
        default:
            return 0;
    }
}
