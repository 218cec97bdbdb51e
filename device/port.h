#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "device/serial_line.h"

// The one serial port of the editor: the port of the settings' SelectedPort, opened on the
// device that port means (a path, or the simulated controller).

// Makes the line for a device text ("/dev/ttyUSB0", "simulator", "COM3"); nullptr when there
// is no backend for it. The application sets it at start-up, tests set their own.
using SerialLineFactory = std::function<std::unique_ptr<SerialLine>(std::string_view device)>;
void SetSerialLineFactory(SerialLineFactory factory);

// 0 while the port is open, negative when the last opening failed or nothing was opened.
extern int PortIdentifier;

// Closes any open line, then opens the device of SelectedPort; returns PortIdentifier.
int OpenSelectedPort();
// The same for a device named directly (the command-line tool's --port).
int OpenPortDevice(const std::string& device);
void ClosePort();

// The line while the port is open, else nullptr.
SerialLine* PortLine();

// When the line of the port was lost or its last opening failed, opens the device of that last
// opening again (a re-plugged adapter on the same path); true when the port is open then. The
// opening handshake of every exchange calls it: a line is never swapped inside an exchange.
bool ReopenPortIfLost();

// Closes the port when its line reports a loss, keeping the loss for LastLineLoss(); true when
// the line is lost. The waits of the link call it.
bool NoteLineLoss();
// The device and the system's reason of the last line loss, for the message shown to the user.
struct LineLoss {
    std::string device;
    std::string reason;
};
const LineLoss& LastLineLoss();

// What the last failed opening tried and why it failed, for the message shown to the user:
// the device, the system's reason and, where it helps, what to do about it.
struct PortFailure {
    std::string device;
    std::string reason;
    std::string hint;  // e.g. how to join the serial group on Linux; may be empty
    LineOpenError error = LineOpenError::Other;  // the backend's kind of failure
};
const PortFailure& LastPortFailure();

struct ExchangeResult;
// The reason of a failed exchange on the port, one line for the user: a lost line names its
// device and the system's reason, a port that could not be opened its device and why; anything
// else says which step failed and how ("no answer at block 57").
std::string DescribePortFailure(const ExchangeResult& result);

// The port line's remark for the user, once (see SerialLine::TakeNotice); empty when none.
std::string TakePortNotice();
