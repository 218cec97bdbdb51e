#include "device/simulated_controller.h"

#include <cmath>

#include "device/link_clock.h"
#include "model/gray.h"

namespace {

constexpr uint8_t NAK = 0x15;
// Ten bits (start, eight data, stop) at 9600 baud.
constexpr uint64_t NanosecondsPerByte = 10'000'000'000ull / 9600;
// A controller left in the middle of an exchange starts over after this much silence.
constexpr uint64_t ResetAfterNanoseconds = 1'000'000'000;

uint64_t Now() {
    return ActiveLinkClock().Microseconds() * 1000;
}

}  // namespace

SimulatedController::SimulatedController(SimulatorOptions options) : options(options) {
    ProgramRecord empty;
    empty.PositionCount = MaxPositions;
    empty.TrackCount = DefaultTrackCount;
    empty.CodeRise = '2';
    SetSlotText(empty.DeviceTag, "00000000");
    BuildTransferImage(empty, options.layout, image);
}

void SimulatedController::LoadProgram(const ProgramRecord& record) {
    BuildTransferImage(record, options.layout, image);
}

uint64_t SimulatedController::ByteNanoseconds() const {
    return options.lineTiming ? NanosecondsPerByte : 0;
}

bool SimulatedController::FaultApplies(uint8_t forCommand) const {
    return (fault.command == 0 || fault.command == forCommand) &&
           (fault.exchange == 0 || fault.exchange == started);
}

uint16_t SimulatedController::ShaftPosition() {
    const uint64_t now = ActiveLinkClock().Microseconds();
    const double turned =
        shaftStart + static_cast<double>(now - shaftOrigin) / 1e6 * options.positionsPerSecond;
    const double position = std::fmod(std::floor(turned), static_cast<double>(MaxPositions));
    return static_cast<uint16_t>(position < 0 ? position + MaxPositions : position);
}

void SimulatedController::SetShaftPosition(uint16_t position) {
    shaftStart = position % MaxPositions;
    shaftOrigin = ActiveLinkClock().Microseconds();
}

void SimulatedController::SetSpeed(double positionsPerSecond) {
    SetShaftPosition(ShaftPosition());
    options.positionsPerSecond = positionsPerSecond;
}

void SimulatedController::ForceRawPosition(uint16_t raw) {
    rawForced = true;
    forcedRaw = raw;
}

bool SimulatedController::Open(std::string*) {
    open = true;
    return true;
}

void SimulatedController::Close() {
    open = false;
    received.clear();
}

bool SimulatedController::WriteByte(uint8_t byte) {
    if (!open) {
        return false;
    }
    const uint64_t now = Now();
    // Without line timing the byte is there at once; with it, it follows the bytes before it.
    const uint64_t start = options.lineTiming && toControllerFree > now ? toControllerFree : now;
    const uint64_t arrival = start + ByteNanoseconds();
    toControllerFree = arrival;
    if (keepLog) {
        log.push_back({false, byte});
    }
    Receive(byte, arrival + uint64_t{options.processingMicroseconds} * 1000);
    return true;
}

bool SimulatedController::ByteWaiting() {
    return open && !received.empty() && received.front().at <= Now();
}

std::optional<uint8_t> SimulatedController::ReadByte() {
    if (!ByteWaiting()) {
        return std::nullopt;
    }
    const uint8_t byte = received.front().byte;
    received.pop_front();
    return byte;
}

std::optional<uint8_t> SimulatedController::WaitForByte(int milliseconds) {
    LinkClock& clock = ActiveLinkClock();
    const uint64_t deadline =
        clock.Microseconds() + static_cast<uint64_t>(milliseconds < 0 ? 0 : milliseconds) * 1000;
    if (open && !received.empty() && received.front().at <= deadline * 1000) {
        clock.SleepUntil((received.front().at + 999) / 1000);
        return ReadByte();
    }
    clock.SleepUntil(deadline);
    return std::nullopt;
}

