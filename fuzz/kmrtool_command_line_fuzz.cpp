// Any command line of kmrtool (the arguments separated by NUL bytes), run whole against the
// built-in simulated controller in a folder of its own. It exits with 0, 1 or 2; it changes the
// folder only when a receive, an import or a send with a backup is done, and then by one program
// file that loads, or an export, by one file; every refused or failed command leaves the folder
// as it was, except one for many controllers, which leaves the program files of those that
// succeeded.
//
// Arguments that name anything outside the folder (holding '/') are not run: the tool would
// write where it is told.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "files/program_file.h"
#include "model/program.h"
#include "scratch.h"
#include "tools/kmrtool/command_line.h"

int KmrtoolMain(int argc, char** argv);

namespace {

namespace fs = std::filesystem;

constexpr std::size_t MostArguments = 8;

std::string Folder;

// The working folder, with one program file, a FIFO and a folder to name, and the settings of this
// process. A command that opened the FIFO would wait for ever, and the fuzzer reports that as a
// finding.
void MakeFolder() {
    Folder = MakeScratchFolder("kmrtool-fuzz");
    fs::create_directory(Folder + "/settings");
    setenv("KMR_CONFIG_DIR", (Folder + "/settings").c_str(), 1);
    InitialiseProgram();
    Program.TrackTable[5] = 0x0003;
    SaveProgramFile(Folder + "/P.KMZ");
    std::ofstream(Folder + "/T.csv") << "track,first,last\n1,1,2\n";
    mkfifo((Folder + "/FIFO").c_str(), 0600);
    fs::create_directory(Folder + "/D");
    // What the tool prints is no part of the properties.
    std::freopen("/dev/null", "w", stdout);
}

using FolderState = std::map<std::string, std::string>;

FolderState ReadFolder() {
    FolderState state;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Folder)) {
        if (!entry.is_regular_file()) {
            state[entry.path().string()] = "(not a regular file)";
            continue;
        }
        std::ifstream file(entry.path(), std::ios::binary);
        state[entry.path().string()] = {std::istreambuf_iterator<char>(file),
                                        std::istreambuf_iterator<char>()};
    }
    return state;
}

// In the folder, and with the tool's messages (they would fill the log) going nowhere; the
// fuzzer's own paths are relative to where it was started.
int RunQuietly(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::fflush(stderr);
    const int savedError = dup(STDERR_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDERR_FILENO);
    close(nowhere);
    const int startFolder = open(".", O_RDONLY | O_DIRECTORY);
    fs::current_path(Folder);
    const int status = KmrtoolMain(static_cast<int>(arguments.size()), argv.data());
    FUZZ_CHECK(fchdir(startFolder) == 0);
    close(startFolder);
    std::fflush(stderr);
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    return status;
}

enum class Written { Program, Table };

// What a command writes when it is done.
std::optional<Written> WrittenBy(std::string_view command) {
    if (command == "receive" || command == "import" || command == "send") {
        return Written::Program;
    }
    return command == "export" ? std::optional(Written::Table) : std::nullopt;
}

// The files a command added or changed; every file that was there still is.
std::vector<std::string> ChangedFiles(const FolderState& before, const FolderState& after) {
    for (const auto& [name, bytes] : before) {
        FUZZ_CHECK(after.count(name) == 1);
    }
    std::vector<std::string> changed;
    for (const auto& [name, bytes] : after) {
        const auto old = before.find(name);
        if (old == before.end() || old->second != bytes) {
            changed.push_back(name);
        }
    }
    return changed;
}

void CheckPrograms(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        InitialiseProgram();
        FUZZ_CHECK(LoadProgramFile(file) == LoadResult::Loaded);
    }
}

// The one file a command added or changed, and that a program file holds a program.
void CheckWritten(const FolderState& before, const FolderState& after, Written written) {
    const std::vector<std::string> changed = ChangedFiles(before, after);
    FUZZ_CHECK(changed.size() == 1);
    if (written == Written::Program) {
        CheckPrograms(changed);
    }
}

// Many controllers (--port more than once): each that succeeded wrote its own file whatever the
// others did, so a run that failed may have changed the folder too, but only by program files.
bool IsFleet(const std::vector<std::string>& arguments) {
    return std::count_if(arguments.begin(), arguments.end(), [](const std::string& a) {
               return a == "--port" || a.starts_with("--port=");
           }) > 1;
}

void CheckFleetWritten(const FolderState& before, const FolderState& after) {
    CheckPrograms(ChangedFiles(before, after));
}

// The next run starts from the same folder.
void PutBack(const FolderState& before, const FolderState& after) {
    for (const auto& [name, bytes] : after) {
        if (before.count(name) == 0) {
            fs::remove(name);
        } else if (bytes != before.at(name)) {
            std::ofstream(name, std::ios::binary | std::ios::trunc) << before.at(name);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (Folder.empty()) {
        MakeFolder();
    }
    std::vector<std::string> arguments = NulSeparatedArguments(data, size);
    arguments.insert(arguments.begin(), "kmrtool");
    if (arguments.size() > MostArguments + 1) {
        return 0;
    }
    for (const std::string& argument : arguments) {
        if (argument.find('/') != std::string::npos) {
            return 0;
        }
    }
    const FolderState before = ReadFolder();
    const int status = RunQuietly(arguments);
    FUZZ_CHECK(status >= StatusDone && status <= StatusUnreachable);
    const FolderState after = ReadFolder();
    // Without a command there is no arguments[1].
    const std::string_view command =
        arguments.size() > 1 ? std::string_view(arguments[1]) : std::string_view();
    if (WrittenBy(command) == Written::Program && IsFleet(arguments) && after != before) {
        CheckFleetWritten(before, after);
        PutBack(before, after);
        return 0;
    }
    if (const std::optional<Written> written = WrittenBy(command);
        status == 0 && written && after != before) {
        CheckWritten(before, after, *written);
        PutBack(before, after);
        return 0;
    }
    FUZZ_CHECK(after == before);
    return 0;
}
