/*
 * Asks for a track number and passes it to InvertTrack. The field opens with the result of
 * CorrectSelectedTrack and can be typed in or stepped with the spin control. OK does no check of
 * its own: the result of InvertTrack decides whether the dialog ends or stays open with a beep and
 * a tip.
 */
#include "dialogs/editing/dialog_common.h"
#include "dialogs/editing/dialogs.h"
#include "dialogs/editing/refusals.h"
#include "model/track_op_fields.h"
#include "model/track_ops.h"
#include "platform/dialog.h"
#include "platform/services.h"

// "DLG_SPURINVERTIEREN": a track on where it was off and off where it was on.

namespace {

constexpr int TrackField = 101;
constexpr int TrackSpin = 102;
constexpr unsigned long HelpContext = 24;

intptr_t OnInitDialog(Window* dialog) {
    SetDlgItemInt(dialog, TrackField, CorrectSelectedTrack(), 0);
    return 1;
}

void OnOk(Window* dialog) {
    const uint8_t track = TrackFieldValue(FieldText(dialog, TrackField, InvertTrackFieldLength),
                                          InvertTrackFieldLength);
    if (InvertTrack(track) == InvertTrackResult::InvalidTrack) {
        MessageBeep(0);
        TellRefusedTrack(dialog, TrackField);
        return;
    }
    EndDialog(dialog, 1);
}

constexpr OkCancelHelp Buttons{OnOk, HelpContext, HelpOwner::Parent, 0};

}  // namespace

intptr_t SPURINVERTIERENDLGPROC(Window* dialog, unsigned message, uintptr_t wParam,
                                intptr_t lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(dialog);
        case WM_COMMAND:
            return OkCancelHelpCommand(dialog, CommandId(wParam), Buttons);
        case WM_VSCROLL:
            // The high word of lParam names the control that scrolls, so a scroll message from
            // elsewhere leaves the field alone and returns 0 as unhandled.
            if (HighWord(lParam) == WindowHandle(GetDlgItem(dialog, TrackSpin))) {
                return SpinTrackField(dialog, TrackField, wParam);
            }
            return 0;
        default:
            return 0;
    }
}
