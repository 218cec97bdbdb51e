#pragma once

#include <string>
#include <string_view>

// kmrtool's commands that talk to a controller: send, receive, position and zero.
bool IsDeviceCommand(std::string_view command);
// Runs one of them; 0 on success, 1 with a one-line reason on standard error otherwise.
int RunDeviceCommand(int argc, char** argv);
// Opens a serial device server's port value and closes it again: whether it answers, and if
// not, why. False with a reason in a build without the network backend.
bool ProbeServer(const std::string& device, std::string* reason);
