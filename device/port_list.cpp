/*
 * Reads a ports file into entries and finds those that would collide. ParsePortList cuts the text
 * line by line and stops at the first error. FindSamePortTwice compares the ports' identities
 * through a function the caller supplies, and FindSameFileStem compares the file names made by
 * SafeFileStem; both return a message for the first clash found.
 */
#include "device/port_list.h"
#include "device/make_line.h"

#include <filesystem>

#include "device/network_port.h"
#include "device/port_diagnosis.h"
#include "files/blank_text.h"
#include "files/settings.h"

namespace {

// A '#' begins a comment where it begins a word, so that it may stand inside a name.
std::string_view WithoutComment(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        // In "ttyS0 a#b # note" only the second '#' follows a blank, which leaves "ttyS0 a#b ".
        if (line[i] == '#' && (i == 0 || IsBlank(line[i - 1]))) {
            return line.substr(0, i);
        }
    }
    return line;
}

bool HasControlCharacter(std::string_view text) {
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes would be negative and pass for control characters
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

// What is wrong with one line's entry; empty when nothing is.
std::string EntryError(const ListedPort& entry) {
    if (entry.value.size() > PortDeviceChars) {
        return "the port value is longer than " + std::to_string(PortDeviceChars) + " characters";
    }
    if (IsNetworkPortValue(entry.value) && !ParseNetworkPort(entry.value)) {
        return entry.value +
               " is no serial device server's address (tcp://HOST:PORT or rfc2217://HOST:PORT)";
    }
    if (entry.name.size() > LongestPortName) {
        return "the name is longer than " + std::to_string(LongestPortName) + " characters";
    }
    return {};
}

std::string LineError(int line, const std::string& reason) {
    return "line " + std::to_string(line) + ": " + reason;
}

bool StaysInFileName(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Explicit ranges, unlike isalnum, do not depend on the locale.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || byte >= 0x80;
}

}  // namespace

PortListParse ParsePortList(std::string_view text) {
    PortListParse parse;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The test for npos matters: npos + 1 wraps to 0, and substr(0) would hand back the same
        // text without end.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++number;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // Runs after the line ending's '\r' is gone but before the comment is cut, so a control
        // character inside a comment is refused as well.
        if (HasControlCharacter(line)) {
            parse.error = LineError(number, "a control character");
            return parse;
        }
        line = TrimBlanks(WithoutComment(line));
        if (line.empty()) {
            continue;
        }
        // The first blank ends the value, and the name keeps its inner blanks: "/dev/ttyS0  north
        // hall" gives "/dev/ttyS0" and "north hall".
        std::size_t blank = 0;
        while (blank < line.size() && !IsBlank(line[blank])) {
            ++blank;
        }
        const ListedPort entry{std::string(line.substr(0, blank)),
                               std::string(TrimBlanks(line.substr(blank))), number};
        if (const std::string error = EntryError(entry); !error.empty()) {
            parse.error = LineError(number, error);
            return parse;
        }
        // Tested before adding, so 256 entries pass and the next one is an error. After an error,
        // ports still holds the entries read so far; callers go by ok().
        if (parse.ports.size() == MostListedPorts) {
            parse.error =
                LineError(number, "more than " + std::to_string(MostListedPorts) + " controllers");
            return parse;
        }
        parse.ports.push_back(entry);
    }
    if (parse.ports.empty()) {
        parse.error = "no port in it";
    }
    return parse;
}

std::string PortIdentity(std::string_view value) {
    if (value == SimulatorDevice) {
        return std::string(value);
    }
    if (const std::optional<NetworkPort> server = ParseNetworkPort(value)) {
        // The leading word keeps servers and devices apart, whatever their names.
        return "server " + LowerAscii(server->host) + " " + std::to_string(server->port);
    }
    if (IsNetworkPortValue(value)) {
        return std::string(value);  // malformed: its opening fails and says why
    }
    // Purely lexical: a symbolic link and its target get different identities here.
    std::filesystem::path path =
        std::filesystem::path(DevicePath(std::string(value))).lexically_normal();
    // The normal form keeps a trailing slash as an empty file name; the last test leaves "/"
    // itself alone.
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) {
        path = path.parent_path();  // "/dev/ttyS0/" is "/dev/ttyS0"
    }
    return "device " + path.string();
}

std::string SafeFileStem(std::string_view text) {
    if (text.starts_with("/dev/")) {
        text.remove_prefix(5);
    }
    std::string stem;
    for (const char c : text) {
        if (StaysInFileName(c)) {
            stem += c;
        } else if (!stem.empty() && stem.back() != '-') {
            stem += '-';
        }
    }
    while (!stem.empty() && (stem.back() == '-' || stem.back() == '.')) {
        stem.pop_back();
    }
    // Leading dots would hide the file or climb folders: "../x" has become "..-x" and ends as "x",
    // while ".." is already empty and ends as "port".
    const std::size_t first = stem.find_first_not_of("-.");
    stem = first == std::string::npos ? std::string() : stem.substr(first);
    return stem.empty() ? "port" : stem;
}

std::string FileStemOf(const ListedPort& port) {
    return SafeFileStem(port.name.empty() ? port.value : port.name);
}

std::string PlaceOf(const ListedPort& port) {
    return port.line == 0 ? "--port" : "line " + std::to_string(port.line);
}

std::string FindSamePortTwice(const std::vector<ListedPort>& ports,
                              const PortIdentityFunction& identity) {
    std::vector<std::string> identities;
    for (const ListedPort& port : ports) {
        // Worked out once for each port, so the comparison of pairs below does not call the
        // caller's function again.
        identities.push_back(identity(port));
    }
    for (std::size_t i = 0; i < ports.size(); ++i) {
        // Only earlier entries are compared, so each pair is met once and the message names the
        // earlier one first.
        for (std::size_t j = 0; j < i; ++j) {
            if (identities[i] == identities[j]) {
                return "the same port twice: " + ports[j].value + " (" + PlaceOf(ports[j]) +
                       ") and " + ports[i].value + " (" + PlaceOf(ports[i]) + ")";
            }
        }
    }
    return {};
}

std::string FindSameFileStem(const std::vector<ListedPort>& ports) {
    for (std::size_t i = 0; i < ports.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const std::string stem = FileStemOf(ports[i]);
            // Different ports can still clash here: the names "Hall 1" and "hall-1" give stems
            // that differ only in case.
            if (LowerAscii(stem) == LowerAscii(FileStemOf(ports[j]))) {
                return "two controllers' files would have the same name " + stem + ": " +
                       ports[j].value + " (" + PlaceOf(ports[j]) + ") and " + ports[i].value +
                       " (" + PlaceOf(ports[i]) + "); give them names in a ports file";
            }
        }
    }
    return {};
}
