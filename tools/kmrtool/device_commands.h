#pragma once

#include <string>

#include "tools/kmrtool/command_line.h"

// kmrtool's commands that talk to a controller: send, receive, position and zero. Each ends
// with 0 on success, 1 with a one-line reason on standard error otherwise.
void AddDeviceCommands(CLI::App& kmrtool, int& status);
// Opens a serial device server's port value and closes it again: whether it answers, and if
// not, why. False with a reason in a build without the network backend.
bool ProbeServer(const std::string& device, std::string* reason);
