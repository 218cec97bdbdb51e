#pragma once

#include <functional>
#include <string>
#include <vector>

#include "device/port_list.h"
#include "tools/kmrtool/fleet_table.h"

// Many controllers at once. The device link keeps one port per process, as the editor has one;
// so each controller is served by a process of its own that runs the same code as the command
// for one controller, with its standard output and error kept for the table. The parent draws
// the progress, forwards Ctrl+C and SIGTERM so that every exchange ends cleanly, and prints
// one row per controller in the order given. The commands' side is in fleet_command.h.

// The job for one controller: what kmrtool COMMAND --port VALUE does; returns its exit status.
using ControllerJob = std::function<int(const ListedPort& port)>;

// Runs the job for every port and prints the table (or JSON); 0 when every controller
// succeeded, 1 otherwise.
int RunFleet(const std::vector<ListedPort>& ports, const FleetJob& job, bool json,
             const ControllerJob& run);

// Told by the job in a controller's process; nothing happens outside a fleet run.
void ReportFleetProgress(int percent);
// The controller took the program sent: its exchange ended with the closing handshake.
void ReportFleetWritten();
