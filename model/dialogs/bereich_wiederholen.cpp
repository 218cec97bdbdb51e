#include "model/dialogs/dialog_common.h"
#include "model/dialogs/dialogs.h"
#include "model/number_text.h"
#include "model/track_ops.h"
#include "platform/dialog.h"

// "DLG_BEREICHWIEDERHOLEN": a range of one track copied several times in a row.

namespace {

constexpr int TrackField = 1021;
constexpr int FirstField = 1022;
constexpr int LastField = 1023;
constexpr int AtField = 1025;
constexpr int CountField = 1026;
constexpr unsigned long HelpContext = 27;

intptr_t OnInitDialog(Window* dialog) {
    ShowGridInput(dialog);
    return 1;
}

uint16_t WholeNumberIn(Window* dialog, int field) {
    return WholeFieldValue(FieldText(dialog, field));
}

// Invalid entries keep the dialog open without a sound. RepeatArea takes the snapshot and, on
// success, GridInput from the checkbox.
void OnOk(Window* dialog) {
    RepeatAreaEntries entries;
    entries.track = WholeNumberIn(dialog, TrackField);
    entries.first = WholeNumberIn(dialog, FirstField);
    entries.last = WholeNumberIn(dialog, LastField);
    entries.at = WholeNumberIn(dialog, AtField);
    entries.count = WholeNumberIn(dialog, CountField);
    const Units units = EntryUnits(dialog);
    if (RepeatArea(entries, units) == RepeatAreaResult::Repeated) {
        EndDialog(dialog, 1);
    }
}

constexpr OkCancelHelp Buttons{OnOk, HelpContext};

}  // namespace

intptr_t BEREICHWIEDERHOLENDLGPROC(Window* dialog, unsigned message, uintptr_t wParam,
                                   intptr_t lParam) {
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
