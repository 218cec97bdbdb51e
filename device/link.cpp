#include "device/link.h"

#include <cstdlib>
#include <utility>

#include "device/link_clock.h"
#include "device/make_line.h"
#include "device/port_diagnosis.h"

namespace {

// The clock may have been set back by a test; the distance counts either way.
uint32_t MillisecondsSince(uint32_t start) {
    const auto difference = static_cast<int32_t>(LinkMilliseconds() - start);
    return static_cast<uint32_t>(std::abs(static_cast<int64_t>(difference)));
}

std::string MissingBackendReason(const std::string& device) {
    if (device == SimulatorDevice) {
        return "The built-in simulated controller is not available in this build.";
    }
    return "There is no serial line backend for this device.";
}

}  // namespace

Link::Link(LineMaker maker, LineOptions options)
    : maker(std::move(maker)), options(std::move(options)) {}

Link::~Link() {
    CloseLine();
}

void Link::CloseLine() {
    if (line) {
        line->Close();
        line.reset();
    }
}

bool Link::Fail(PortFailure failure) {
    lastFailure = std::move(failure);
    line.reset();
    return false;
}

bool Link::Open(const std::string& deviceText) {
    CloseLine();
    device = deviceText;
    lost = false;
    if (device.empty()) {
        return Fail({device, "No serial port is chosen.", "", LineOpenError::Other});
    }
    line = maker ? maker(device, options) : nullptr;
    if (!line) {
        return Fail({device, MissingBackendReason(device), "", LineOpenError::NoBackend});
    }
    std::string reason;
    if (!line->Open(&reason)) {
        const LineOpenError error = line->OpenError();
        return Fail({device, reason, OpenFailureAdvice(error, device), error});
    }
    // Bytes left on the line by an earlier program are no answer to us.
    line->DiscardQueues();
    lastFailure = {};
    return true;
}

void Link::Close() {
    CloseLine();
    device.clear();
    lost = false;
}

bool Link::ReopenIfLost() {
    if (line) {
        // Looking at the line lets a hang-up since the last exchange show.
        line->ByteWaiting();
        if (!NoteLoss()) {
            return true;
        }
    }
    if (device.empty()) {
        return false;
    }
    const bool wasLost = lost;
    if (Open(device)) {
        return true;
    }
    // The device is still away: the line stays lost, now for the reason the opening gave.
    if (wasLost) {
        lost = true;
        lastLoss.reason = lastFailure.reason;
    }
    return false;
}

bool Link::NoteLoss() {
    if (line) {
        const std::optional<std::string> reason = line->LostReason();
        if (!reason) {
            return false;
        }
        lastLoss = {device, *reason};
        CloseLine();
        lost = true;
    }
    return lost;
}

std::string Link::TakeNotice() {
    return line ? line->TakeNotice() : std::string();
}

void Link::WriteByte(uint8_t b) {
    if (line) {
        line->WriteByte(b);
    }
}

void Link::WriteBytes(std::span<const uint8_t> bytes) {
    if (line) {
        line->WriteBytes(bytes);
    }
}

void Link::Flush() {
    if (line) {
        line->DiscardQueues();
    }
}

// Without an open line every read fails at once, as a time-out would or, when the line went
// away, as a lost line: there is no line that could still bring a byte. The line is looked up
// on every pass, since a loss closes it.
uint16_t Link::Read(uint8_t& b, WaitEvents* events) {
    const uint32_t timeout = ReplyMilliseconds();
    const uint32_t start = LinkMilliseconds();
    const bool stoppable = static_cast<bool>(options.stopRequested);
    for (;;) {
        if ((events != nullptr && events->HandlePending()) || StopRequested()) {
            return CommCancelled;
        }
        if (NoteLoss()) {
            return CommLineLost;
        }
        if (!line) {
            return CommTimedOut;
        }
        // The wait below takes a byte that waits already, without a look of its own at the
        // line: one system call less for every byte.
        const uint32_t elapsed = MillisecondsSince(start);
        if (elapsed > timeout) {
            if (const auto byte = line->ReadByte()) {
                b = *byte;
                return CommOk;
            }
            return CommTimedOut;
        }
        int wait = static_cast<int>(timeout - elapsed) + 1;
        const int slice = events != nullptr ? events->SliceMilliseconds()
                          : stoppable       ? StopSliceMilliseconds
                                            : wait;
        if (wait > slice) {
            wait = slice;
        }
        if (const auto byte = line->WaitForByte(wait)) {
            b = *byte;
            return CommOk;
        }
    }
}
