#include "dialogs/editing/dialog_common.h"
#include "dialogs/editing/dialogs.h"
#include "model/program.h"
#include "platform/dialog.h"

// "CODEANSTIEG_DLG": which way the device positions count over the program.

namespace {

constexpr int LeftButton = 103;
constexpr int RightButton = 104;
constexpr unsigned long HelpContext = 22;

intptr_t OnInitDialog(Window* dialog) {
    CheckRadioButton(dialog, LeftButton, RightButton,
                     Program.CodeRise == '1' ? LeftButton : RightButton);
    return 1;
}

void OnOk(Window* dialog) {
    const ProgramRecord before = Program;
    if (IsDlgButtonChecked(dialog, LeftButton) == BST_CHECKED) {
        Program.CodeRise = '1';
    } else if (IsDlgButtonChecked(dialog, RightButton) == BST_CHECKED) {
        Program.CodeRise = '2';
    }
    MarkModifiedIfChanged(before);
    EndDialog(dialog, 1);
}

constexpr OkCancelHelp Buttons{OnOk, HelpContext};

}  // namespace

intptr_t CODEANSTIEGDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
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
