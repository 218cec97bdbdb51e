#pragma once

#include <cstdint>

// 1 while a device dialog talks to the controller: the position monitor then starts no
// exchange of its own, so that no two exchanges interleave on the line.
inline uint8_t DeviceBusy = 0;
