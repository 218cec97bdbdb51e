#pragma once

#include <cstdint>
#include <span>

#include "device/link.h"

// The byte level of the link to the cam controller: the editor's read and write primitives on
// its port, the reply time-out and the framing every exchange is made of. The framing steps work
// on the link their reader carries.

// Control and command bytes.
inline constexpr uint8_t STX = 0x02;
inline constexpr uint8_t ETX = 0x03;
inline constexpr uint8_t ACK = 0x06;
inline constexpr uint8_t CommandWrite = 'W';
inline constexpr uint8_t CommandRead = 'R';
inline constexpr uint8_t CommandPosition = 'P';
inline constexpr uint8_t CommandZeroPoint = 'N';

inline constexpr std::size_t BlockSize = 32;

// Set to 200 at start-up; the time allowed for one awaited byte is derived from it.
extern uint16_t ReplyTimeout;
// ReplyTimeout × 18.2065 ms, truncated: 3641 ms for 200.
uint32_t ReplyTimeoutMilliseconds();

// The editor's primitives, on its port's link (see device/port.h).
// Writes one byte; a failed write is not noticed, the missing reply shows it.
void CommWriteByte(uint8_t b);
// The same for bytes that go out in one piece.
void CommWriteBytes(std::span<const uint8_t> bytes);
// Waits for one byte without handling any event. b is unchanged on a time-out or a lost line.
uint16_t CommReadByte(uint8_t& b);
// Waits for one byte in short waits on the line, handling the events between them: CommOk,
// CommTimedOut, CommLineLost or, when the events say so, CommCancelled.
uint16_t CommReadByteHandlingEvents(WaitEvents& events, uint8_t& b);

// A request from outside to end every wait on a link (the command-line tool's Ctrl+C), made from
// a signal handler. A link whose options ask LinkInterruptRequested waits on its line in slices
// of StopSliceMilliseconds, since the line's own wait does not end on a signal; its reads then
// return CommCancelled. An exchange that ends so leaves the controller's program as it was: the
// controller takes a program only with its closing handshake.
void RequestLinkInterrupt();  // safe in a signal handler
bool LinkInterruptRequested();

// Discards both queues of the port.
void CommFlush();

// The read primitive an exchange uses, plain or keeping a dialog alive, and the link it reads:
// every write, flush and reopening of the exchange goes to that link too.
class ByteReader {
  public:
    explicit ByteReader(Link& link) : link(link) {}
    virtual ~ByteReader() = default;
    virtual uint16_t Read(uint8_t& b) = 0;
    Link& OnLink() const { return link; }

  protected:
    Link& link;
};
class PlainReader : public ByteReader {
  public:
    PlainReader();  // on the editor's port
    explicit PlainReader(Link& link) : ByteReader(link) {}
    uint16_t Read(uint8_t& b) override { return link.Read(b); }
};

// How one framing step ended.
// LineLost: the line went away; the link's LastLoss() names the device and the system's reason.
enum class StepResult { Ok, TimedOut, Cancelled, WrongByte, LineLost };
struct LinkResult {
    StepResult result = StepResult::Ok;
    uint8_t byte = 0;  // the byte that came instead of ACK
    bool ok() const { return result == StepResult::Ok; }
};

// The failed step a read status other than CommOk stands for.
LinkResult ResultOfRead(uint16_t status);

// The XOR of a block's bytes, starting from 0.
uint8_t BlockCheck(std::span<const uint8_t> block);

// Reads one byte and expects ACK.
LinkResult AwaitAck(ByteReader& reader);
// STX, ACK, the command byte, ACK. A port whose line was lost, or whose opening failed, is
// opened again first, so that every exchange begins on a fresh line.
LinkResult OpeningHandshake(uint8_t command, ByteReader& reader);
// ETX, ACK.
LinkResult ClosingHandshake(ByteReader& reader);
// The 32 bytes, their BlockCheck, then ACK awaited.
LinkResult SendBlock(std::span<const uint8_t, BlockSize> block, ByteReader& reader);
// Whether a received block's check byte was the XOR of its bytes.
enum class BlockCheckResult { Matches, Differs };
// Reads 32 bytes into block (each stored as it comes) and the check byte, then sends ACK
// whatever the check byte was: the controller sends its next block only after that ACK, and a
// read stopped halfway would leave it in the middle of its exchange. check tells how the check
// byte compared.
LinkResult ReceiveBlock(std::span<uint8_t, BlockSize> block, ByteReader& reader,
                        BlockCheckResult& check);
