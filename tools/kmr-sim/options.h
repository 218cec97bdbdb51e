#pragma once

#include <string>
#include <vector>

#include "device/simulated_controller.h"

// kmr-sim's command line, apart from the process: any list of arguments gives options or one
// line that says what is wrong with it.

struct KmrSimOptions {
    SimulatorOptions simulator;
    std::string program;  // the program file the controller holds; empty: an empty program
    Fault fault;
    bool help = false;  // --help: print the usage and stop
};

struct KmrSimParse {
    KmrSimOptions options;
    std::string error;  // empty when the arguments are sound
    bool ok() const { return error.empty(); }
};

// The arguments after the program's name.
KmrSimParse ParseKmrSimOptions(const std::vector<std::string>& arguments);

// The whole usage, for --help.
extern const char KmrSimUsage[];
// The one line that follows an error.
extern const char KmrSimUsageLine[];
