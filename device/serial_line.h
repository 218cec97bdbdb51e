#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

// Why an opening failed, as far as the backend can tell; it chooses the advice for the user.
// NoBackend: no line could be made for the device text at all.
enum class LineOpenError { None, PermissionDenied, DeviceNotFound, InUse, NoBackend, Other };

// How long a write may wait for the line to drain. A byte takes about a millisecond at 9600
// baud; this only bounds a line that does not drain.
inline constexpr int WriteWaitMilliseconds = 500;

// What a backend is told when it is made: how long one awaited answer may take, and who can
// end its waits early. Every wait of a backend on its far side (a connect, a greeting, a
// negotiation, a byte) is bounded by replyMilliseconds and looks at stopRequested at least
// every StopSliceMilliseconds.
inline constexpr int StopSliceMilliseconds = 50;
struct LineOptions {
    uint32_t replyMilliseconds = 3641;
    // True ends every wait at once (the command-line tool's Ctrl+C); empty: nothing stops them.
    std::function<bool()> stopRequested;
    // The simulated controller takes as long per byte as a 9600-baud line.
    bool simulatorLineTiming = false;
};

// A serial line to the cam controller: bytes one at a time, as the exchanges use them. The
// backends are a real port (QSerialPort: a serial device, a USB adapter or a pseudo-terminal)
// and the simulated controller.
class SerialLine {
  public:
    virtual ~SerialLine() = default;

    // Opens the line at 9600 baud, no parity, 8 data bits, 1 stop bit, no flow control. On
    // failure, reason says why in the system's words.
    virtual bool Open(std::string* reason) = 0;
    // The kind of the last failed Open; backends that cannot tell keep Other.
    virtual LineOpenError OpenError() const { return LineOpenError::Other; }
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    virtual bool WriteByte(uint8_t byte) = 0;
    // Bytes that go out in one piece, in order: a block with its check byte. A backend that
    // hands them to the system in one write saves a system call (and on a pseudo-terminal or a
    // socket, a wake-up of the far end) per byte; the default writes them one at a time.
    virtual bool WriteBytes(std::span<const uint8_t> bytes) {
        for (const uint8_t b : bytes) {
            if (!WriteByte(b)) {
                return false;
            }
        }
        return true;
    }
    virtual bool ByteWaiting() = 0;
    // The next received byte, if one is waiting.
    virtual std::optional<uint8_t> ReadByte() = 0;
    // The next received byte, waiting up to milliseconds for it. The wait sleeps in the system
    // (never polls) and ends at once when the line is lost.
    virtual std::optional<uint8_t> WaitForByte(int milliseconds) = 0;
    // Drops what waits in the receive and transmit queues.
    virtual void DiscardQueues() = 0;

    // Set when the device went away while the line was open: a hang-up, a read or write error
    // the system reports, a closed connection. It holds the system's reason ("Input/output
    // error", "Connection closed by the device server"). A lost line has closed itself, so
    // IsOpen() is false, writes do nothing and reads and waits end at once without a byte;
    // a successful Open clears it. Backends that cannot lose their line keep the default.
    virtual std::optional<std::string> LostReason() const { return std::nullopt; }

    // A remark about the line that does not stop it, to be told to the user once ("the device
    // server does not confirm purges; ..."); empty when there is none. Taking it clears it.
    virtual std::string TakeNotice() { return {}; }
};
