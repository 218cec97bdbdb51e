#pragma once

#include <QSerialPort>

#include <memory>
#include <string>
#include <string_view>

#include "device/serial_line.h"

// A serial line over QSerialPort: a serial device, a USB adapter or a pseudo-terminal, named by
// its path ("/dev/ttyUSB0", "/dev/pts/3") or its system name ("ttyS0", "COM3"). It waits with
// the port's own blocking calls, so it needs no running event loop. A hang-up (an adapter
// pulled, the far side of a pseudo-terminal closed) shows as a read error: the line is then
// lost and closes itself.
class QtSerialLine : public SerialLine {
  public:
    explicit QtSerialLine(std::string_view device);
    ~QtSerialLine() override;

    bool Open(std::string* reason) override;
    LineOpenError OpenError() const override { return openError; }
    void Close() override;
    bool IsOpen() const override;

    bool WriteByte(uint8_t byte) override;
    bool WriteBytes(std::span<const uint8_t> bytes) override;
    bool ByteWaiting() override;
    std::optional<uint8_t> ReadByte() override;
    std::optional<uint8_t> WaitForByte(int milliseconds) override;
    void DiscardQueues() override;
    std::optional<std::string> LostReason() const override { return lostReason; }

  private:
    // After every call that touches the device: an error that means the device went away
    // closes the line and keeps the reason.
    void NoticeLoss();

    std::string device;
    QSerialPort port;
    LineOpenError openError = LineOpenError::None;
    std::optional<std::string> lostReason;
};
