#pragma once

#include <functional>
#include <string>
#include <vector>

#include "device/exchanges.h"
#include "device/port_list.h"

// One controller's job, as a device command runs it for one port: what it is given to tell
// while it runs, and how it ended, as a value. The command for one controller prints that value;
// in a fleet, the controller's process hands it to the parent, which makes its row of it.

// What the job tells while it runs; a function left empty tells nobody.
struct JobReport {
    ProgressFunction progress;
    std::function<void()> written;  // the controller took the program sent
    // The step that begins, for a job of several ("backup", "write", "verify"): the progress
    // that follows is that step's.
    std::function<void(const std::string& step)> step;
};

struct JobOutcome {
    int status = 0;                  // as kmrtool's exit status for one controller
    std::string reason;              // the one line of a failed job; may be empty
    std::vector<std::string> notes;  // what it tells besides, in order, whether it failed or not
    std::string output;              // for standard output: a position, compare's JSON
    bool written = false;            // the controller took the program sent
    std::string summary;  // on a terminal, the line after the progress ("written and verified")
};

using ControllerJob = std::function<JobOutcome(const ListedPort& port, const JobReport& report)>;
