/*
 * Lists the machine's serial ports, or looks at the devices named, and tells whether each may be
 * opened. Entries come from the tty class folder of sysfs or from DescribeDevice, which fill in
 * what the port is; a second pass then sets access and fix, by asking the system for local devices
 * and by a probe for serial device servers. Only then is the list printed, as text or JSON,
 * together with the COM settings. On Windows the command just reports that it is not available.
 */
#include "tools/kmrtool/ports.h"

#ifdef _WIN32
#include <cstdio>

// Windows names its ports COM1 ... and has no device files to look at.
int PortsCommand(bool, const std::vector<std::string>&, ServerProbe) {
    std::fputs("kmrtool: ports: not available on this system\n", stderr);
    return 1;
}
#else

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

#include "device/network_port.h"
#include "files/record_text.h"
#include "files/settings.h"
#include "tools/kmrtool/command_line.h"

namespace {

namespace fs = std::filesystem;

constexpr char TtyClassFolder[] = "/sys/class/tty";
constexpr char DevFolder[] = "/dev";
// The number of folders AddUsbDetails looks into, the starting one included.
constexpr int UsbSearchDepth = 8;

// Returns the first line without trailing blanks. A file that is missing or cannot be read gives
// an empty string, which the callers take as "not known".
std::string ReadAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

// The USB device a tty hangs from holds the maker, product and serial number.
void AddUsbDetails(const fs::path& device, SerialPortEntry& entry) {
    std::error_code error;
    // The device entry is a symbolic link. Resolving it first makes parent_path climb the real
    // device tree instead of the class folder.
    fs::path at = fs::canonical(device, error);
    if (error) {
        return;
    }
    // Climbs to the nearest folder with an idVendor file. From .../1-2/1-2:1.0/ttyUSB0 that is the
    // third one looked at, 1-2. Stopping there matters, since a hub further up has an idVendor of
    // its own. The root has no relative path and ends the climb early.
    for (int depth = 0; depth < UsbSearchDepth && at.has_relative_path(); ++depth) {
        if (fs::exists(at / "idVendor", error)) {
            entry.vendorId = ReadAttribute(at / "idVendor");
            entry.productId = ReadAttribute(at / "idProduct");
            entry.maker = ReadAttribute(at / "manufacturer");
            entry.serialNumber = ReadAttribute(at / "serial");
            const std::string product = ReadAttribute(at / "product");
            // The product name replaces the description made from the driver, but an adapter
            // without one keeps that description.
            if (!product.empty()) {
                entry.description = product;
            }
            return;
        }
        at = at.parent_path();
    }
}

std::string DriverOf(const fs::path& device) {
    std::error_code error;
    // The driver entry is a link whose target's last part is the driver's name; without a link the
    // result is empty.
    const fs::path driver = fs::read_symlink(device / "driver", error);
    return error ? std::string() : driver.filename().string();
}

// A tty of the class folder that has hardware behind it, or false. The 8250 driver makes its
// ports whether or not a UART answers; those without one have the type 0.
bool ReadSysfsPort(const fs::path& tty, const std::string& devicePath, SerialPortEntry* entry) {
    // The entry is left untouched when the answer is false, so DescribeDevice can go on filling
    // the same one. The error argument keeps exists from throwing; a failed look counts as not
    // there.
    std::error_code error;
    const fs::path device = tty / "device";
    if (!fs::exists(device, error)) {
        return false;
    }
    const bool uart = fs::exists(tty / "type", error);
    if (uart && ReadAttribute(tty / "type") == "0") {
        return false;
    }
    entry->device = devicePath;
    const std::string driver = DriverOf(device);
    entry->description = uart             ? "built-in serial port"
                         : driver.empty() ? "serial port"
                                          : driver + " serial port";
    // Must come after the description is set, as a USB product name is meant to override it.
    AddUsbDetails(device, *entry);
    return true;
}

// The answer to "may I open it?" as the text shows it, and as the JSON names it.
const char* AccessAnswer(PortAccess access) {
    switch (access) {
        case PortAccess::Allowed:
            return "yes";
        case PortAccess::Denied:
            return "no";
        case PortAccess::Missing:
            return "no, missing";
        case PortAccess::Unknown:
            // Unknown leaves the switch and shares the final return with a value outside the
            // enumeration.
            break;
    }
    return "unknown";
}

const char* AccessName(PortAccess access) {
    switch (access) {
        case PortAccess::Allowed:
            return "allowed";
        case PortAccess::Denied:
            return "denied";
        case PortAccess::Missing:
            return "missing";
        case PortAccess::Unknown:
            break;
    }
    return "unknown";
}

// A serial device server may be used when it answers; the fix is why it did not.
void CheckServer(SerialPortEntry& entry, ServerProbe probe) {
    // The address is parsed first, so a malformed one is refused without a connection attempt.
    if (!ParseNetworkPort(entry.device)) {
        entry.access = PortAccess::Denied;
        entry.fix = "Write tcp://HOST:PORT or rfc2217://HOST:PORT, with a port from 1 to 65535.";
    } else if (probe == nullptr) {
        entry.access = PortAccess::Unknown;
        entry.fix = "This build of kmrtool cannot reach serial device servers.";
    } else {
        std::string reason;
        entry.access = probe(entry.device, &reason) ? PortAccess::Allowed : PortAccess::Denied;
        // Text the probe may have left in reason is dropped when the server answered, as an open
        // port needs no fix.
        entry.fix = entry.access == PortAccess::Allowed ? "" : reason;
    }
}

void PrintText(const std::vector<SerialPortEntry>& ports) {
    if (ports.empty()) {
        std::puts("No serial ports found. A USB adapter shows up here once it is plugged in.");
    }
    // Rows without a value are left out. Labels are padded to 13 characters, so the values line up
    // in one column.
    const auto line = [](const char* label, const std::string& value) {
        if (!value.empty()) {
            std::printf("  %-13s%s\n", label, TerminalText(value).c_str());
        }
    };
    for (const SerialPortEntry& p : ports) {
        std::printf("%s\n", TerminalText(p.device).c_str());
        line("description", p.description);
        line("maker", p.maker);
        line("serial", p.serialNumber);
        // Without this test a port that is not USB would show a lone colon.
        line("usb id", p.vendorId.empty() ? "" : p.vendorId + ":" + p.productId);
        line("may open", AccessAnswer(p.access));
        line("fix", p.fix);
    }
    std::printf("\nSettings file %s:\n", TerminalText(SettingsFilePath()).c_str());
    for (uint16_t port : {PortCom1, PortCom2, PortCom3, PortCom4}) {
        std::printf("  %s = %s\n", PortName(port).c_str(), TerminalText(PortDevice(port)).c_str());
    }
}

void PrintJson(const std::vector<SerialPortEntry>& ports) {
    // Starts as an explicit array so that no ports print as [] and not as null. The ordered type
    // keeps the keys in the order written here, and unlike the text, empty values stay in.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const SerialPortEntry& p : ports) {
        list.push_back({{"device", p.device},
                        {"description", p.description},
                        {"maker", p.maker},
                        {"serialNumber", p.serialNumber},
                        {"vendorId", p.vendorId},
                        {"productId", p.productId},
                        {"access", AccessName(p.access)},
                        {"fix", p.fix}});
    }
    nlohmann::ordered_json settings = {{"file", SettingsFilePath()}};
    for (uint16_t port : {PortCom1, PortCom2, PortCom3, PortCom4}) {
        settings[PortName(port)] = PortDevice(port);
    }
    std::fputs(JsonText({{"ports", list}, {"settings", settings}}).c_str(), stdout);
}

}  // namespace

