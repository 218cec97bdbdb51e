#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// kmrtool's sub-commands. Each module offers an Add...Command(CLI::App& kmrtool, int& status):
// it adds its sub-command with its options, and the callback runs the job and sets status to
// 0 (done), 1 (the job failed), 2 (bad arguments that only the job can see) or 3 (a controller
// could not be reached at all). CLI11's own errors end in main with one line and status 2.

inline constexpr int StatusDone = 0;
inline constexpr int StatusFailed = 1;
inline constexpr int StatusBadArguments = 2;
// The port did not open, or nothing answered the first exchange's opening: a script tells an
// offline controller from a job that failed on one that answered.
inline constexpr int StatusUnreachable = 3;

// "kmrtool COMMAND: reason" on standard error; returns StatusBadArguments.
int BadArguments(std::string_view command, std::string_view reason);
// "kmrtool: line" on standard error, the line converted for the terminal; returns StatusFailed.
int Failed(std::string_view line);
// The same for a note that does not end the job.
void Note(std::string_view line);

// Whether the two names lead to one file: an output never replaces the command's own input.
bool IsSameFile(const std::string& a, const std::string& b);

// JSON as kmrtool prints it: two spaces of indentation, an array of numbers on one line.
std::string JsonText(const nlohmann::ordered_json& value);
