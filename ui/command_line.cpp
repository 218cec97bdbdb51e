/*
 * Turns the arguments into one CommandLine value, which says whether to run, show a text or
 * refuse, and builds the texts for --help and --version. It prints nothing and does not exit; both
 * are left to the caller.
 */
#include "ui/command_line.h"

#include <filesystem>
#include <system_error>

#include "model/program.h"
#include "model/variant.h"

namespace {

// The program keeps the full path, as the file dialog would have given it.
std::string FullPath(std::string_view file) {
    // With an error code, absolute reports a failure without throwing, and the name is then kept
    // as typed. lexically_normal turns /a/b/../c into /a/c without looking at the disk.
    std::error_code error;
    const std::filesystem::path full =
        std::filesystem::absolute(std::filesystem::path(file), error);
    return error ? std::string(file) : full.lexically_normal().string();
}

}  // namespace

// The first argument that settles the action returns at once: FILE --help shows the help, while
// --bogus --help is refused.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
    CommandLine line;
    bool optionsEnd = false;
    for (const std::string_view argument : arguments) {
        // Once -- has been seen, -x is a file name, and so is a second --; a lone - counts as one
        // anywhere.
        if (!optionsEnd && argument == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && (argument == "--help" || argument == "-h")) {
            return CommandLine{CommandLineAction::ShowHelp, {}, {}};
        } else if (!optionsEnd && argument == "--version") {
            return CommandLine{CommandLineAction::ShowVersion, {}, {}};
        } else if (!optionsEnd && argument.size() > 1 && argument.front() == '-') {
            return CommandLine{
                CommandLineAction::Refuse, {}, "unknown option " + std::string(argument)};
        } else if (!line.file.empty()) {
            return CommandLine{
                CommandLineAction::Refuse, {}, "only one program file can be opened"};
        } else if (argument.empty()) {
            return CommandLine{CommandLineAction::Refuse, {}, "empty file name"};
        } else {
            line.file = FullPath(argument);
        }
    }
    return line;
}

std::string CommandLineUsage(std::string_view program) {
    return "usage: " + std::string(program) + " [FILE]\n" +
           "Graphic editor for the programs of KMr-PC cam controllers; FILE is a program file\n" +
           "(*." + std::string(Variant.defaultExtension) +
           ") to open once the editor has started.\n" +
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n";
}

std::string VersionText() {
    return std::string(Variant.programName) + " " + std::string(FileVersionText) + "\n";
}