int SimulatedController::MillisecondsUntilNextReply() {
    if (received.empty()) {
        return -1;
    }
    const uint64_t now = Now();
    const uint64_t at = received.front().at;
    return at <= now ? 0 : static_cast<int>((at - now + 999'999) / 1'000'000);
}

void SimulatedController::DiscardQueues() {
    received.clear();
}

void SimulatedController::StartExchange() {
    replyIndex = 0;
    silent = false;
    command = 0;
    ++started;
    state = State::Command;
}

void SimulatedController::Reply(uint8_t byte, uint64_t at) {
    const int index = replyIndex++;
    if (silent) {
        return;
    }
    const bool chosen = FaultApplies(command) && fault.step == index;
    if (chosen) {
        switch (fault.kind) {
            case FaultKind::NoAnswer:
                silent = true;
                return;
            case FaultKind::WrongByte:
                byte = fault.wrongByte;
                break;
            case FaultKind::Delay:
                at += uint64_t{fault.delayMilliseconds} * 1'000'000;
                break;
            default:
                break;
        }
    }
    const uint64_t start = options.lineTiming && toEditorFree > at ? toEditorFree : at;
    const uint64_t arrival = start + ByteNanoseconds();
    toEditorFree = arrival;
    received.push_back({byte, arrival});
    if (keepLog) {
        log.push_back({true, byte});
    }
}

void SimulatedController::SendReadBlock(uint64_t at) {
    const std::size_t offset = block * BlockSize;
    std::span<const uint8_t> data(image.data() + offset, BlockSize);
    for (uint8_t b : data) {
        Reply(b, at);
    }
    uint8_t check = BlockCheck(data);
    const bool damaged = fault.kind == FaultKind::BadCheckByte && FaultApplies(CommandRead) &&
                         static_cast<std::size_t>(fault.step) == block;
    if (damaged) {
        check = static_cast<uint8_t>(check ^ 0xFF);
    }
    Reply(check, at);
}

void SimulatedController::Receive(uint8_t byte, uint64_t at) {
    if (state != State::Idle && at - lastByteAt > ResetAfterNanoseconds) {
        state = State::Idle;
    }
    lastByteAt = at;
    switch (state) {
        case State::Idle:
            if (byte == STX) {
                StartExchange();
                Reply(ACK, at);
            }
            return;
        case State::Command:
            command = byte;
            switch (byte) {
                case CommandWrite:
                    Reply(ACK, at);
                    dataCount = 0;
                    block = 0;
                    state = State::WriteData;
                    return;
                case CommandRead:
                    Reply(ACK, at);
                    block = 0;
                    SendReadBlock(at);
                    state = State::ReadAwaitAck;
                    return;
                case CommandPosition: {
                    Reply(ACK, at);
                    const uint16_t raw = rawForced ? forcedRaw : GrayEncode(ShaftPosition());
                    Reply(static_cast<uint8_t>(raw & 0xFF), at);
                    Reply(static_cast<uint8_t>(raw >> 8), at);
                    state = State::AwaitEtx;
                    return;
                }
                case CommandZeroPoint:
                    Reply(ACK, at);
                    state = State::ZeroHigh;
                    return;
                case STX:
                    StartExchange();
                    Reply(ACK, at);
                    return;
                default:
                    state = State::Idle;
                    return;
            }
        case State::WriteData: {
            const std::size_t offset = block * BlockSize;
            if (dataCount < BlockSize) {
                incoming[offset + dataCount++] = byte;
                return;
            }
            const uint8_t check =
                BlockCheck(std::span<const uint8_t>(incoming.data() + offset, BlockSize));
            dataCount = 0;
            if (byte != check) {
                Reply(NAK, at);
                state = State::Idle;
                return;
            }
            Reply(ACK, at);
            if (++block == options.layout.blocks()) {
                state = State::AwaitEtx;
            }
            return;
        }
        case State::ReadAwaitAck: {
            if (byte == ETX) {
                Reply(ACK, at);
                state = State::Idle;
                return;
            }
            if (byte != ACK) {
                state = State::Idle;
                return;
            }
            const std::size_t blocks =
                fault.kind == FaultKind::FewerBlocks && FaultApplies(CommandRead)
                    ? static_cast<std::size_t>(fault.blocks)
                    : options.layout.blocks();
            ++block;
            if (block < blocks && block < options.layout.blocks()) {
                SendReadBlock(at);
            } else {
                state = State::AwaitEtx;
            }
            return;
        }
        case State::ZeroHigh:
            zeroHigh = byte;
            state = State::ZeroLow;
            return;
        case State::ZeroLow:
            zeroPoint = static_cast<uint16_t>(zeroHigh * 256 + byte);
            state = State::AwaitEtx;
            return;
        case State::AwaitEtx:
            if (byte == STX) {
                StartExchange();
                Reply(ACK, at);
                return;
            }
            state = State::Idle;
            if (byte != ETX) {
                return;
            }
            Reply(ACK, at);
            if (command == CommandWrite) {
                image = incoming;
            } else if (command == CommandZeroPoint) {
                zeroPointSet = true;
                image[14] = static_cast<uint8_t>(zeroPoint >> 8);
                image[15] = static_cast<uint8_t>(zeroPoint & 0xFF);
            }
            ++completed;
            return;
    }
}
