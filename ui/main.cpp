#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ui/command_line.h"
#include "ui/file_commands.h"
#include "ui/shell.h"

namespace {

CommandLine Parse(const std::vector<std::string>& arguments) {
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    return ParseCommandLine(views);
}

}  // namespace

int main(int argc, char** argv) {
    // Help and version need no display: they are answered before Qt starts.
    const std::vector<std::string> raw(argv + 1, argv + argc);
    const std::string program = std::filesystem::path(argv[0]).filename().string();
    const CommandLine early = Parse(raw);
    if (early.action == CommandLineAction::ShowHelp) {
        std::fputs(CommandLineUsage(program).c_str(), stdout);
        return 0;
    }
    if (early.action == CommandLineAction::ShowVersion) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }

    QApplication application(argc, argv);
    // Qt has taken its own options (-platform, -display, ...) out of argv. The rest is read from
    // there rather than from Qt's list, which holds text: a file name is the system's bytes.
    const CommandLine line = Parse(std::vector<std::string>(argv + 1, argv + argc));
    if (line.action == CommandLineAction::Refuse) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), line.problem.c_str(),
                     CommandLineUsage(program).c_str());
        return 2;
    }
    if (StartUp() == 0) {
        return 0;
    }
    if (!line.file.empty()) {
        LoadNamedFile(line.file);
    }
    const int code = RunEditor();
    TearDown();
    return code;
}
