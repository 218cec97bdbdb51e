// DLG_SEND with RECEIVETABPROC (the read-back into the program) and RECEIVEMONITORPROC (the
// monitor's read into DeviceImage): the controller's program collected one block per message.

#include <cstdio>

#include "device/exchanges.h"
#include "device/port.h"
#include "device/transfer_image.h"
#include "dialogs/device/device_dialogs.h"
#include "dialogs/device/monitor.h"
#include "platform/dialog.h"
#include "platform/services.h"
#include "resources/ids.h"
#include "resources/strings.h"

namespace {

constexpr int StartCommand = 102;
constexpr int HandshakeCommand = 2003;
constexpr int BlockCommand = 2005;
constexpr int FailureCommand = 2001;

enum class Target { Program, DeviceImage };

TransferRun receive;
// Why the controller's program was refused, for the error box; empty for a failed line.
std::string refusal;
// The step that failed on the line, for the error box.
ExchangeResult failure;
// The blocks whose check byte was not the XOR of their bytes.
int damagedBlocks = 0;

int ImageBlocks() {
    return static_cast<int>(VariantImageLayout.blocks());
}

intptr_t OnInitDialog() {
    // Both reads take the variant's layout: the controller answers 'R' alike for both.
    receive = TransferRun{};
    TransferSucceeded = false;
    refusal.clear();
    failure = ExchangeResult{};
    damagedBlocks = 0;
    receive.total = static_cast<int>(VariantImageLayout.size);
    CommFlush();
    TransferPercent = 0;
    return 1;
}

void OnStart(Window* dialog) {
    if (!receive.Start(dialog)) {
        return;
    }
    SetDlgItemString(dialog, 102, StringId::CancelText);
    SetDlgItemString(dialog, 101, StringId::TransmissionRunningText);
    receive.Post(dialog, HandshakeCommand);
}

// A cancelling click is a failure like any other here.
void Failed(Window* dialog, const LinkResult& r, ExchangePhase phase, int block = 0) {
    failure = ExchangeResult(phase, block, r);
    receive.Post(dialog, FailureCommand);
}

void OnHandshake(Window* dialog) {
    DialogReader reader(dialog, receive.ended);
    const LinkResult r = OpeningHandshake(CommandRead, reader);
    if (!r.ok()) {
        Failed(dialog, r, ExchangePhase::Opening);
        return;
    }
    receive.Post(dialog, BlockCommand);
}

// The image becomes the program (or DeviceImage) only when the controller's head is one the
// record can hold.
bool Decode(Target target) {
    ProgramLimits limits;
    const bool decoded =
        target == Target::Program
            ? DecodeImageIntoProgram(TransferImage, VariantImageLayout, &limits) != 0
            : DecodeImageIntoRecord(TransferImage, VariantImageLayout, DeviceImage, &limits) != 0;
    refusal = limits.refusal;
    if (!decoded) {
        return false;
    }
    if (target == Target::Program) {
        DeviceImage = Program;
        TransferSucceeded = true;
    }
    MarkMonitorRead(damagedBlocks, ImageBlocks());
    return true;
}

// A read with damaged blocks replaces the program only when the user takes it; the monitor
// only shows, so it takes the image and marks it.
bool TakeDamagedRead(Window* dialog, Target target) {
    if (damagedBlocks == 0 || target == Target::DeviceImage) {
        return true;
    }
    char text[256];
    std::snprintf(text, sizeof text, std::string(StringText(StringId::DamagedReadQuestion)).c_str(),
                  damagedBlocks, ImageBlocks());
    return MessageBox(dialog, text, StringText(StringId::ErrorCaption),
                      MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

void OnBlock(Window* dialog, Target target) {
    if (!receive.started || receive.done >= receive.total) {
        return;
    }
    DialogReader reader(dialog, receive.ended);
    const std::span<uint8_t, BlockSize> block(TransferImage.data() + receive.done, BlockSize);
    BlockCheckResult check = BlockCheckResult::Matches;
    const LinkResult r = ReceiveBlock(block, reader, check);
    if (!r.ok()) {
        Failed(dialog, r, ExchangePhase::Block, receive.done / static_cast<int>(BlockSize) + 1);
        return;
    }
    if (check == BlockCheckResult::Differs) {
        ++damagedBlocks;
    }
    receive.done += static_cast<int>(BlockSize);
    TransferPercent = TransferPercentOf(receive.done, receive.total);
    receive.ShowProgress(dialog);
    if (receive.done < receive.total) {
        receive.Post(dialog, BlockCommand);
        return;
    }
    const LinkResult closing = ClosingHandshake(reader);
    if (!closing.ok() || receive.ended) {
        Failed(dialog, closing.ok() ? LinkResult{StepResult::Cancelled} : closing,
               ExchangePhase::Closing);
        return;
    }
    if (TakeDamagedRead(dialog, target) && !Decode(target)) {
        Failed(dialog, {}, ExchangePhase::Image);
        return;
    }
    receive.End(dialog);
}

intptr_t OnCommand(Window* dialog, uintptr_t wParam, Target target) {
    switch (wParam & 0xFFFF) {
        case StartCommand:
            OnStart(dialog);
            return 1;
        case HandshakeCommand:
            OnHandshake(dialog);
            return 1;
        case BlockCommand:
            OnBlock(dialog, target);
            return 1;
        case FailureCommand:
            receive.Fail(dialog, refusal.empty() ? DescribePortFailure(failure) : refusal);
            return 1;
        case IDCANCEL:
            receive.End(dialog);
            return 1;
        default:
            return 0;
    }
}

intptr_t ReceiveProc(Window* dialog, unsigned message, uintptr_t wParam, Target target) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_PAINT:
            return receive.Paint(dialog, StartCommand);
        case WM_COMMAND:
            return OnCommand(dialog, wParam, target);
        default:
            return 0;
    }
}

}  // namespace

intptr_t RECEIVETABPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t) {
    return ReceiveProc(dialog, message, wParam, Target::Program);
}

intptr_t RECEIVEMONITORPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t) {
    return ReceiveProc(dialog, message, wParam, Target::DeviceImage);
}
