#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Why an opening failed, as far as the backend can tell; it chooses the advice for the user.
enum class LineOpenError { None, PermissionDenied, DeviceNotFound, InUse, Other };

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
    virtual bool ByteWaiting() = 0;
    // The next received byte, if one is waiting.
    virtual std::optional<uint8_t> ReadByte() = 0;
    // The next received byte, waiting up to milliseconds for it.
    virtual std::optional<uint8_t> WaitForByte(int milliseconds) = 0;
    // Drops what waits in the receive and transmit queues.
    virtual void DiscardQueues() = 0;
};
