// DLG_NPSEND with NPSENDDLGPROC (a zero point typed in) and DLG_NULLJUSTAGE with NPJUSTDLGPROC
// (the controller's live position taken over as the zero point).

#include <string>

#include "device/exchanges.h"
#include "device/port.h"
#include "dialogs/device/device_dialogs.h"
#include "dialogs/device/monitor.h"
#include "model/gray.h"
#include "model/number_text.h"
#include "model/program.h"
#include "platform/dialog.h"
#include "platform/services.h"
#include "resources/ids.h"
#include "resources/strings.h"

// The last position read from the controller, counted from 0. The dialog shows it plus one, while
// the program and the zero point exchange take it as it is.
uint16_t LivePosition = 0;

namespace {

constexpr int ZeroPointField = 101;
// One button with two roles: the first click starts the live readings, the next takes the shown
// position over. The flag adjust.running tells them apart.
constexpr int AdjustButton = 2002;
constexpr int StartTimerCommand = 2000;
constexpr int FailureCommand = 2001;
constexpr int LiveTimer = 1;
constexpr unsigned LivePeriodMilliseconds = 100;
constexpr std::size_t ZeroPointChars = 4;

void Help(Window* dialog, unsigned long context) {
    WinHelp(dialog, StringText(StringId::HelpFileName), HELP_CONTEXT, context);
}

void ShowZeroPoint(Window* dialog, uint16_t zeroPoint) {
    // Positions are stored from 0 and shown from 1, so a stored 0 appears as 1.
    SetDlgItemText(dialog, ZeroPointField, std::to_string(zeroPoint + 1u));
}

// "Zero point...": 1 to PositionCount is taken, anything else beeps and keeps the dialog open.
void OnNewZeroPoint(Window* dialog) {
    // Four digits and the terminating zero; the zeroed array leaves the text terminated in any
    // case.
    char text[ZeroPointChars + 1] = {};
    GetDlgItemText(dialog, ZeroPointField, text, sizeof text);
    const auto a = static_cast<uint16_t>(StandardDecimal(text, ZeroPointChars));
    // With 360 positions, an entry of 360 is stored as 359, while 0 and 361 are refused and leave
    // the program unchanged.
    if (a >= 1 && a <= Program.PositionCount) {
        Program.ZeroPoint = static_cast<uint16_t>(a - 1);
        EndDialog(dialog, 1);
        return;
    }
    MessageBeep(0);
    SetFocus(GetDlgItem(dialog, ZeroPointField));
    // The tip comes after the focus, since a change of focus would take it away.
    ShowDlgItemTip(dialog, ZeroPointField,
                   "the zero point is a position: 1..." + std::to_string(Program.PositionCount));
}

// The state of one run of the adjust dialog, reset when it opens. The reason is kept here because
// the error box appears only when the posted failure command is handled.
struct AdjustState {
    bool running = false;
    bool failed = false;  // the error box is on its way; later ticks keep off the line
    std::string why;      // the line's reason, below the error box's text
};
AdjustState adjust;

void Fail(Window* dialog, const ExchangeResult& result) {
    // Set before the command is posted: the timer is still running, and a tick that comes first
    // must not start another exchange.
    adjust.failed = true;
    adjust.why = DescribePortFailure(result);
    PostMessage(dialog, WM_COMMAND, FailureCommand, 0);
}

// One reading of the controller's position, shown counted from 1.
void OnTimer(Window* dialog) {
    if (adjust.failed) {
        return;
    }
    PlainReader reader;
    const PositionReply reply = QueryPositionExchange(reader);
    TellPortNotice();
    if (!reply.result.ok()) {
        Fail(dialog, reply.result);
        return;
    }
    // The query can succeed while the closing step of the same exchange fails. A position is used
    // only when both went well.
    if (!reply.etxReply.ok()) {
        Fail(dialog, ExchangeResult(ExchangePhase::Closing, 0, reply.etxReply));
        return;
    }
    // A raw value outside the range is not decoded; the field then goes on showing the last good
    // position.
    if (reply.raw < MaxPositions) {
        LivePosition = GrayDecode(reply.raw);
    }
    ShowZeroPoint(dialog, LivePosition);
}

// The program takes the new zero point before the controller is asked.
void OnTakeOver(Window* dialog) {
    // The program keeps this zero point even when the exchange below fails, and OnAdjustButton
    // then still compares it with the former program.
    Program.ZeroPoint = LivePosition;
    // High byte first: position 300 is 0x012C and is stored as 1 and 44.
    Program.ZeroPointBytes[0] = static_cast<uint8_t>(LivePosition >> 8);
    Program.ZeroPointBytes[1] = static_cast<uint8_t>(LivePosition & 0xFF);
    PlainReader reader;
    const ExchangeResult result = ZeroPointExchange(LivePosition, reader);
    TellPortNotice();
    if (!result.ok()) {
        Fail(dialog, result);
        return;
    }
    // Stopped here only after success. After a failure the timer runs on until OnAdjustFailure
    // stops it, with the failed flag holding the ticks back.
    KillTimer(dialog, LiveTimer);
    EndDialog(dialog, 1);
}

void OnAdjustButton(Window* dialog) {
    if (adjust.running) {
        // OnTakeOver changes Program directly, so the copy must be made before it for the
        // comparison afterwards to find a difference.
        const ProgramRecord before = Program;
        OnTakeOver(dialog);
        MarkModifiedIfChanged(before);
        return;
    }
    SetDlgItemString(dialog, AdjustButton, StringId::TakeOverText);
    // The timer is started by a message of its own, after this click has been handled. From the
    // first tick on, the field follows the controller.
    PostMessage(dialog, WM_COMMAND, StartTimerCommand, 0);
    adjust.running = true;
}

void OnAdjustFailure(Window* dialog) {
    // The timer goes first, because the message box handles messages while it is open and ticks
    // would still reach this dialog.
    KillTimer(dialog, LiveTimer);
    MessageBeep(0);
    ShowTransmissionError(dialog, adjust.why);
    EndDialog(dialog, 1);
}

intptr_t OnAdjustCommand(Window* dialog, uintptr_t wParam) {
    switch (wParam & 0xFFFF) {
        case AdjustButton:
            OnAdjustButton(dialog);
            return 1;
        case StartTimerCommand:
            SetTimer(dialog, LiveTimer, LivePeriodMilliseconds);
            return 1;
        case FailureCommand:
            OnAdjustFailure(dialog);
            return 1;
        case IDCANCEL:
            KillTimer(dialog, LiveTimer);
            EndDialog(dialog, 1);
            return 1;
        case ControlId::HelpButton:
            Help(dialog, 33);
            return 1;
        default:
            return 0;
    }
}

}  // namespace

