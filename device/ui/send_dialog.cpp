// DLG_SEND with SENDTABPROC: the program written into the controller, one block per message.

#include "device/transfer_image.h"
#include "device/ui/device_dialogs.h"
#include "device/ui/monitor.h"
#include "platform/dialog.h"
#include "platform/services.h"

namespace {

constexpr int StartCommand = 102;
constexpr int HandshakeCommand = 2006;
constexpr int BlockCommand = 2000;
constexpr int FailureCommand = 2001;

// The run's state lives at file scope because each step arrives as a separate posted message; two
// send dialogs open at once would overwrite each other's counters.
struct SendState {
    int16_t drawnPercent = 0;
    int sent = 0;
    int total = 0;
    bool started = false;
    bool painted = false;
    bool ended = false;
};
SendState send;

void End(Window* dialog) {
    // Set first, so that a read still waiting further up the stack sees the end through its
    // DialogReader.
    send.ended = true;
    EndDialog(dialog, 1);
}

void Post(Window* dialog, int command) {
    if (!send.ended) {
        PostMessage(dialog, WM_COMMAND, static_cast<uintptr_t>(command), 0);
    }
}

// A cancelling click closes without a message; every other failure shows the error box.
void Failed(Window* dialog, const LinkResult& r) {
    Post(dialog, r.result == StepResult::Cancelled ? IDCANCEL : FailureCommand);
}

intptr_t OnInitDialog() {
    // A finished run leaves ended true, and Post would then drop every command, so without this
    // reset a second send would never start.
    send = SendState{};
    TransferPercent = 0;
    return 1;
}

intptr_t OnPaint(Window* dialog) {
    PaintStruct paint;
    BeginPaint(dialog, &paint);
    EndPaint(dialog, &paint);
    DrawTransferProgress(dialog, TransferPercent);
    // Only the first paint starts the chain. A repaint that posted StartCommand again would reach
    // OnStart as a second start and close the dialog.
    if (!send.painted) {
        send.painted = true;
        Post(dialog, StartCommand);
    }
    return 1;
}

void OnStart(Window* dialog) {
    if (send.started) {
        MessageBeep(0);
        End(dialog);
        return;
    }
    SetDlgItemString(dialog, 102, 817);
    SetDlgItemString(dialog, 101, 834);
    BuildTransferImage(Program, VariantImageLayout, TransferImage);
    send.total = static_cast<int>(VariantImageLayout.size);
    send.started = true;
    SetDlgItemString(dialog, 101, 822);
    CommFlush();
    Post(dialog, HandshakeCommand);
}

void OnHandshake(Window* dialog) {
    DialogReader reader(dialog, send.ended);
    const LinkResult r = OpeningHandshake(CommandWrite, reader);
    // The dialog can close while the handshake waits for a byte. End has already run then, so the
    // step stops without reporting a failure.
    if (send.ended) {
        return;
    }
    if (!r.ok()) {
        Failed(dialog, r);
        return;
    }
    Post(dialog, BlockCommand);
}

void Finish(Window* dialog) {
    DialogReader reader(dialog, send.ended);
    const LinkResult r = ClosingHandshake(reader);
    if (send.ended) {
        return;
    }
    if (!r.ok()) {
        Failed(dialog, r);
        return;
    }
    SetDlgItemString(dialog, 101, 821);
    SetDlgItemString(dialog, 102, 831);
    // Reached only after the closing handshake succeeded; a failed or cancelled send leaves
    // DeviceImage as it was.
    DeviceImage = Program;
    InvalidateMonitor();
    End(dialog);
}

void OnBlock(Window* dialog) {
    // Ignores a block command that comes before the start or after the last block, which keeps the
    // span below from starting past the image.
    if (!send.started || send.sent >= send.total) {
        return;
    }
    DialogReader reader(dialog, send.ended);
    const std::span<const uint8_t, BlockSize> block(TransferImage.data() + send.sent, BlockSize);
    // Counted before the exchange, so sent already points past this block while SendBlock waits. A
    // failure does not roll it back, since it ends the run.
    send.sent += static_cast<int>(BlockSize);
    const LinkResult r = SendBlock(block, reader);
    if (send.ended) {
        return;
    }
    if (!r.ok()) {
        Failed(dialog, r);
        return;
    }
    TransferPercent = TransferPercentOf(send.sent + 1, send.total);
    if (TransferPercent != send.drawnPercent) {
        DrawTransferProgress(dialog, TransferPercent);
        send.drawnPercent = TransferPercent;
    }
    // Posting instead of looping lets other messages in between blocks. With a total of four
    // blocks, the fourth command brings sent up to total and calls Finish directly.
    if (send.sent < send.total) {
        Post(dialog, BlockCommand);
    } else {
        Finish(dialog);
    }
}

void OnFailure(Window* dialog) {
    MessageBeep(0);
    ShowTransmissionError(dialog);
    End(dialog);
}

intptr_t OnCommand(Window* dialog, uintptr_t wParam) {
    // The low word holds the command or control id, the high word a notification code. A
    // notification from control 102 therefore also arrives as StartCommand.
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
            OnFailure(dialog);
            return 1;
        case IDCANCEL:
            End(dialog);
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
            return OnPaint(dialog);
        case WM_COMMAND:
            return OnCommand(dialog, wParam);
        default:
            return 0;
    }
}
