#include "dialogs/editing/dialog_common.h"
#include "dialogs/editing/dialogs.h"
#include "dialogs/editing/refusals.h"
#include "model/track_op_fields.h"
#include "model/track_ops.h"
#include "platform/dialog.h"
#include "platform/services.h"

// "COPYBAHNEN_DLG": the pattern of one track onto another.

namespace {

constexpr int SourceField = 104;
constexpr int SourceSpin = 103;
constexpr int TargetField = 108;
constexpr int TargetSpin = 107;
constexpr unsigned long HelpContext = 25;

intptr_t OnInitDialog(Window* dialog) {
    SetDlgItemInt(dialog, SourceField, 1, 0);
    SetDlgItemInt(dialog, TargetField, 2, 0);
    return 1;
}

uint8_t TrackIn(Window* dialog, int field) {
    return TrackFieldValue(FieldText(dialog, field, CopyTrackFieldLength), CopyTrackFieldLength);
}

void OnOk(Window* dialog) {
    switch (CopyTrack(TrackIn(dialog, SourceField), TrackIn(dialog, TargetField))) {
        case CopyTrackResult::InvalidSource:
            MessageBeep(0);
            TellRefusedTrack(dialog, SourceField);
            return;
        case CopyTrackResult::InvalidTarget:
            MessageBeep(0);
            TellRefusedTrack(dialog, TargetField);
            return;
        case CopyTrackResult::SameTrack:
            EndDialog(dialog, 1);
            return;
        case CopyTrackResult::Copied:
            EndDialog(dialog, 1);
            InvalidateDiagram();
            return;
    }
}

// The field is the one whose id follows the arrows' id.
intptr_t OnSpin(Window* dialog, uintptr_t code, uint16_t bar) {
    int field = 0;
    if (bar == WindowHandle(GetDlgItem(dialog, SourceSpin))) {
        field = SourceField;
    } else if (bar == WindowHandle(GetDlgItem(dialog, TargetSpin))) {
        field = TargetField;
    }
    return field != 0 ? SpinTrackField(dialog, field, code) : 0;
}

constexpr OkCancelHelp Buttons{OnOk, HelpContext};

}  // namespace

intptr_t COPYBAHNENDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(dialog);
        case WM_COMMAND:
            return OkCancelHelpCommand(dialog, CommandId(wParam), Buttons);
        case WM_VSCROLL:
            return OnSpin(dialog, wParam, HighWord(lParam));
        default:
            return 0;
    }
}