intptr_t NPSENDDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t) {
    switch (message) {
        case WM_INITDIALOG:
            ShowZeroPoint(dialog, Program.ZeroPoint);
            return 1;
        case WM_COMMAND:
            switch (wParam & 0xFFFF) {
                case IDOK: {
                    // The comparison after the call finds no change when the entry was refused or
                    // equals the old zero point.
                    const ProgramRecord before = Program;
                    OnNewZeroPoint(dialog);
                    MarkModifiedIfChanged(before);
                    return 1;
                }
                case IDCANCEL:
                    EndDialog(dialog, 1);
                    return 1;
                case ControlId::HelpButton:
                    Help(dialog, 23);
                    return 1;
                default:
                    return 0;
            }
        default:
            return 0;
    }
}

intptr_t NPJUSTDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t) {
    switch (message) {
        case WM_INITDIALOG:
            ShowZeroPoint(dialog, Program.ZeroPoint);
            SetDlgItemString(dialog, AdjustButton, StringId::StartText);
            // A flag left from an earlier run would turn the first click into a take-over, or keep
            // the ticks from reading.
            adjust = AdjustState{};
            return 1;
        case WM_TIMER:
            // Other timers are ignored but still count as handled.
            if ((wParam & 0xFFFF) == LiveTimer) {
                OnTimer(dialog);
            }
            return 1;
        case WM_COMMAND:
            return OnAdjustCommand(dialog, wParam);
        default:
            return 0;
    }
}
