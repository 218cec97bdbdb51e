#include "device/port.h"

#include <utility>

#include "files/settings.h"

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#endif

int PortIdentifier = -1;

namespace {

SerialLineFactory lineFactory;
std::unique_ptr<SerialLine> openLine;
PortFailure lastFailure;

#ifdef _WIN32
// Access is refused on Windows mostly because another program holds the port.
std::string PermissionHint(const std::string&) {
    return "The port may be in use by another program.";
}
#else
// The group that may open the device; on most Linux systems serial devices belong to dialout,
// which is also the answer when the device's own group cannot be learnt or is root's.
std::string SerialGroup(const std::string& device) {
    struct stat status {};
    if (stat(device.c_str(), &status) == 0 && status.st_gid != 0) {
        if (const struct group* entry = getgrgid(status.st_gid)) {
            return entry->gr_name;
        }
    }
    return "dialout";
}

std::string PermissionHint(const std::string& device) {
    const std::string group = SerialGroup(device);
    return "Add yourself to the group " + group + " (sudo usermod -aG " + group +
           " $USER) and log in again.";
}
#endif

std::string SettingsKeyHint() {
    return "Check the key " + PortName(SelectedPort) + " of the settings file " +
           SettingsFilePath() + ".";
}

std::string OpenErrorHint(LineOpenError error, const std::string& device) {
    switch (error) {
        case LineOpenError::PermissionDenied:
            return PermissionHint(device);
        case LineOpenError::DeviceNotFound:
            return "The device does not exist. " + SettingsKeyHint();
        case LineOpenError::InUse:
            return "Another program is using the device. End it, or choose another port.";
        case LineOpenError::None:
        case LineOpenError::Other:
            break;
    }
    return {};
}

std::string MissingBackendReason(const std::string& device) {
    if (device == SimulatorDevice) {
        return "The built-in simulated controller is not available in this build.";
    }
    return "There is no serial line backend for this device.";
}

int FailOpening(PortFailure failure) {
    lastFailure = std::move(failure);
    openLine.reset();
    PortIdentifier = -1;
    return PortIdentifier;
}

}  // namespace

void SetSerialLineFactory(SerialLineFactory factory) {
    lineFactory = std::move(factory);
}

int OpenSelectedPort() {
    return OpenPortDevice(PortDevice(SelectedPort));
}

int OpenPortDevice(const std::string& device) {
    ClosePort();
    if (device.empty()) {
        return FailOpening({device, "No serial port is chosen.", ""});
    }
    openLine = lineFactory ? lineFactory(device) : nullptr;
    if (!openLine) {
        return FailOpening({device, MissingBackendReason(device), SettingsKeyHint()});
    }
    std::string reason;
    if (!openLine->Open(&reason)) {
        const std::string hint = OpenErrorHint(openLine->OpenError(), device);
        return FailOpening({device, reason, hint});
    }
    // Bytes left on the line by an earlier program are no answer to us.
    openLine->DiscardQueues();
    lastFailure = {};
    PortIdentifier = 0;
    return PortIdentifier;
}

void ClosePort() {
    if (openLine) {
        openLine->Close();
        openLine.reset();
    }
    PortIdentifier = -1;
}

SerialLine* PortLine() {
    return PortIdentifier == 0 ? openLine.get() : nullptr;
}

const PortFailure& LastPortFailure() {
    return lastFailure;
}
