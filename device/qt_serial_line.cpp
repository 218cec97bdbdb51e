#include "device/qt_serial_line.h"

#include "device/network_port.h"
#include "device/port_diagnosis.h"
#include "device/qt_tcp_line.h"
#include "files/settings.h"

#ifndef _WIN32
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef __linux__
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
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

#ifdef __linux__
// Where the port keeps the lock file of a device: the first of these folders that holds one or
// may take one, the name made from the port's name as the port makes it.
std::string LockFilePath(const QString& portName) {
    const QString folders[] = {"/var/lock",
                               "/etc/locks",
                               "/var/spool/locks",
                               "/var/spool/uucp",
                               "/tmp",
                               "/var/tmp",
                               "/var/lock/lockdev",
                               "/run/lock",
                               QStandardPaths::writableLocation(QStandardPaths::TempLocation)};
    const QString name = "/LCK.." + QString(portName).replace('/', '_');
    for (const QString& folder : folders) {
        const QFileInfo info(folder);
        if (info.isReadable() && (QFileInfo::exists(folder + name) || info.isWritable())) {
            return QFile::encodeName(folder + name).toStdString();
        }
    }
    return {};
}

// Whether the process has the device open. A process that is gone, or a zombie, has nothing
// open; when its descriptors cannot be read it is taken to hold the device.
bool HoldsDevice(long pid, const std::string& device) {
    char resolved[PATH_MAX];
    if (realpath(device.c_str(), resolved) == nullptr) {
        return true;
    }
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* descriptors = opendir(folder.c_str());
    if (descriptors == nullptr) {
        return errno != ENOENT;
    }
    bool holds = false;
    while (const dirent* entry = readdir(descriptors)) {
        char target[PATH_MAX];
        const std::string link = folder + "/" + entry->d_name;
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        if (length > 0) {
            target[length] = '\0';
            holds = holds || std::strcmp(target, resolved) == 0;
        }
    }
    closedir(descriptors);
    return holds;
}

// The port trusts a lock whose owner's process number runs a program of the owner's name, for
// half a minute. A program that died holding the port leaves its lock behind; on a busy system
// its number soon runs another program of the same name, or it stays a zombie for a while, and
// the device is then refused to everyone. A lock older than a second (an owner opens the device
// at once after taking it) whose owner holds no such device is removed. True when one was.
bool RemoveAbandonedLock(const QString& portName, const std::string& device) {
    const std::string path = LockFilePath(portName);
    struct stat status {};
    if (path.empty() || stat(path.c_str(), &status) != 0 ||
        std::time(nullptr) - status.st_mtime < 1) {
        return false;
    }
    long owner = 0;
    std::FILE* file = std::fopen(path.c_str(), "r");
    const bool read = file != nullptr && std::fscanf(file, "%ld", &owner) == 1 && owner > 0;
    if (file != nullptr) {
        std::fclose(file);
    }
    return read && !HoldsDevice(owner, DevicePath(device)) && unlink(path.c_str()) == 0;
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
    bool opened = port.open(QIODevice::ReadWrite);
#ifdef __linux__
    if (!opened && port.error() == QSerialPort::PermissionError &&
        RemoveAbandonedLock(port.portName(), device)) {
        opened = port.open(QIODevice::ReadWrite);
    }
#endif
    if (opened) {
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
