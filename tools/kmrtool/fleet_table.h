#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "device/port_list.h"

// The results of a fleet run: one row per controller in the order given, as a table for a
// person or as JSON.

struct ControllerResult {
    ListedPort port;
    bool started = false;            // its process ran; reason says why not otherwise
    int status = 1;                  // its exit status, as kmrtool's for one controller
    int signal = 0;                  // the signal that ended it, 0 when it ended by itself
    bool written = false;            // its program was replaced by the one sent
    bool interrupted = false;        // a stop was asked for while it ran
    bool overdue = false;            // it had no result within its bound and was stopped
    double boundSeconds = 0;         // that bound
    std::string reason;              // its one line, made safe for a terminal
    std::vector<std::string> notes;  // what it told besides, each made safe for a terminal
    std::string output;              // what it printed on standard output, trimmed
    double seconds = 0;
};

// What one controller's job exchanges with it: whole program transfers ('R', 'W') and short
// exchanges ('P', 'N').
struct JobExchanges {
    int transfers = 0;
    int shortExchanges = 0;
};

// How one job names what it did, and what it exchanges.
struct FleetJob {
    std::string command;      // "send", "receive", ...
    bool writes = false;      // a send: the table tells which controllers were written
    std::string outputLabel;  // the word before a successful controller's output ("position")
    bool compares = false;    // compare: the output is the comparison as JSON
    std::string programFile;  // the file every controller gets or is compared with; may be empty
    JobExchanges exchanges;
    // Instead of programFile: the folder where each controller's own program is, named after
    // the controller as receive -o names its file.
    std::string programFolder = {};
};

bool Succeeded(const ControllerResult& result);
// Its job ended by itself with StatusUnreachable: the controller was not reached at all.
bool Unreached(const ControllerResult& result);
// The fleet's exit status: 3 when a controller could not be reached at all, else 1 when one
// failed (or, for compare, differs), else 0.
int FleetStatus(const std::vector<ControllerResult>& results);
// The width of UTF-8 text in characters, not bytes: the columns line up on a terminal.
std::size_t ShownWidth(std::string_view text);
// The text without the spaces and line ends after it, as a controller's output is shown.
std::string_view WithoutTrailingSpace(std::string_view text);
// The name shown for a controller: its own, else its port's safe form.
std::string ShownName(const ListedPort& port);

// "done", "done, position 1234", "send failed: no answer at block 4", "interrupted, not
// written: send failed: cancelled at block 57", "ended by signal SIGKILL", "no result within
// 23.8 s; stopped".
std::string ResultText(const ControllerResult& result, const FleetJob& job);
// "zeroPoint; descriptions of tracks 1, 2; tracks 3, 5" for a comparison as compare --json gives
// it; empty when it names no difference.
std::string DifferenceSummary(const nlohmann::ordered_json& comparison);
// "SIGKILL", or "signal 64" for one without a name here.
std::string SignalName(int signal);

// The table with a heading line: name, port, result, seconds; texts made safe for a terminal.
std::string FleetTable(const std::vector<ControllerResult>& results, const FleetJob& job);
nlohmann::ordered_json FleetJson(const std::vector<ControllerResult>& results, const FleetJob& job);
