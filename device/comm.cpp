#include "device/comm.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>

#include "device/link_clock.h"
#include "device/port.h"

uint16_t ReplyTimeout = 200;

LinkResult ResultOfRead(uint16_t status) {
    switch (status) {
        case CommCancelled:
            return {StepResult::Cancelled, 0};
        case CommLineLost:
            return {StepResult::LineLost, 0};
        default:
            return {StepResult::TimedOut, 0};
    }
}

namespace {

volatile std::sig_atomic_t interruptRequested = 0;
bool interruptWatched = false;

// The clock may have been set back by a test; the distance counts either way.
uint32_t MillisecondsSince(uint32_t start) {
    const auto difference = static_cast<int32_t>(LinkMilliseconds() - start);
    return static_cast<uint32_t>(std::abs(static_cast<int64_t>(difference)));
}

// Without an open port every read fails at once, as a time-out would or, when the line went
// away, as a lost line: there is no line that could still bring a byte. The line is looked up
// on every pass, since a loss closes it.
uint16_t ReadWithin(WaitEvents* events, uint8_t& b) {
    const uint32_t timeout = ReplyTimeoutMilliseconds();
    const uint32_t start = LinkMilliseconds();
    for (;;) {
        if ((events != nullptr && events->HandlePending()) || interruptRequested != 0) {
            return CommCancelled;
        }
        if (NoteLineLoss()) {
            return CommLineLost;
        }
        SerialLine* line = PortLine();
        if (line == nullptr) {
            return CommTimedOut;
        }
        // The wait below takes a byte that waits already, without a look of its own at the
        // line: one system call less for every byte.
        const uint32_t elapsed = MillisecondsSince(start);
        if (elapsed > timeout) {
            if (const auto byte = line->ReadByte()) {
                b = *byte;
                return CommOk;
            }
            return CommTimedOut;
        }
        int wait = static_cast<int>(timeout - elapsed) + 1;
        const int slice = events != nullptr  ? events->SliceMilliseconds()
                          : interruptWatched ? InterruptSliceMilliseconds
                                             : wait;
        if (wait > slice) {
            wait = slice;
        }
        if (const auto byte = line->WaitForByte(wait)) {
            b = *byte;
            return CommOk;
        }
    }
}

}  // namespace

void WatchForLinkInterrupt() {
    interruptWatched = true;
}

void RequestLinkInterrupt() {
    interruptRequested = 1;
}

bool LinkInterruptRequested() {
    return interruptRequested != 0;
}

uint32_t ReplyTimeoutMilliseconds() {
    return static_cast<uint32_t>(ReplyTimeout * 18.2065);
}

void CommWriteByte(uint8_t b) {
    if (SerialLine* line = PortLine()) {
        line->WriteByte(b);
    }
}

void CommWriteBytes(std::span<const uint8_t> bytes) {
    if (SerialLine* line = PortLine()) {
        line->WriteBytes(bytes);
    }
}

uint16_t CommReadByte(uint8_t& b) {
    return ReadWithin(nullptr, b);
}

uint16_t CommReadByteHandlingEvents(WaitEvents& events, uint8_t& b) {
    return ReadWithin(&events, b);
}

void CommFlush() {
    if (SerialLine* line = PortLine()) {
        line->DiscardQueues();
    }
}

uint8_t BlockCheck(std::span<const uint8_t> block) {
    uint8_t check = 0;
    for (uint8_t b : block) {
        check ^= b;
    }
    return check;
}

LinkResult AwaitAck(ByteReader& reader) {
    uint8_t b = 0;
    const uint16_t status = reader.Read(b);
    if (status != CommOk) {
        return ResultOfRead(status);
    }
    if (b != ACK) {
        return {StepResult::WrongByte, b};
    }
    return {};
}

LinkResult OpeningHandshake(uint8_t command, ByteReader& reader) {
    if (!ReopenPortIfLost()) {
        return ResultOfRead(NoteLineLoss() ? CommLineLost : CommTimedOut);
    }
    CommWriteByte(STX);
    if (const LinkResult r = AwaitAck(reader); !r.ok()) {
        return r;
    }
    CommWriteByte(command);
    return AwaitAck(reader);
}

LinkResult ClosingHandshake(ByteReader& reader) {
    CommWriteByte(ETX);
    return AwaitAck(reader);
}

LinkResult SendBlock(std::span<const uint8_t, BlockSize> block, ByteReader& reader) {
    std::array<uint8_t, BlockSize + 1> framed{};
    std::copy(block.begin(), block.end(), framed.begin());
    framed.back() = BlockCheck(block);
    CommWriteBytes(framed);
    return AwaitAck(reader);
}

LinkResult ReceiveBlock(std::span<uint8_t, BlockSize> block, ByteReader& reader,
                        BlockCheckResult& check) {
    for (uint8_t& b : block) {
        const uint16_t status = reader.Read(b);
        if (status != CommOk) {
            return ResultOfRead(status);
        }
    }
    uint8_t checkByte = 0;
    const uint16_t status = reader.Read(checkByte);
    if (status != CommOk) {
        return ResultOfRead(status);
    }
    check = checkByte == BlockCheck(block) ? BlockCheckResult::Matches : BlockCheckResult::Differs;
    CommWriteByte(ACK);
    return {};
}
