#include "device/port.h"

#include <utility>

#include "device/exchanges.h"
#include "device/port_diagnosis.h"
#include "files/settings.h"

int PortIdentifier = -1;

namespace {

SerialLineFactory lineFactory;
std::unique_ptr<SerialLine> openLine;
PortFailure lastFailure;
// The device of the last opening, kept while the port is meant to be open; empty after
// ClosePort. lost: its line went away and was not opened again since.
std::string portDevice;
bool lost = false;
LineLoss lastLoss;

std::string SettingsKeyHint() {
    return "Check the key " + PortName(SelectedPort) + " of the settings file " +
           SettingsFilePath() + ".";
}

std::string OpenErrorHint(LineOpenError error, const std::string& device) {
    // The editor's port is named by a key of the settings; that is where a wrong path is mended.
    if (error == LineOpenError::DeviceNotFound) {
        return "The device does not exist. " + SettingsKeyHint();
    }
    return OpenFailureAdvice(error, device);
}

std::string MissingBackendReason(const std::string& device) {
    if (device == SimulatorDevice) {
        return "The built-in simulated controller is not available in this build.";
    }
    return "There is no serial line backend for this device.";
}

void CloseLine() {
    if (openLine) {
        openLine->Close();
        openLine.reset();
    }
    PortIdentifier = -1;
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
    CloseLine();
    portDevice = device;
    lost = false;
    if (device.empty()) {
        return FailOpening({device, "No serial port is chosen.", "", LineOpenError::Other});
    }
    openLine = lineFactory ? lineFactory(device) : nullptr;
    if (!openLine) {
        return FailOpening(
            {device, MissingBackendReason(device), SettingsKeyHint(), LineOpenError::Other});
    }
    std::string reason;
    if (!openLine->Open(&reason)) {
        const LineOpenError error = openLine->OpenError();
        return FailOpening({device, reason, OpenErrorHint(error, device), error});
    }
    // Bytes left on the line by an earlier program are no answer to us.
    openLine->DiscardQueues();
    lastFailure = {};
    PortIdentifier = 0;
    return PortIdentifier;
}

void ClosePort() {
    CloseLine();
    portDevice.clear();
    lost = false;
}

SerialLine* PortLine() {
    return PortIdentifier == 0 ? openLine.get() : nullptr;
}

const PortFailure& LastPortFailure() {
    return lastFailure;
}

bool ReopenPortIfLost() {
    if (PortIdentifier == 0) {
        // Looking at the line lets a hang-up since the last exchange show.
        openLine->ByteWaiting();
        if (!NoteLineLoss()) {
            return true;
        }
    }
    if (portDevice.empty()) {
        return false;
    }
    const bool wasLost = lost;
    if (OpenPortDevice(portDevice) == 0) {
        return true;
    }
    // The device is still away: the line stays lost, now for the reason the opening gave.
    if (wasLost) {
        lost = true;
        lastLoss.reason = lastFailure.reason;
    }
    return false;
}

bool NoteLineLoss() {
    if (PortIdentifier == 0) {
        const std::optional<std::string> reason = openLine->LostReason();
        if (!reason) {
            return false;
        }
        lastLoss = {portDevice, *reason};
        CloseLine();
        lost = true;
    }
    return lost;
}

const LineLoss& LastLineLoss() {
    return lastLoss;
}

std::string DescribePortFailure(const ExchangeResult& result) {
    if (result.link.result == StepResult::LineLost) {
        return "line lost: " + lastLoss.device + ": " + lastLoss.reason;
    }
    if (result.phase == ExchangePhase::Opening && PortIdentifier != 0 &&
        !lastFailure.reason.empty()) {
        return "the port could not be opened: " + lastFailure.device + ": " + lastFailure.reason;
    }
    return DescribeExchangeFailure(result);
}

std::string TakePortNotice() {
    return PortIdentifier == 0 ? openLine->TakeNotice() : std::string();
}
