#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/device_context.h"
#include "platform/window.h"

// The position monitor: the controller's program on a dial, its zero point and live position,
// the track lamps and the values as text.

intptr_t RIDOVUDOZWNDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam);

// The windows and brushes the monitor works with, made by the shell at start-up.
void ConnectMonitor(Window* monitor, Window* main, Brush* red, Brush* grey);
// After a send: the next full paint shows the program the controller now holds.
void InvalidateMonitor();
// DeviceImage was just read from the controller with this many of its blocks damaged: the
// caption says so while the image stays, and a good read or a send takes the mark away.
void MarkMonitorRead(int damagedBlocks, int blocks);
// The port's remark for the user (TakePortNotice), taken after each exchange: shown in the
// caption while the monitor is visible, else by the display the shell sets (the info strip).
void TellPortNotice();
void SetPortNoticeDisplay(void (*display)(const std::string& notice));
// Asks the controller for its position and redraws what changed; the main loop calls it while
// the monitor is visible and nothing else waits. While the port is gone (its line lost, or
// opening it again failed) it asks again only once a retry time has passed, with a timer to
// wake the loop, and returns false until then: the loop then sleeps until the next event. It
// never asks faster than a 9600 baud line could answer, and likewise sleeps in between. A
// controller that stops answering is marked in the caption ("no connection since 14:02:11")
// and its last values are greyed until it answers again.
bool RunMonitorIdlePoll();

// The controller's shaft for the other windows: the device position (0 to 4095) the monitor
// shows live, or nullopt while it shows none (hidden, not yet drawn, or the line is stale).
// The display is told each change, and only a change: the idle poll asks no more for it.
void SetLiveShaftDisplay(void (*display)(std::optional<uint16_t> position));
std::optional<uint16_t> LiveShaftPosition();
// The controller's position now, for a dialog that takes it over: the monitor's live value while
// it is fresh, else one position query of its own (none while another exchange runs). nullopt
// when the controller did not answer.
std::optional<uint16_t> AskControllerPosition();

// The last position polled (5000: none) and the one drawn, for tests.
uint16_t MonitorCurrentPosition();
uint16_t MonitorDrawnPosition();
// Back to the state of a new run: nothing polled, nothing drawn, paint disabled.
void ResetMonitorState();
