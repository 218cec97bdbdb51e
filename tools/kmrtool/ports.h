#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "device/port_diagnosis.h"
#include "tools/kmrtool/command_line.h"

// "kmrtool ports": the serial ports of the machine, what they are, and whether the current user
// may open them, so that one can tell which device a COM key of the settings should name.

struct SerialPortEntry {
    std::string device;  // "/dev/ttyUSB0"
    std::string description, maker, serialNumber;
    std::string vendorId, productId;  // USB devices: four hexadecimal digits each
    PortAccess access = PortAccess::Unknown;
    std::string fix;  // what to do when the user may not open it
};

// The serial ports under the given sysfs class folder ("/sys/class/tty"): devices with real
// hardware behind them, USB adapters with their maker, product and serial number. Device paths
// are formed under devFolder ("/dev").
std::vector<SerialPortEntry> FindSerialPorts(const std::string& ttyClassFolder,
                                             const std::string& devFolder);
// A device named by the user, looked at on its own (a pseudo-terminal, a path from a setting).
SerialPortEntry DescribeDevice(const std::string& device);
// Fills in access and fix for the current process's user.
void CheckAccess(SerialPortEntry& entry);

// Opens a serial device server's port value ("tcp://HOST:PORT", "rfc2217://HOST:PORT") to see
// whether it answers; reason says why not.
using ServerProbe = bool (*)(const std::string& device, std::string* reason);

// The command: "kmrtool ports [--json] [DEVICE...]"; probe reaches the serial device servers
// named, or nullptr in a build that cannot. Returns the exit status.
int PortsCommand(bool json, const std::vector<std::string>& devices, ServerProbe probe = nullptr);
void AddPortsCommand(CLI::App& kmrtool, int& status, ServerProbe probe);