std::vector<SerialPortEntry> FindSerialPorts(const std::string& ttyClassFolder,
                                             const std::string& devFolder) {
    std::vector<SerialPortEntry> ports;
    std::error_code error;
    // With the error argument a class folder that cannot be opened gives an empty list instead of
    // an exception.
    for (const fs::directory_entry& tty : fs::directory_iterator(ttyClassFolder, error)) {
        SerialPortEntry entry;
        const std::string name = tty.path().filename().string();
        if (ReadSysfsPort(tty.path(), (fs::path(devFolder) / name).string(), &entry)) {
            ports.push_back(std::move(entry));
        }
    }
    // Directory order is arbitrary, so the list is sorted to be repeatable. The comparison is by
    // text: /dev/ttyS10 comes before /dev/ttyS2.
    std::sort(ports.begin(), ports.end(),
              [](const auto& a, const auto& b) { return a.device < b.device; });
    return ports;
}

// Fills in only what the device is; access stays Unknown until PortsCommand checks it. Server
// addresses are handled first because they are no paths.
SerialPortEntry DescribeDevice(const std::string& device) {
    SerialPortEntry entry;
    entry.device = device;
    if (IsNetworkPortValue(device)) {
        const std::optional<NetworkPort> server = ParseNetworkPort(device);
        entry.description =
            !server ? "not a serial device server's address"
            : server->protocol == NetworkProtocol::Raw
                ? "serial device server, raw TCP"
                : "serial device server, Telnet with the COM port option (RFC 2217)";
        return entry;
    }
    std::error_code error;
    // Follows links, so a stable name that points to /dev/ttyUSB0 is looked up in sysfs as
    // ttyUSB0, while the entry keeps the name the user gave. A path that does not resolve leaves
    // the description empty.
    const fs::path real = fs::canonical(device, error);
    if (!error) {
        const fs::path tty = fs::path(TtyClassFolder) / real.filename();
        if (ReadSysfsPort(tty, device, &entry)) {
            return entry;
        }
        entry.description = real.parent_path() == "/dev/pts"
                                ? "pseudo-terminal"
                                : "not a serial port: the system knows no terminal of this name";
    }
    return entry;
}

