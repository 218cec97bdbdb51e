/*
 * Keeps one link for the whole process and mirrors its state in two globals: PortIdentifier, set
 * to 0 or -1, and editorFailure, the last failed opening with advice added. OpenSelectedPort leads
 * to OpenPortDevice, which sets both. ReopenPortIfLost and NoteLineLoss then keep PortIdentifier
 * in step with the link, and the other functions mostly pass calls through to it.
 */
#include "device/port.h"

#include <utility>

#include "device/comm.h"
#include "device/exchanges.h"
#include "device/make_line.h"
#include "files/settings.h"

int PortIdentifier = -1;

namespace {

PortFailure editorFailure;

std::string SettingsKeyHint() {
    return "Check the key " + PortName(SelectedPort) + " of the settings file " +
           SettingsFilePath() + ".";
}

// The editor's port is named by a key of the settings; that is where a wrong path or a value
// without a backend is mended.
PortFailure WithEditorHint(PortFailure failure) {
    // These two errors replace the hint that came with the failure; for other errors it stays.
    if (failure.error == LineOpenError::DeviceNotFound) {
        failure.hint = "The device does not exist. " + SettingsKeyHint();
    } else if (failure.error == LineOpenError::NoBackend) {
        failure.hint = SettingsKeyHint();
    }
    return failure;
}

}  // namespace

Link& PortLink() {
    static Link link;
    return link;
}

void SetSerialLineFactory(LineMaker factory) {
    PortLink().SetLineMaker(std::move(factory));
}

int OpenSelectedPort() {
    return OpenPortDevice(PortDevice(SelectedPort));
}

int OpenPortDevice(const std::string& device) {
    Link& link = PortLink();
    LineOptions options = link.Options();
    // Read at each opening, so a changed time-out counts from the next one; the copy keeps the
    // link's other options.
    options.replyMilliseconds = ReplyTimeoutMilliseconds();
    link.SetOptions(std::move(options));
    if (link.Open(device)) {
        editorFailure = {};
        PortIdentifier = 0;
    } else {
        editorFailure = WithEditorHint(link.LastFailure());
        PortIdentifier = -1;
    }
    return PortIdentifier;
}

void ClosePort() {
    PortLink().Close();
    PortIdentifier = -1;
}

SerialLine* PortLine() {
    return PortLink().Line();
}

const PortFailure& LastPortFailure() {
    return editorFailure;
}

bool ReopenPortIfLost() {
    Link& link = PortLink();
    const bool wasOpen = link.Line() != nullptr;
    const bool open = link.ReopenIfLost();
    // A line that was open and still is leaves both globals untouched.
    if (!wasOpen || !open) {
        PortIdentifier = open ? 0 : -1;
        if (!open && !link.Device().empty()) {
            editorFailure = WithEditorHint(link.LastFailure());
        }
    }
    return open;
}

bool NoteLineLoss() {
    const bool lost = PortLink().NoteLoss();
    // The line itself is asked, so PortIdentifier becomes -1 even when this call reports no new
    // loss.
    if (PortLink().Line() == nullptr) {
        PortIdentifier = -1;
    }
    return lost;
}

const LineLoss& LastLineLoss() {
    return PortLink().LastLoss();
}

std::string DescribePortFailure(const ExchangeResult& result) {
    return DescribeLinkFailure(PortLink(), result);
}

std::string TakePortNotice() {
    return PortLink().TakeNotice();
}
