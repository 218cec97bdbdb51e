#include "device/simulated_controller.h"

#include <algorithm>
#include <cmath>

#include "device/link_clock.h"
#include "model/gray.h"

namespace {

constexpr uint8_t NAK = 0x15;
// Ten bits (start, eight data, stop) at 9600 baud.
constexpr uint64_t NanosecondsPerByte = 10'000'000'000ull / 9600;
// A controller left in the middle of an exchange starts over after this much silence.
constexpr uint64_t ResetAfterNanoseconds = 1'000'000'000;
// Answers beyond these, to a client that writes and never reads, are lost as on a line whose
// receiver is full; several of the longest bursts (a block of 'R') fit.
constexpr std::size_t MaxQueuedAnswers = 4096;
// The log keeps the latest bytes only, so that a long run does not grow without end.
constexpr std::size_t MaxLogBytes = 1 << 16;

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
    // The shaft turns from now on, whether or not anyone asks for it.
    SetShaftPosition(0);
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

bool SimulatedController::FaultChosen(int index) const {
    // The ACK of STX goes out before the command is known: a fault on it fires for any command.
    return fault.step == index && FaultApplies(index == 0 ? fault.command : command);
}

std::size_t SimulatedController::ReadBlocks() const {
    const bool fewer = fault.kind == FaultKind::FewerBlocks && FaultApplies(CommandRead);
    const std::size_t all = options.layout.blocks();
    return fewer && static_cast<std::size_t>(fault.blocks) < all
               ? static_cast<std::size_t>(fault.blocks)
               : all;
}

void SimulatedController::LogByte(bool fromController, uint8_t byte) {
    if (!keepLog) {
        return;
    }
    if (log.size() == MaxLogBytes) {
        log.erase(log.begin(), log.begin() + MaxLogBytes / 2);
    }
    log.push_back({fromController, byte});
}

uint16_t SimulatedController::ShaftPosition() {
    // Signed, should a test have set the clock back.
    const auto elapsed = static_cast<int64_t>(ActiveLinkClock().Microseconds() - shaftOrigin);
    const double turned =
        shaftStart + static_cast<double>(elapsed) / 1e6 * options.positionsPerSecond;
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
    LogByte(false, byte);
    if (LineQuietBefore(arrival)) {
        state = State::Idle;
    }
    lastByteAt = arrival;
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

void SimulatedController::StartExchange(uint64_t at) {
    // What the controller still had to say about the exchange before is not said: the line is
    // first in, first out, so everything from the first answer not yet due goes.
    const auto late = std::find_if(received.begin(), received.end(),
                                   [at](const Pending& p) { return p.at > at; });
    received.erase(late, received.end());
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
    if (FaultChosen(index)) {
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
    if (received.size() < MaxQueuedAnswers) {
        received.push_back({byte, arrival});
    }
    LogByte(true, byte);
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

// A zero point at or beyond the program's position count stands for its remainder (the same
// place on the shaft); the controller keeps that, so that its program always reads back.
void SimulatedController::TakeZeroPoint() {
    const auto positions = static_cast<uint16_t>(image[10] * 256 + image[11]);
    if (positions >= 1 && positions <= MaxPositions) {
        zeroPoint = static_cast<uint16_t>(zeroPoint % positions);
    }
    zeroPointSet = true;
    image[14] = static_cast<uint8_t>(zeroPoint >> 8);
    image[15] = static_cast<uint8_t>(zeroPoint & 0xFF);
}

// Only a whole 'W' changes the program; the flip-bit fault then spoils what it stores, as a
// faulty memory would, while every answer of the exchange was right.
void SimulatedController::StoreWrittenImage() {
    image = incoming;
    const auto at = static_cast<std::size_t>(fault.step);
    if (fault.kind == FaultKind::FlipBit && FaultApplies(CommandWrite) &&
        at < options.layout.size) {
        image[at] = static_cast<uint8_t>(image[at] ^ (1u << (fault.bit & 7)));
    }
}

// Silence is measured on the line, both ways. The controller's own think time before an answer
// is no silence: the client waits for that answer, and its next byte after it is no new start.
bool SimulatedController::LineQuietBefore(uint64_t arrival) const {
    const uint64_t lastOnLine = std::max(lastByteAt, toEditorFree);
    return arrival > lastOnLine && arrival - lastOnLine > ResetAfterNanoseconds;
}

void SimulatedController::Receive(uint8_t byte, uint64_t at) {
    switch (state) {
        case State::Idle:
            if (byte == STX) {
                StartExchange(at);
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
                    if (ReadBlocks() == 0) {
                        state = State::AwaitEtx;
                        return;
                    }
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
                    StartExchange(at);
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
            ++block;
            if (block < ReadBlocks()) {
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
                StartExchange(at);
                Reply(ACK, at);
                return;
            }
            state = State::Idle;
            if (byte != ETX) {
                return;
            }
            Reply(ACK, at);
            if (command == CommandWrite) {
                StoreWrittenImage();
            } else if (command == CommandZeroPoint) {
                TakeZeroPoint();
            }
            ++completed;
            return;
    }
}
