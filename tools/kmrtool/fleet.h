#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/port_list.h"
#include "tools/kmrtool/controller_job.h"
#include "tools/kmrtool/fleet_table.h"

// Many controllers at once. The device link keeps one port per process, as the editor has one;
// so each controller is served by a process of its own that runs the job for one controller and
// hands its outcome to the parent as a value, one message on a pipe (its progress and the
// moment its controller took the program come the same way, as they happen). The parent draws
// the progress, forwards Ctrl+C and SIGTERM so that every exchange ends cleanly, ends a
// controller that has no result within its bound, and prints one row per controller in the
// order given. The commands' side is in fleet_command.h.

// How long one controller's job may take: its transfers and exchanges at 9600 baud, a reply
// time-out for every handshake's answer and for the opening of the line, and a margin. A
// controller that has no result by then is stopped.
double ControllerBoundSeconds(const JobExchanges& exchanges, uint32_t replyMilliseconds);

// Serves every port with run and returns one result per port, in their order. Each controller
// has a process of its own where the system allows it, and is stopped (SIGTERM, then SIGKILL
// after a short grace) when it has no result within boundSeconds or a stop signal comes; on a
// terminal, the progress is drawn with job's texts, and cleared at the end when the table goes
// to the same terminal. A port with a reason in refusals is not served: its row fails with it.
std::vector<ControllerResult> ServeControllers(const std::vector<ListedPort>& ports,
                                               const FleetJob& job, const ControllerJob& run,
                                               double boundSeconds,
                                               const std::vector<std::string>& refusals = {});

// Runs the job for every port but the refused and prints the table (or JSON); the status as
// FleetStatus gives it.
int RunFleet(const std::vector<ListedPort>& ports, const FleetJob& job, bool json,
             const ControllerJob& run, const std::vector<std::string>& refusals = {});
