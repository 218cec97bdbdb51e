#include "device/qt_serial_line.h"

#include "device/network_port.h"
#include "device/port_diagnosis.h"
#include "device/qt_tcp_line.h"
#include "files/settings.h"

#ifndef _WIN32
#include <poll.h>
#include <unistd.h>
#endif

namespace {

LineOpenError OpenErrorOf(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::NoError:
            return LineOpenError::None;
        case QSerialPort::PermissionError:
            return LineOpenError::PermissionDenied;
        case QSerialPort::DeviceNotFoundError:
            return LineOpenError::DeviceNotFound;
        default:
            return LineOpenError::Other;
    }
}

// The errors with which the port reports that the device went away: Qt names a removed device
// a resource error, and a hang-up shows as a failed read or write.
bool IsLossError(QSerialPort::SerialPortError error) {
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
           error == QSerialPort::WriteError;
}

// A hang-up ends reading with no error of its own, and the port then reports whatever the
// system's error number held before; the hang-up is told as such.
std::string LossReason(QSerialPort& port) {
#ifndef _WIN32
    pollfd status{static_cast<int>(port.handle()), 0, 0};
    if (poll(&status, 1, 0) == 1 && (status.revents & POLLHUP) != 0) {
        return "the device hung up";
    }
#endif
    const std::string reason = port.errorString().toStdString();
    return reason.empty() ? "the device went away" : reason;
}

#ifndef _WIN32
// The port reports a lock held by another process as a permission error too; a device that
// this user may open is then busy, not forbidden.
LineOpenError RefinePermissionError(const std::string& device) {
    const std::string path = DevicePath(device);
    if (access(path.c_str(), F_OK) != 0) {
        return LineOpenError::DeviceNotFound;
    }
    return access(path.c_str(), R_OK | W_OK) == 0 ? LineOpenError::InUse
                                                  : LineOpenError::PermissionDenied;
}
#endif

}  // namespace

QtSerialLine::QtSerialLine(std::string_view device) : device(device) {
    port.setPortName(QString::fromStdString(this->device));
}

QtSerialLine::~QtSerialLine() = default;

bool QtSerialLine::Open(std::string* reason) {
    // Set before opening, the parameters are applied by the opening itself.
    port.setBaudRate(QSerialPort::Baud9600);
    port.setParity(QSerialPort::NoParity);
    port.setDataBits(QSerialPort::Data8);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (port.open(QIODevice::ReadWrite)) {
        openError = LineOpenError::None;
        lostReason.reset();
        return true;
    }
    openError = OpenErrorOf(port.error());
#ifndef _WIN32
    if (openError == LineOpenError::PermissionDenied) {
        openError = RefinePermissionError(device);
    }
#endif
    if (openError == LineOpenError::None) {
        openError = LineOpenError::Other;
    }
    if (reason != nullptr) {
        *reason = port.errorString().toStdString();
    }
    return false;
}

void QtSerialLine::Close() {
    port.close();
}

bool QtSerialLine::IsOpen() const {
    return port.isOpen();
}

void QtSerialLine::NoticeLoss() {
    if (!port.isOpen() || !IsLossError(port.error())) {
        return;
    }
    lostReason = LossReason(port);
    port.close();
}

bool QtSerialLine::WriteByte(uint8_t byte) {
    return WriteBytes(std::span<const uint8_t>(&byte, 1));
}

bool QtSerialLine::WriteBytes(std::span<const uint8_t> bytes) {
    const auto size = static_cast<qint64>(bytes.size());
    if (!port.isOpen() || port.write(reinterpret_cast<const char*>(bytes.data()), size) != size) {
        NoticeLoss();
        return false;
    }
    // Without an event loop the port writes only when told to. The system mostly takes the
    // bytes at once; the wait for the line to drain, with its poll, is for when it does not.
    port.flush();
    const bool written =
        port.bytesToWrite() == 0 || port.waitForBytesWritten(WriteWaitMilliseconds);
    NoticeLoss();
    return port.isOpen() && (written || port.bytesToWrite() == 0);
}

bool QtSerialLine::ByteWaiting() {
    // Without an event loop the port learns of new bytes only when asked to wait.
    if (port.bytesAvailable() == 0 && port.isOpen()) {
        port.waitForReadyRead(0);
        NoticeLoss();
    }
    return port.bytesAvailable() > 0;
}

std::optional<uint8_t> QtSerialLine::ReadByte() {
    char value = 0;
    if (!ByteWaiting() || !port.getChar(&value)) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(value);
}

std::optional<uint8_t> QtSerialLine::WaitForByte(int milliseconds) {
    if (port.bytesAvailable() == 0 && port.isOpen()) {
        port.waitForReadyRead(milliseconds);
        NoticeLoss();
    }
    return ReadByte();
}

void QtSerialLine::DiscardQueues() {
    port.clear(QSerialPort::AllDirections);
}
