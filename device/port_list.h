#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A list of controllers, each a port value with an optional name, as kmrtool serves many at
// once: given by --port more than once or read from a ports file. Pure text functions; what the
// system says about a device is brought in by the caller.

// The most controllers served at once: each is a process of its own with its line.
inline constexpr std::size_t MostListedPorts = 256;
// The longest name a controller may carry: it becomes a file name.
inline constexpr std::size_t LongestPortName = 100;

struct ListedPort {
    std::string value;  // "/dev/ttyUSB0", "tcp://10.0.0.5:4001", "simulator"
    std::string name;   // empty when none was given
    int line = 0;       // its line in the ports file, counted from 1; 0 for a --port
};

struct PortListParse {
    std::vector<ListedPort> ports;
    std::string error;  // "line 3: ..."; empty when the text is sound
    bool ok() const { return error.empty(); }
};

// A ports file: one port value a line with an optional name after it (the rest of the line),
// blank lines, and comments from a '#' that begins a word to the end of the line.
PortListParse ParsePortList(std::string_view text);

// One text for every spelling of the same port: a bare device name lies in /dev, a path is
// taken lexically ("/dev//pts/./3" is "/dev/pts/3"), a serial device server is its host in
// lower case and its port number, whichever protocol reaches it.
std::string PortIdentity(std::string_view value);

// The port as the name of a file: "/dev/pts/3" is "pts-3", "tcp://10.0.0.5:4001" is
// "tcp-10.0.0.5-4001". Letters, digits, '.', '_', '-' and bytes of UTF-8 stay; any other run of
// characters becomes one '-'; never empty, never hidden, never a path.
std::string SafeFileStem(std::string_view text);
// The stem of a controller's files: its name's safe form, else its value's.
std::string FileStemOf(const ListedPort& port);

// Where a port was given, for messages: "line 4" or "--port".
std::string PlaceOf(const ListedPort& port);

// The message when two entries name the same port (by identity), else empty.
using PortIdentityFunction = std::function<std::string(const ListedPort&)>;
std::string FindSamePortTwice(const std::vector<ListedPort>& ports,
                              const PortIdentityFunction& identity);
// The message when two controllers' files would have the same name (letter case aside, as
// some file systems have it), else empty.
std::string FindSameFileStem(const std::vector<ListedPort>& ports);
