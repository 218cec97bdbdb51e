/*
 * Carries the framing of an exchange over a Link, byte by byte. An exchange opens with
 * OpeningHandshake, moves its blocks with SendBlock or ReceiveBlock and ends with
 * ClosingHandshake; each step hands its first failure back as a LinkResult. The Comm functions go
 * to PortLink(), whereas the framing steps use the link of the reader they are given.
 */
#include "device/comm.h"

#include <algorithm>
#include <array>
#include <csignal>

#include "device/port.h"

uint16_t ReplyTimeout = 200;

// Any status not listed, CommOk included, becomes TimedOut, so callers test for CommOk first.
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

// The type a signal handler may portably write. Nothing sets it back to 0, so a request holds
// until the process ends.
volatile std::sig_atomic_t interruptRequested = 0;

}  // namespace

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
    PortLink().WriteByte(b);
}

void CommWriteBytes(std::span<const uint8_t> bytes) {
    PortLink().WriteBytes(bytes);
}

uint16_t CommReadByte(uint8_t& b) {
    return PortLink().Read(b);
}

uint16_t CommReadByteHandlingEvents(WaitEvents& events, uint8_t& b) {
    return PortLink().Read(b, &events);
}

void CommFlush() {
    PortLink().Flush();
}

PlainReader::PlainReader() : ByteReader(PortLink()) {}

// Bytes 0x02, 0x03 and 0x06 give 0x07; an empty span gives 0.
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
    Link& link = reader.OnLink();
    if (!link.ReopenIfLost()) {
        return ResultOfRead(link.NoteLoss() ? CommLineLost : CommTimedOut);
    }
    link.WriteByte(STX);
    // The command byte goes out only once STX has been acknowledged.
    if (const LinkResult r = AwaitAck(reader); !r.ok()) {
        return r;
    }
    link.WriteByte(command);
    return AwaitAck(reader);
}

LinkResult ClosingHandshake(ByteReader& reader) {
    reader.OnLink().WriteByte(ETX);
    return AwaitAck(reader);
}

LinkResult SendBlock(std::span<const uint8_t, BlockSize> block, ByteReader& reader) {
    // One byte longer than the block, so data and check byte leave in a single write of 33 bytes.
    std::array<uint8_t, BlockSize + 1> framed{};
    std::copy(block.begin(), block.end(), framed.begin());
    framed.back() = BlockCheck(block);
    reader.OnLink().WriteBytes(framed);
    return AwaitAck(reader);
}

LinkResult ReceiveBlock(std::span<uint8_t, BlockSize> block, ByteReader& reader,
                        BlockCheckResult& check) {
    for (uint8_t& b : block) {
        const uint16_t status = reader.Read(b);
        if (status != CommOk) {
            // Leaves block partly filled and check untouched, and sends no ACK.
            return ResultOfRead(status);
        }
    }
    uint8_t checkByte = 0;
    const uint16_t status = reader.Read(checkByte);
    if (status != CommOk) {
        return ResultOfRead(status);
    }
    check = checkByte == BlockCheck(block) ? BlockCheckResult::Matches : BlockCheckResult::Differs;
    reader.OnLink().WriteByte(ACK);
    // Ok even when the check byte differs, so the caller must look at check as well.
    return {};
}
