#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "device/port_list.h"
#include "tools/kmrtool/fleet.h"
#include "tools/kmrtool/fleet_table.h"

// The device commands' side of many controllers at once: the port options, the ports they give,
// and the checks made before any controller is served.

// The ports of a device command as given: --port, more than once for many controllers, and
// --ports FILE.
struct FleetPorts {
    std::vector<std::string> values;
    std::string file;
    // One --port is one controller, served as the command always has.
    bool IsFleet() const { return values.size() > 1 || !file.empty(); }
};
void AddFleetPortOptions(CLI::App* command, FleetPorts& ports, const std::string& portHelp);

// A folder where each controller gets a file of its own (receive -o, send --backup): the
// option that names it, and the folder.
struct ControllerFolder {
    std::string option;
    std::string folder;
};

// The command for many controllers: refuses, before anything is sent and with status 2, the same
// port twice, a folder that is none, two controllers' files with the same name, and a ports file
// that is not sound; a program file that does not load fails here once. With the job's folder of
// programs, each controller's is loaded first, and one that is missing or does not load is a
// failed row: that controller is not served. Then RunFleet.
int RunFleetCommand(const FleetPorts& given, const FleetJob& job,
                    const std::vector<ControllerFolder>& folders, bool json,
                    const ControllerJob& run);

// The ports of --port (in their order) and of a ports file after them; error says what is wrong
// ("FILE: line 3: ...") when the file cannot be read or is not sound.
std::vector<ListedPort> GatherPorts(const std::vector<std::string>& values,
                                    const std::string& portsFile, std::string& error);
// The same port twice, by its identity: the device itself where a path names one that exists
// (a link and its target are one port), else PortIdentity.
std::string FindSameDeviceTwice(const std::vector<ListedPort>& ports);

// The file of a controller's program in folder: its name's or port's safe form, with the
// extension of this variant's program files.
std::string ControllerFile(const std::string& folder, const ListedPort& port);
