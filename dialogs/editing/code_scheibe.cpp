#include "dialogs/editing/dialog_common.h"
#include "dialogs/editing/dialogs.h"
#include "dialogs/editing/refusals.h"
#include "model/program.h"
#include "platform/dialog.h"

// "DLG_CODESCHEIBE_KMT": the test tower's code disc, asked for by New. It has no Cancel: New
// goes on only with a disc chosen.

namespace {

constexpr int FirstDiscButton = 1009;
constexpr int MaxDiscButton = 1014;
constexpr int CustomDiscButton = 1015;
constexpr int CustomDiscField = 1017;
constexpr uint16_t MaxPositionCount = 4096;

constexpr uint16_t PositionCounts[] = {360, 720, 1000, 1440, 2000, 4096};

intptr_t OnInitDialog(Window* dialog) {
    CheckRadioButton(dialog, FirstDiscButton, CustomDiscButton, MaxDiscButton);
    return 1;
}

void OnOk(Window* dialog) {
    const CountChoice choice = CheckedCount(dialog, FirstDiscButton, CustomDiscButton,
                                            CustomDiscField, PositionCounts, MaxPositionCount);
    if (choice.id != 0) {
        Program.GridChoice = static_cast<uint16_t>(choice.id);
        if (choice.count == 0) {
            TellRefusal(dialog, CustomDiscField, "positions per revolution of the disc",
                        {{1, MaxPositionCount}});
            return;
        }
        Program.PositionCount = choice.count;
    }
    Program.GridSize = Program.PositionCount;
    EndDialog(dialog, 1);
}

}  // namespace

intptr_t CODESCHEIBEDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
    (void)lParam;
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(dialog);
        case WM_COMMAND:
            if (CommandId(wParam) == IDOK) {
                OnOk(dialog);
            }
            return 1;
        default:
            return 0;
    }
}

void ChooseCodeDisc(Window* owner) {
    DialogBox("DLG_CODESCHEIBE_KMT", owner, CODESCHEIBEDLGPROC);
}
