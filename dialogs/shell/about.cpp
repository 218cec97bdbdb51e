/*
 * Fills the three texts of the About box when it opens and ends it with 1 on OK and Cancel alike,
 * so its caller cannot tell the two apart.
 */
#include "dialogs/shell/shell_dialogs.h"
#include "model/program.h"
#include "model/variant.h"
#include "platform/dialog.h"

namespace {

constexpr int VersionTextId = 101;
constexpr int DateTextId = 102;
constexpr int ProgramTextId = 103;

intptr_t OnInitDialog(Window* dialog) {
    SetDlgItemText(dialog, ProgramTextId, Variant.aboutText);
    SetDlgItemText(dialog, VersionTextId, FileVersionText);
    SetDlgItemText(dialog, DateTextId, BuildDate());
    return 1;
}

intptr_t OnCommand(Window* dialog, int id) {
    switch (id) {
        case IDOK:
        case IDCANCEL:
            EndDialog(dialog, 1);
            return 1;
        default:
            return 0;
    }
}

}  // namespace

const char* BuildDate() {
    // The preprocessor fixes this date when this source is compiled, so a build that does not
    // recompile it keeps the earlier date.
    return __DATE__;
}

intptr_t ABOUTDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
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
