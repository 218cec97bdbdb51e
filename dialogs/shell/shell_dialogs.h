#pragma once

#include <string>
#include <string_view>

#include "platform/window.h"

// The shell's own dialogs.

// "ABOUT": version and build date; OK or Cancel end it with 1.
intptr_t ABOUTDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
// The build date as the About box shows it, "Sep 23 1998".
const char* BuildDate();

// "KMRMONITOR_DLG": whether the position monitor comes up at the next start.
intptr_t KMRMONITORDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);

// Command 1401: the dialog, then the port re-opened when the choice changed, and the choice
// written to the settings. Beside each port's radio button the dialog shows the device the port
// stands for (its key "COM1" ... of the settings); a device changed there is checked with
// CheckPortDevice and written under the key on OK.
void DataTransmissionCommand();
intptr_t DUEDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);

// Whether a device typed for a port is taken: the built-in controller, a well-formed serial
// device server's address and a device the user may open are; an empty or malformed value is
// refused; a device that is missing or that the user may not open is doubtful, with what to do
// about it (the same diagnosis as "kmrtool ports"), and taken only when the user says so.
enum class DeviceVerdict { Taken, Doubtful, Refused };
struct DeviceCheck {
    DeviceVerdict verdict = DeviceVerdict::Taken;
    std::string why;
};
DeviceCheck CheckPortDevice(std::string_view device);
