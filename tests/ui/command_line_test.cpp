/*
 * Checks how the editor's arguments become an action, a full path or a refusal, at two levels. The
 * first test calls the parser directly with a table of argument lists. The second starts the built
 * editor through the shell, with its output and errors sent to files, and checks the exit status
 * and both texts, which also covers what Qt takes from the arguments before the parser sees the
 * rest.
 */
#include "ui/command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "model/variant.h"

namespace {

namespace fs = std::filesystem;

CommandLine Parse(std::vector<std::string_view> arguments) {
    return ParseCommandLine(arguments);
}

// A relative name is joined to the current folder and its dot-dot parts are resolved. After a
// double dash, a name that begins with a dash is a file. Help and version win over a file given
// before or after them, and the file then stays empty, as it does for a refusal.
TEST(CommandLine, ArgumentsGiveTheActionAndTheFullPath) {
    struct Case {
        std::vector<std::string_view> arguments;
        CommandLineAction action;
        std::string file;
    };
    const std::string here = fs::current_path().string();
    const Case cases[] = {
        {{}, CommandLineAction::Run, ""},
        {{"/data/PROG1.KMZ"}, CommandLineAction::Run, "/data/PROG1.KMZ"},
        {{"sub/../PROG1.KMZ"}, CommandLineAction::Run, here + "/PROG1.KMZ"},
        {{"--", "-odd name.KMZ"}, CommandLineAction::Run, here + "/-odd name.KMZ"},
        {{"PROG\xFF.KMZ"}, CommandLineAction::Run, here + "/PROG\xFF.KMZ"},
        {{"--help"}, CommandLineAction::ShowHelp, ""},
        {{"A.KMZ", "-h"}, CommandLineAction::ShowHelp, ""},
        {{"--version", "A.KMZ"}, CommandLineAction::ShowVersion, ""},
        {{"--colour"}, CommandLineAction::Refuse, ""},
        {{"A.KMZ", "B.KMZ"}, CommandLineAction::Refuse, ""},
        {{""}, CommandLineAction::Refuse, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.arguments.size() << " arguments, file " << c.file);
        const CommandLine line = Parse(c.arguments);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.file, c.file);
        // A problem text is there exactly when the arguments are refused.
        EXPECT_EQ(line.problem.empty(), c.action != CommandLineAction::Refuse);
    }
}

struct ProcessRun {
    int status;
    std::string out, err;
};

// Reads in binary, so bytes that are not valid text come through unchanged. A file that cannot be
// opened gives an empty text.
std::string ReadAll(const fs::path& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::array<char, 4096> buffer{};
        size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
            text.append(buffer.data(), n);
        }
        std::fclose(f);
    }
    return text;
}

// The editor as a process, without a display: these answers come before any window.
ProcessRun RunEditor(const std::string& arguments) {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // output.
    const fs::path dir = fs::temp_directory_path() / ("kmr-cli-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= " + std::string(EDITOR_PATH) + " " +
        arguments + " >" + (dir / "out").string() + " 2>" + (dir / "err").string();
    const int status = std::system(command.c_str());
    // A shell ended by a signal has no exit status and gives -1, which matches no expected value.
    // Both files are read here, before the folder is removed.
    ProcessRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(dir / "out"),
                   ReadAll(dir / "err")};
    fs::remove_all(dir);
    return run;
}

TEST(CommandLine, HelpAndVersionPrintAndExitWithoutADisplay) {
    const ProcessRun version = RunEditor("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string(Variant.programName) + " Version 1.2\n");
    EXPECT_EQ(version.err, "");

    const ProcessRun help = RunEditor("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("[FILE]"), std::string::npos);
    EXPECT_NE(help.out.find("--version"), std::string::npos);

    // Qt takes -platform and its value for itself, so the refusal must name the option that is
    // left. It goes to the error output with status 2, and the normal output stays empty.
    const ProcessRun wrong = RunEditor("-platform offscreen --colour");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("unknown option --colour"), std::string::npos);
    EXPECT_EQ(wrong.out, "");

    // The arguments left after Qt's own keep their bytes, text or not.
    const ProcessRun bytes = RunEditor("-platform offscreen '-\xFF'");
    EXPECT_EQ(bytes.status, 2);
    // The newline right after the byte shows that it was neither replaced nor turned into a longer
    // sequence.
    EXPECT_NE(bytes.err.find("unknown option -\xFF\n"), std::string::npos) << bytes.err;
}

}  // namespace
