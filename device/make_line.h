#pragma once

#include <memory>
#include <string_view>

#include "device/serial_line.h"

// Named as a device (the value of a port key, a --port), selects the built-in controller.
inline constexpr std::string_view SimulatorDevice = "simulator";

// The one place that decides which backend a device text means: SimulatorDevice the built-in
// controller, tcp:// and rfc2217:// a serial device server, anything else a serial device
// ("/dev/ttyUSB0", "ttyS0", "COM3"). nullptr when this build has no backend for it.
std::unique_ptr<SerialLine> MakeLine(std::string_view device, const LineOptions& options);
