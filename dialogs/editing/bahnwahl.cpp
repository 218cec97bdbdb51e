/*
 * Asks whether one track or all of them are to be edited and opens the matching area dialog. A
 * single track is checked and stored in Program.SelectedTrack before this dialog closes, so the
 * next one finds it there; the choice of all tracks leaves the selection alone. A refused number
 * keeps the dialog open with a tip at the field.
 */
#include "dialogs/editing/dialog_common.h"
#include "dialogs/editing/dialogs.h"
#include "dialogs/editing/refusals.h"
#include "model/program.h"
#include "model/track_op_fields.h"
#include "model/track_ops.h"
#include "platform/dialog.h"
#include "platform/services.h"

// "BAHNWAHL_DLG": one track or all of them, then the area dialog for that choice.

namespace {

constexpr int TrackField = 101;
constexpr int TrackSpin = 102;
constexpr int OneTrackButton = 1007;
constexpr int AllTracksButton = 1008;
constexpr std::size_t OkLength = 2;
constexpr unsigned long HelpContext = 24;

intptr_t OnInitDialog(Window* dialog) {
    SetDlgItemInt(dialog, TrackField, CorrectSelectedTrack(), 0);
    // One track is preselected on every opening, whatever was chosen last time.
    CheckRadioButton(dialog, OneTrackButton, AllTracksButton, OneTrackButton);
    return 1;
}

// The bound is 16 whatever TrackCount is. This dialog ends with 1 before the next one opens.
void OnOk(Window* dialog) {
    // The next dialog belongs to this one's parent, as this one is already closing when it opens.
    Window* owner = GetParent(dialog);
    if (IsDlgButtonChecked(dialog, OneTrackButton) == BST_CHECKED) {
        const uint8_t track = TrackFieldValue(FieldText(dialog, TrackField, OkLength), OkLength);
        if (!IsTrackNumber(track)) {
            MessageBeep(0);
            TellRefusedTrack(dialog, TrackField);
            return;
        }
        Program.SelectedTrack = track;
        EndDialog(dialog, 1);
        DialogBox("DLG_NOCKENEDIT", owner, NOCKENEDITDLGPROC);
    } else if (IsDlgButtonChecked(dialog, AllTracksButton) == BST_CHECKED) {
        EndDialog(dialog, 1);
        DialogBox("DLG_NOCKENEDITALLE", owner, NOCKENEDITALLEDLGPROC);
    }
}

constexpr OkCancelHelp Buttons{OnOk, HelpContext, HelpOwner::Parent, 0};

}  // namespace

intptr_t BAHNWAHLDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(dialog);
        case WM_COMMAND:
            return OkCancelHelpCommand(dialog, CommandId(wParam), Buttons);
        case WM_VSCROLL:
            // The high word of lParam names the control that sent the scroll message; only the
            // track spin button may change the field.
            if (HighWord(lParam) == WindowHandle(GetDlgItem(dialog, TrackSpin))) {
                return SpinTrackField(dialog, TrackField, wParam);
            }
            return 0;
        default:
            return 0;
    }
}
