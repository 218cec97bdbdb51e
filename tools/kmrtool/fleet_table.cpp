/*
 * Turns the results of a fleet run into an exit status, a table or JSON. Succeeded and Unreached
 * sort the results, and both FleetStatus and the outputs build on them. ResultText puts one result
 * into words for the table and the JSON alike, so the two tell the same story; for a compare job
 * it first tries to read the controller's output as a comparison. Nothing is kept between calls:
 * each function works only from the results and the job it is given.
 */
#include "tools/kmrtool/fleet_table.h"

#include <cmath>
#include <csignal>
#include <cstdio>

#include "files/record_text.h"
#include "tools/kmrtool/command_line.h"

namespace {

// Pads without cutting: a text wider than width stays whole, and the min keeps the subtraction
// from wrapping below zero.
std::string Padded(const std::string& text, std::size_t width) {
    return text + std::string(width - std::min(width, ShownWidth(text)), ' ');
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

std::string WrittenWord(bool written) {
    return written ? "written" : "not written";
}

// "23.8 s": tenths are enough for a bound of many seconds, and show a short one.
std::string BoundText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

}  // namespace

// Each UTF-8 character counts as one column, whatever its length in bytes. The loop relies on
// FirstUtf8Character giving a length of at least 1.
std::size_t ShownWidth(std::string_view text) {
    std::size_t width = 0;
    while (!text.empty()) {
        text.remove_prefix(FirstUtf8Character(text).length);
        ++width;
    }
    return width;
}

// The status alone is not enough: it counts only for a process that started and was not ended by a
// signal.
bool Succeeded(const ControllerResult& result) {
    return result.started && result.signal == 0 && result.status == 0;
}

bool Unreached(const ControllerResult& result) {
    return result.started && result.signal == 0 && !result.overdue &&
           result.status == StatusUnreachable;
}

// An unreached controller outranks a failed one wherever it stands, so it returns at once while a
// failure is only remembered: failed, unreached, done gives StatusUnreachable. No results at all
// give StatusDone.
int FleetStatus(const std::vector<ControllerResult>& results) {
    int status = StatusDone;
    for (const ControllerResult& r : results) {
        if (Unreached(r)) {
            return StatusUnreachable;
        }
        if (!Succeeded(r)) {
            status = StatusFailed;
        }
    }
    return status;
}

// Only newlines, carriage returns and spaces go; a tab stays. The result is a view into the
// caller's text and must not outlive it.
std::string_view WithoutTrailingSpace(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string ShownName(const ListedPort& port) {
    return port.name.empty() ? FileStemOf(port) : port.name;
}

std::string SignalName(int signal) {
    struct Named {
        int signal;
        const char* name;
    };
    // Some signals have different numbers on different platforms, so the table uses the constants.
    static constexpr Named names[] = {
        {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},   {SIGHUP, "SIGHUP"},
        {SIGILL, "SIGILL"},   {SIGINT, "SIGINT"},   {SIGKILL, "SIGKILL"}, {SIGPIPE, "SIGPIPE"},
        {SIGQUIT, "SIGQUIT"}, {SIGSEGV, "SIGSEGV"}, {SIGTERM, "SIGTERM"}, {SIGUSR1, "SIGUSR1"},
        {SIGUSR2, "SIGUSR2"},
    };
    for (const Named& n : names) {
        if (n.signal == signal) {
            return n.name;
        }
    }
    return "signal " + std::to_string(signal);
}

std::string DifferenceSummary(const nlohmann::ordered_json& comparison) {
    std::vector<std::string> parts;
    // Joins the name member of each item under key: tracks 3 and 5 give "tracks 3, 5", the heading
    // standing only before the first. A missing key counts as an empty list, and items without the
    // member are passed over. Strings are taken without their quotes, other values as JSON prints
    // them.
    const auto listOf = [&comparison](const char* key, const char* name, const char* heading) {
        std::string list;
        for (const nlohmann::ordered_json& item :
             comparison.value(key, nlohmann::ordered_json::array())) {
            if (item.is_object() && item.contains(name)) {
                list +=
                    (list.empty() ? heading : ", ") +
                    (item[name].is_string() ? item[name].get<std::string>() : item[name].dump());
            }
        }
        return list;
    };
    for (const std::string& part :
         {listOf("header", "field", ""), listOf("descriptions", "track", "descriptions of tracks "),
          listOf("tracks", "track", "tracks ")}) {
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    // A comparison that does not say is taken as comparable.
    if (comparison.value("tracksComparable", true) == false) {
        parts.emplace_back("tracks not comparable");
    }
    std::string summary;
    for (const std::string& part : parts) {
        summary += (summary.empty() ? "" : "; ") + part;
    }
    return summary;
}

namespace {

// compare's own output, when it is the comparison it prints with --json.
nlohmann::ordered_json ComparisonOf(const ControllerResult& result, const FleetJob& job) {
    // Statuses 0 and 1 both come with a comparison, equal or different; a higher one is a failure,
    // told by its reason.
    if (!job.compares || !result.started || result.signal != 0 || result.status > 1) {
        return nullptr;
    }
    // Parsing without exceptions gives a discarded value for bad text, which is no object, so the
    // caller gets null and falls back to the plain wording.
    const nlohmann::ordered_json comparison =
        nlohmann::ordered_json::parse(result.output, nullptr, false);
    return comparison.is_object() && comparison.contains("equal") ? comparison : nullptr;
}

}  // namespace

// The order of the cases matters. Overdue comes before the signal, so a job stopped for its bound
// is told as late and not as killed. Success comes before the interruption of a job that ended by
// itself, so one that still finished with status 0 reads "done" although a stop was asked for.
std::string ResultText(const ControllerResult& result, const FleetJob& job) {
    if (const nlohmann::ordered_json comparison = ComparisonOf(result, job);
        !comparison.is_null()) {
        return comparison["equal"] == true ? "equal"
                                           : "different: " + DifferenceSummary(comparison);
    }
    if (!result.started) {
        return "not started: " + result.reason;
    }
    // Empty for a job that does not write, and the pieces below then leave out their comma too.
    const std::string written = job.writes ? WrittenWord(result.written) : "";
    if (result.overdue) {
        // With all its parts: "no result within 23.8 s; stopped, not written: " and the reason.
        return "no result within " + BoundText(result.boundSeconds) + "; stopped" +
               (written.empty() ? "" : ", " + written) +
               (result.reason.empty() ? "" : ": " + result.reason);
    }
    if (result.signal != 0) {
        const std::string ended = "ended by signal " + SignalName(result.signal);
        if (result.interrupted) {
            return "interrupted" + (written.empty() ? "" : ", " + written) + ": " + ended;
        }
        return ended + (written.empty() ? "" : ", " + written);
    }
    if (result.status == 0) {
        if (result.output.empty()) {
            return "done";
        }
        return "done, " + (job.outputLabel.empty() ? "" : job.outputLabel + " ") + result.output;
    }
    // A job that failed without a reason is told by its number, such as "failed (status 1)".
    std::string text = result.reason.empty()
                           ? "failed (status " + std::to_string(result.status) + ")"
                           : result.reason;
    if (result.interrupted) {
        return "interrupted" + (written.empty() ? "" : ", " + written) + ": " + text;
    }
    // A controller written before a later step failed (the verify) is told so.
    return result.written && job.writes ? "written, " + text : text;
}

std::string FleetTable(const std::vector<ControllerResult>& results, const FleetJob& job) {
    struct Row {
        std::string name, port, seconds, result;
    };
    // The headings are a row like the others, so a column is never narrower than its heading.
    std::vector<Row> rows{{"name", "port", "seconds", "result"}};
    for (const ControllerResult& r : results) {
        rows.push_back({TerminalText(ShownName(r.port)), TerminalText(r.port.value),
                        SecondsText(r.seconds), ResultText(r, job)});
    }
    std::size_t nameWidth = 0;
    std::size_t portWidth = 0;
    for (const Row& row : rows) {
        nameWidth = std::max(nameWidth, ShownWidth(row.name));
        portWidth = std::max(portWidth, ShownWidth(row.port));
    }
    // The seconds right-aligned before the result, which may be long: the columns stay in
    // place however long it is, and nothing pads the end of a line.
    constexpr std::size_t SecondsWidth = 7;
    std::string table;
    for (const Row& row : rows) {
        // "12.30" gets two spaces before it to fill the 7 characters, the length of the heading
        // "seconds" and of 9999.99. A longer number is not cut but moves its result to the right.
        table += Padded(row.name, nameWidth) + "  " + Padded(row.port, portWidth) + "  " +
                 std::string(SecondsWidth - std::min(SecondsWidth, row.seconds.size()), ' ') +
                 row.seconds + "  " + row.result + "\n";
    }
    return table;
}

// Names and ports go in as given, without the TerminalText of the table. With no results, ok is
// true and the list is empty.
nlohmann::ordered_json FleetJson(const std::vector<ControllerResult>& results,
                                 const FleetJob& job) {
    nlohmann::ordered_json controllers = nlohmann::ordered_json::array();
    bool all = true;
    for (const ControllerResult& r : results) {
        nlohmann::ordered_json row;
        row["name"] = ShownName(r.port);
        row["port"] = r.port.value;
        // ok and status must agree: a job ended by a signal while its status is 0 gets
        // StatusFailed, never a 0 beside ok false.
        row["ok"] = Succeeded(r);
        // As kmrtool's exit status for this controller alone: 3 when it was not reached.
        row["status"] =
            Succeeded(r) ? StatusDone : (r.status == StatusDone ? StatusFailed : r.status);
        row["result"] = ResultText(r, job);
        if (job.writes) {
            row["written"] = r.written;
        }
        // A stop asked for too late to keep the job from succeeding is not told.
        if (r.interrupted && !Succeeded(r)) {
            row["interrupted"] = true;
        }
        // A comparison goes in as structured JSON and replaces the raw output, which would hold
        // the same again as a string.
        if (const nlohmann::ordered_json comparison = ComparisonOf(r, job); !comparison.is_null()) {
            row["comparison"] = comparison;
        } else if (!r.output.empty()) {
            row["output"] = r.output;
        }
        if (!r.notes.empty()) {
            row["notes"] = r.notes;
        }
        // Rounded to hundredths like the table: 1.2345 becomes 1.23.
        row["seconds"] = std::round(r.seconds * 100) / 100;
        controllers.push_back(row);
        all = all && Succeeded(r);
    }
    nlohmann::ordered_json json;
    json["command"] = job.command;
    json["ok"] = all;
    json["controllers"] = controllers;
    return json;
}
