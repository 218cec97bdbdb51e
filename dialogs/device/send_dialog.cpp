// DLG_SEND with SENDTABPROC: the program written into the controller, one block per message.

#include "device/exchanges.h"
#include "device/port.h"
#include "device/transfer_image.h"
#include "dialogs/device/device_dialogs.h"
#include "dialogs/device/monitor.h"
#include "platform/dialog.h"
#include "platform/services.h"
#include "resources/ids.h"

namespace {

// Also the id of the button that OnStart relabels as Cancel: a click during the transfer comes
// back as this command, and TransferRun::Start then ends the dialog.
constexpr int StartCommand = 102;
constexpr int HandshakeCommand = 2006;
constexpr int BlockCommand = 2000;
constexpr int FailureCommand = 2001;

TransferRun send;
// The step that failed, for the reason below the error box's text.
ExchangeResult failure;

// True when the step went well and the dialog is still open. A cancelling click closes without
// a message; every other failure shows the error box.
bool StepWent(Window* dialog, const LinkResult& r, ExchangePhase phase, int block = 0) {
    // Checked before the result, because a closed dialog must take no further step even when the
    // exchange itself succeeded.
    if (send.ended) {
        return false;
    }
    if (!r.ok()) {
        failure = ExchangeResult(phase, block, r);
        // A cancelled step goes the way of the Cancel command, which ends the dialog without the
        // error box. The reason stored above is used by the failure command alone.
        send.Post(dialog, r.result == StepResult::Cancelled ? IDCANCEL : FailureCommand);
        return false;
    }
    return true;
}

intptr_t OnInitDialog() {
    // The run is kept at file level and outlives the dialog, so a second send would otherwise find
    // started and ended still set.
    send = TransferRun{};
    TransferSucceeded = false;
    failure = ExchangeResult{};
    TransferPercent = 0;
    return 1;
}

void OnStart(Window* dialog) {
    if (!send.Start(dialog)) {
        return;
    }
    SetDlgItemString(dialog, 102, StringId::CancelText);
    SetDlgItemString(dialog, 101, StringId::WorkingText);
    // The whole image is built before the first handshake. The blocks are then cut from
    // TransferImage and not from Program.
    BuildTransferImage(Program, VariantImageLayout, TransferImage);
    send.total = static_cast<int>(VariantImageLayout.size);
    SetDlgItemString(dialog, 101, StringId::TransmissionRunningText);
    CommFlush();
    send.Post(dialog, HandshakeCommand);
}

void OnHandshake(Window* dialog) {
    DialogReader reader(dialog, send.ended);
    const LinkResult r = OpeningHandshake(CommandWrite, reader);
    if (!StepWent(dialog, r, ExchangePhase::Opening)) {
        return;
    }
    send.Post(dialog, BlockCommand);
}

// Runs in the same message as the last block. DeviceImage takes the program only after the closing
// handshake has succeeded, so a cancelled or failed send leaves the former image in place and
// TransferSucceeded false.
void Finish(Window* dialog) {
    DialogReader reader(dialog, send.ended);
    const LinkResult r = ClosingHandshake(reader);
    if (!StepWent(dialog, r, ExchangePhase::Closing)) {
        return;
    }
    SetDlgItemString(dialog, 101, StringId::TransmissionFinishedText);
    SetDlgItemString(dialog, 102, StringId::OkText);
    DeviceImage = Program;
    TransferSucceeded = true;
    InvalidateMonitor();
    send.End(dialog);
}

void OnBlock(Window* dialog) {
    // A block command that arrives before the start or after the last block is ignored; without
    // this the span below could reach past the image.
    if (!send.started || send.done >= send.total) {
        return;
    }
    DialogReader reader(dialog, send.ended);
    const std::span<const uint8_t, BlockSize> block(TransferImage.data() + send.done, BlockSize);
    // Counted before sending, so the division below yields the block number from 1: during the
    // first block done equals BlockSize, which gives 1.
    send.done += static_cast<int>(BlockSize);
    const LinkResult r = SendBlock(block, reader);
    if (!StepWent(dialog, r, ExchangePhase::Block, send.done / static_cast<int>(BlockSize))) {
        return;
    }
    TransferPercent = TransferPercentOf(send.done + 1, send.total);
    send.ShowProgress(dialog);
    if (send.done < send.total) {
        // Posting the next block instead of looping lets paint messages and button clicks be
        // handled between blocks.
        send.Post(dialog, BlockCommand);
    } else {
        Finish(dialog);
    }
}

intptr_t OnCommand(Window* dialog, uintptr_t wParam) {
    switch (wParam & 0xFFFF) {
        case StartCommand:
            OnStart(dialog);
            return 1;
        case HandshakeCommand:
            OnHandshake(dialog);
            return 1;
        case BlockCommand:
            OnBlock(dialog);
            return 1;
        case FailureCommand:
            send.Fail(dialog, DescribePortFailure(failure));
            return 1;
        case IDCANCEL:
            send.End(dialog);
            return 1;
        default:
            return 0;
    }
}

}  // namespace

intptr_t SENDTABPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_PAINT:
            // The first paint posts StartCommand; from there each step posts the next one, from
            // handshake to blocks, until Finish or a failure ends the run.
            return send.Paint(dialog, StartCommand);
        case WM_COMMAND:
            return OnCommand(dialog, wParam);
        default:
            return 0;
    }
}
