#pragma once

#include <cstdint>

// The controller's positions and code tracks use the reflected binary (Gray) code.
uint16_t GrayEncode(uint16_t binary);
uint16_t GrayDecode(uint16_t gray);
