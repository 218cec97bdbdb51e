#include "dialogs/editing/dialog_common.h"
#include "dialogs/editing/dialogs.h"
#include "dialogs/editing/refusals.h"
#include "model/grid.h"
#include "model/program.h"
#include "platform/dialog.h"
#include "platform/services.h"
#include "resources/ids.h"
#include "resources/strings.h"

// "DLG_RASTER": the grid steps per revolution and whether the diagram shows them.

namespace {

constexpr int FirstGridButton = 1009;
constexpr int CustomGridButton = 1015;
constexpr int CustomGridField = 1017;
constexpr int ShowGridBox = 1018;
constexpr unsigned long HelpContext = 28;

// The grid of each fixed button, from 1009 on.
constexpr uint16_t GridSizes[] = {360, 720, 1000, 1440, 2000, 4096};

intptr_t OnInitDialog(Window* dialog) {
    CheckRadioButton(dialog, FirstGridButton, CustomGridButton, Program.GridChoice);
    CheckDlgButton(dialog, ShowGridBox, Program.ShowGrid != 0 ? BST_CHECKED : BST_UNCHECKED);
    if (Program.GridChoice == CustomGridButton) {
        SetDlgItemInt(dialog, CustomGridField, static_cast<int16_t>(Program.GridSize), 1);
    }
    return 1;
}

void CloseHelp(Window* dialog) {
    WinHelp(dialog, StringText(StringId::HelpFileName), HELP_QUIT, 0);
}

// ShowGrid and GridChoice are stored before a bad custom number keeps the dialog open, told by
// the tip at the field.
void OnOk(Window* dialog) {
    Program.ShowGrid = IsDlgButtonChecked(dialog, ShowGridBox) == BST_CHECKED ? 1 : 0;
    const CountChoice choice = CheckedCount(dialog, FirstGridButton, CustomGridButton,
                                            CustomGridField, GridSizes, MaxGridSize);
    if (choice.id != 0) {
        Program.GridChoice = static_cast<uint16_t>(choice.id);
        if (choice.count == 0) {
            TellRefusal(dialog, CustomGridField, "grid steps per revolution", {{1, MaxGridSize}});
            return;
        }
        Program.GridSize = choice.count;
    }
    RebuildGridMap();
    EndDialog(dialog, 1);
    CloseHelp(dialog);
}

intptr_t OnCommand(Window* dialog, int id) {
    switch (id) {
        case CustomGridField:
            CheckRadioButton(dialog, FirstGridButton, CustomGridButton, CustomGridButton);
            return 1;
        case IDOK: {
            // Also a refused custom size has stored the other choices by then.
            const ProgramRecord before = Program;
            OnOk(dialog);
            MarkModifiedIfChanged(before);
            return 1;
        }
        case IDCANCEL:
            EndDialog(dialog, 1);
            CloseHelp(dialog);
            return 1;
        case ControlId::HelpButton:
            ShowHelp(dialog, HelpContext);
            return 1;
        default:
            return 0;
    }
}

}  // namespace

intptr_t RASTERDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
    (void)lParam;
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(dialog);
        case WM_COMMAND:
            return OnCommand(dialog, CommandId(wParam));
        default:
            return 0;
    }
}
