#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "device/link.h"

// The one serial port of the editor: a link opened on the device of the settings' SelectedPort
// (a path, a device server or the simulated controller), behind the names its procedures use.

// The editor's link.
Link& PortLink();

// Makes the port's line; the application sets MakeLine at start-up, tests set their own. The
// line is made with the link's options, whose reply time-out follows ReplyTimeout.
void SetSerialLineFactory(LineMaker factory);

// 0 while the port is open, negative when the last opening failed or nothing was opened.
extern int PortIdentifier;

// Closes any open line, then opens the device of SelectedPort; returns PortIdentifier.
int OpenSelectedPort();
// The same for a device named directly.
int OpenPortDevice(const std::string& device);
void ClosePort();

// The line while the port is open, else nullptr.
SerialLine* PortLine();

// The link's ReopenIfLost and NoteLoss for the editor's port.
bool ReopenPortIfLost();
bool NoteLineLoss();
const LineLoss& LastLineLoss();

// What the last failed opening tried and why, with the advice for the editor's user: a device
// that does not exist, or has no backend, is mended in the key of the settings file.
const PortFailure& LastPortFailure();

struct ExchangeResult;
// The reason of a failed exchange on the port, one line for the user: a lost line names its
// device and the system's reason, a port that could not be opened its device and why; anything
// else says which step failed and how ("no answer at block 57").
std::string DescribePortFailure(const ExchangeResult& result);

// The port line's remark for the user, once (see SerialLine::TakeNotice); empty when none.
std::string TakePortNotice();
