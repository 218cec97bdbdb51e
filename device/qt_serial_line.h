#pragma once

#include <QSerialPort>

#include <memory>
#include <string>
#include <string_view>

#include "device/serial_line.h"

// A serial line over QSerialPort: a serial device, a USB adapter or a pseudo-terminal, named by
// its path ("/dev/ttyUSB0", "/dev/pts/3") or its system name ("ttyS0", "COM3"). It waits with
// the port's own blocking calls, so it needs no running event loop.
class QtSerialLine : public SerialLine {
  public:
    explicit QtSerialLine(std::string_view device);
    ~QtSerialLine() override;

    bool Open(std::string* reason) override;
    LineOpenError OpenError() const override { return openError; }
    void Close() override;
    bool IsOpen() const override;

    bool WriteByte(uint8_t byte) override;
    bool ByteWaiting() override;
    std::optional<uint8_t> ReadByte() override;
    std::optional<uint8_t> WaitForByte(int milliseconds) override;
    void DiscardQueues() override;

  private:
    std::string device;
    QSerialPort port;
    LineOpenError openError = LineOpenError::None;
};

// The factory for device paths and names, and for the serial device servers of tcp:// and
// rfc2217:// values; nullptr for the simulated controller, which is not a port.
std::unique_ptr<SerialLine> MakeQtSerialLine(std::string_view device);
