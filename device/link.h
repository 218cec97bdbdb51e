#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "device/serial_line.h"

// One link to a cam controller: its line, the device it was opened on, whether that line was
// lost and why the last opening failed. The editor keeps one behind the names of its
// primitives; the command-line tool makes one per controller. Every read of an exchange waits
// here, bounded by the link's reply time-out.

// Results of the read primitives.
inline constexpr uint16_t CommOk = 0;
inline constexpr uint16_t CommTimedOut = 0xFF00;
inline constexpr uint16_t CommCancelled = 0xF000;
// The line went away (see SerialLine::LostReason); the read ended at once.
inline constexpr uint16_t CommLineLost = 0xFE00;

// What a dialog's wait does between its looks at the line.
class WaitEvents {
  public:
    virtual ~WaitEvents() = default;
    // Handles what is pending; true when the user cancelled the wait.
    virtual bool HandlePending() = 0;
    // The longest wait on the line before the events are handled again.
    virtual int SliceMilliseconds() const { return 10; }
};

// The device and the system's reason of a line loss, for the message shown to the user.
struct LineLoss {
    std::string device;
    std::string reason;
};

// What a failed opening tried and why it failed: the device, the system's reason and, where it
// helps, what to do about it.
struct PortFailure {
    std::string device;
    std::string reason;
    std::string hint;  // e.g. how to join the serial group on Linux; may be empty
    LineOpenError error = LineOpenError::Other;  // the backend's kind of failure
};

// Makes the line for a device text ("/dev/ttyUSB0", "simulator", "tcp://HOST:PORT"); nullptr
// when there is no backend for it.
using LineMaker =
    std::function<std::unique_ptr<SerialLine>(std::string_view device, const LineOptions& options)>;

class Link {
  public:
    explicit Link(LineMaker maker = {}, LineOptions options = {});
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    void SetLineMaker(LineMaker lineMaker) { maker = std::move(lineMaker); }
    const LineOptions& Options() const { return options; }
    // Taken by the next opening; the open line keeps the options it was made with.
    void SetOptions(LineOptions lineOptions) { options = std::move(lineOptions); }

    // Closes any open line, then opens device; false when it could not, LastFailure() says why.
    bool Open(const std::string& device);
    // Closes the line and forgets its device: nothing is opened again until Open.
    void Close();
    // The line while it is open, else nullptr.
    SerialLine* Line() const { return line.get(); }
    const std::string& Device() const { return device; }

    // When the line was lost or its last opening failed, opens the device of that opening
    // again (a re-plugged adapter on the same path); true when the line is open then. Every
    // exchange's opening handshake calls it: a line is never swapped inside an exchange.
    bool ReopenIfLost();
    // Closes the line when it reports a loss, keeping the loss for LastLoss(); true when the
    // line is lost.
    bool NoteLoss();
    const LineLoss& LastLoss() const { return lastLoss; }
    const PortFailure& LastFailure() const { return lastFailure; }
    // The line's remark for the user, once; empty when there is none.
    std::string TakeNotice();

    // A failed write is not noticed; the missing reply shows it.
    void WriteByte(uint8_t b);
    void WriteBytes(std::span<const uint8_t> bytes);
    // Discards both queues of the line.
    void Flush();
    // Waits up to the reply time-out for one byte: CommOk, CommTimedOut, CommLineLost or
    // CommCancelled (a stop request, or events that say the user cancelled). Without events
    // it handles nothing while it waits. b is unchanged unless CommOk.
    uint16_t Read(uint8_t& b, WaitEvents* events = nullptr);

    uint32_t ReplyMilliseconds() const { return options.replyMilliseconds; }
    bool StopRequested() const { return options.stopRequested && options.stopRequested(); }

  private:
    bool Fail(PortFailure failure);
    void CloseLine();

    LineMaker maker;
    LineOptions options;
    std::unique_ptr<SerialLine> line;
    // The device of the last opening, kept while the link is meant to be open; empty after
    // Close. lost: its line went away and was not opened again since.
    std::string device;
    bool lost = false;
    LineLoss lastLoss;
    PortFailure lastFailure;
};
