/*
 * Takes a device command that names many controllers from its options to RunFleet. RunFleetCommand
 * gathers the ports, then refuses a device given twice, a folder that is none, clashing file names
 * and a program file that does not load, in that order; each refusal returns a status at once.
 * Programs from a folder are loaded last, and one that fails costs only its own controller: its
 * reason goes to RunFleet at the index of its port. The helpers report through strings, where
 * empty means nothing is wrong.
 */
#include "tools/kmrtool/fleet_command.h"

#include <sys/stat.h>

#include <filesystem>

#include "device/make_line.h"
#include "device/network_port.h"
#include "device/port_diagnosis.h"
#include "files/program_file.h"
#include "files/regular_file.h"
#include "files/settings.h"
#include "model/program.h"
#include "model/variant.h"
#include "tools/kmrtool/command_line.h"
#include "tools/kmrtool/load_program.h"

namespace {

// A ports file is a short text; anything longer is no ports file.
constexpr std::size_t LargestPortsFile = 1 << 20;

}  // namespace

// error is written only on failure and not cleared first, so the caller passes it empty and tests
// it, not the list: an empty list can also mean that no port was given.
std::vector<ListedPort> GatherPorts(const std::vector<std::string>& values,
                                    const std::string& portsFile, std::string& error) {
    std::vector<ListedPort> ports;
    for (const std::string& value : values) {
        ports.push_back({value, "", 0});
    }
    if (portsFile.empty()) {
        return ports;
    }
    std::vector<uint8_t> bytes;
    std::uintmax_t size = 0;
    if (const int result = ReadRegularFile(portsFile, LargestPortsFile, bytes, &size);
        result != 0) {
        error = portsFile + ": " + ReadFailureReason(result);
        return {};
    }
    // A file of exactly 1 << 20 = 1048576 bytes still passes; one byte more is refused before
    // parsing.
    if (size > LargestPortsFile) {
        error = portsFile + ": too large for a ports file";
        return {};
    }
    // The view borrows bytes, which must stay unchanged while it is parsed.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const PortListParse parse = ParsePortList(text);
    if (!parse.ok()) {
        error = portsFile + ": " + parse.error;
        return {};
    }
    ports.insert(ports.end(), parse.ports.begin(), parse.ports.end());
    // The limit counts the --port values and the file's ports together.
    if (ports.size() > MostListedPorts) {
        error = "more than " + std::to_string(MostListedPorts) + " controllers";
        return {};
    }
    return ports;
}

void AddFleetPortOptions(CLI::App* command, FleetPorts& ports, const std::string& portHelp) {
    // Each --port takes one value, so a positional argument after it is not swallowed, and TakeAll
    // keeps every repeat instead of refusing it. CLI11 fills ports while parsing, so the object
    // must live until then.
    command->add_option("--port", ports.values, portHelp + "; more than once for many controllers")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command->add_option("--ports", ports.file,
                        "A file of ports: one port value a line, a name after it if you like, # "
                        "for comments; many controllers at once");
}

namespace {

// The file every controller gets, loaded once before any is served: a file that does not load
// would fail in every row alike.
bool ProgramFileLoads(const FleetJob& job) {
    InitialiseProgram();
    if (job.programFile.empty() || LoadProgramFile(job.programFile) == LoadResult::Loaded) {
        return true;
    }
    // Loaded again through LoadProgramForTool only to get the line that says what went wrong.
    std::string line;
    LoadProgramForTool(job.programFile, line);
    Note(line);
    return false;
}

// With a folder of programs, each controller's own, loaded before any controller is served: a
// controller whose program is missing or does not load is not served, and its row says why.
std::vector<std::string> ProgramsRefused(const std::vector<ListedPort>& ports,
                                         const FleetJob& job) {
    // One entry a port, at the same index; an empty one means the controller may be served.
    std::vector<std::string> refusals(ports.size());
    if (job.programFolder.empty()) {
        return refusals;
    }
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const std::string file = ControllerFile(job.programFolder, ports[i]);
        // The controller's own job tells what the load changed, with its name.
        std::error_code error;
        // With the error code, a path that cannot be examined counts as missing instead of
        // throwing.
        if (!std::filesystem::exists(file, error)) {
            refusals[i] = "no program " + std::filesystem::path(file).filename().string() + " in " +
                          job.programFolder;
        } else if (std::string line, note; !LoadProgramForTool(file, line, &note)) {
            // Passing note keeps LoadProgramForTool from printing the change on standard error;
            // its text is dropped here.
            refusals[i] = line;
        }
    }
    return refusals;
}

}  // namespace

int RunFleetCommand(const FleetPorts& given, const FleetJob& job,
                    const std::vector<ControllerFolder>& folders, bool json,
                    const ControllerJob& run) {
    std::string error;
    const std::vector<ListedPort> ports = GatherPorts(given.values, given.file, error);
    if (!error.empty()) {
        return BadArguments(job.command, error);
    }
    if (const std::string same = FindSameDeviceTwice(ports); !same.empty()) {
        return BadArguments(job.command, same);
    }
    for (const ControllerFolder& f : folders) {
        if (!std::filesystem::is_directory(f.folder)) {
            return BadArguments(job.command, f.option + " " + f.folder + ": for many controllers " +
                                                 f.option +
                                                 " names a folder (one file a controller)");
        }
    }
    // Equal file stems do harm only where each controller has a file of its own, so without such
    // folders they are let through.
    const bool filesPerController = !folders.empty() || !job.programFolder.empty();
    if (const std::string same = FindSameFileStem(ports); filesPerController && !same.empty()) {
        return BadArguments(job.command, same);
    }
    // For compare, status 1 means that the programs differ, so a file that does not load must end
    // with another status.
    if (!ProgramFileLoads(job)) {
        return job.compares ? StatusBadArguments : StatusFailed;
    }
    // ProgramsRefused is an argument, so all its loads are over before RunFleet starts.
    return RunFleet(ports, job, json, run, ProgramsRefused(ports, job));
}

std::string ControllerFile(const std::string& folder, const ListedPort& port) {
    const std::string name = FileStemOf(port) + "." + std::string(Variant.defaultExtension);
    return (std::filesystem::path(folder) / name).string();
}

// stat follows links, so a link and its target give the same key, such as "file 5 120" for both.
// The simulator and network values are no paths and go straight to PortIdentity, as does a path
// that stat cannot find. The space between the two numbers keeps 1 and 23 apart from 12 and 3.
std::string FindSameDeviceTwice(const std::vector<ListedPort>& ports) {
    return FindSamePortTwice(ports, [](const ListedPort& port) {
        struct stat status {};
        if (port.value != SimulatorDevice && !IsNetworkPortValue(port.value) &&
            stat(DevicePath(port.value).c_str(), &status) == 0) {
            return "file " + std::to_string(status.st_dev) + " " + std::to_string(status.st_ino);
        }
        return PortIdentity(port.value);
    });
}
