#pragma once

#include <string_view>

// kmrtool's commands that talk to a controller: send, receive, position and zero.
bool IsDeviceCommand(std::string_view command);
// Runs one of them; 0 on success, 1 with a one-line reason on standard error otherwise.
int RunDeviceCommand(int argc, char** argv);