void CheckAccess(SerialPortEntry& entry) {
    PortDiagnosis diagnosis = DiagnoseDevice(entry.device);
    entry.access = diagnosis.access;
    entry.fix = std::move(diagnosis.fix);
}

int PortsCommand(bool json, const std::vector<std::string>& devices, ServerProbe probe) {
    std::vector<SerialPortEntry> ports;
    if (devices.empty()) {
        ports = FindSerialPorts(TtyClassFolder, DevFolder);
    } else {
        for (const std::string& device : devices) {
            ports.push_back(DescribeDevice(device));
        }
    }
    // Both ways of building the list leave access open, and this loop settles it for each entry
    // before anything is printed.
    for (SerialPortEntry& p : ports) {
        if (IsNetworkPortValue(p.device)) {
            CheckServer(p, probe);
        } else {
            CheckAccess(p);
        }
    }
    if (json) {
        PrintJson(ports);
    } else {
        PrintText(ports);
    }
    // Named devices answer the question of a script: may this one be opened?
    const bool allOpen = std::all_of(ports.begin(), ports.end(), [](const SerialPortEntry& p) {
        return p.access == PortAccess::Allowed;
    });
    // A plain listing returns 0 whatever it found. With devices named, a single one that is not
    // Allowed gives 1, and Unknown counts as not allowed.
    return devices.empty() || allOpen ? 0 : 1;
}

#endif

void AddPortsCommand(CLI::App& kmrtool, int& status, ServerProbe probe) {
    struct Options {
        bool json = false;
        std::vector<std::string> devices;
    };
    // CLI11 writes into these fields during parsing, after this function has returned; the
    // callback's shared pointer keeps them alive. The status is held by reference and must outlive
    // the parse too.
    const auto options = std::make_shared<Options>();
    CLI::App* command = kmrtool.add_subcommand(
        "ports",
        "The serial ports, and whether you may open them; a DEVICE may also be a "
        "serial device server (tcp://HOST:PORT, rfc2217://HOST:PORT).");
    command->add_flag("--json", options->json, "Print JSON");
    command->add_option("DEVICE", options->devices, "Look at these devices only");
    command->callback([options, &status, probe] {
        status = PortsCommand(options->json, options->devices, probe);
    });
}
