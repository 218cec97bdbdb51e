#pragma once

#include <span>
#include <string>
#include <string_view>

// The editor's command line: an optional program file to open, --help and --version.

enum class CommandLineAction { Run, ShowHelp, ShowVersion, Refuse };

struct CommandLine {
    CommandLineAction action = CommandLineAction::Run;
    std::string file;  // Run: the full path of the program file (the system's bytes); empty: none
    std::string problem;  // Refuse: what is wrong, for standard error
};

// The arguments after the program's own name.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

// The texts of --help and --version, each ending in a line break.
std::string CommandLineUsage(std::string_view program);
std::string VersionText();
