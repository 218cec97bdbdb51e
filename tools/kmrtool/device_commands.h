#pragma once

#include <string>
#include <vector>

#include "device/exchanges.h"
#include "device/link.h"
#include "model/program.h"
#include "tools/kmrtool/command_line.h"
#include "tools/kmrtool/controller_job.h"

// kmrtool's commands that talk to a controller: send (with --backup and --verify), receive,
// position and zero. Each ends with 0 on success, 1 with a one-line reason on standard error
// otherwise (2 for arguments only the job can refuse).
void AddDeviceCommands(CLI::App& kmrtool, int& status);
// Opens a serial device server's port value and closes it again: whether it answers, and if
// not, why. False with a reason in a build without the network backend.
bool ProbeServer(const std::string& device, std::string* reason);

// What a send does around the write: before it, the controller's program is saved to backup
// (empty: no backup), and when that fails nothing is written; after it, with verify, the
// program is read back and compared with the one sent.
struct SendSafety {
    std::string backup;
    bool verify = false;
};
// Sends program (from the file fileName) to the controller on the open link, with the backup
// and the verify that safety asks for: the outcome says which step failed and why, what the
// reads changed to keep the program's limits, and whether the controller took the program.
// Prints nothing; changes Program.
JobOutcome SendToController(Link& link, const ProgramRecord& program, const std::string& fileName,
                            const SendSafety& safety, const JobReport& report = {});
