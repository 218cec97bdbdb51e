#include "model/gray.h"

uint16_t GrayEncode(uint16_t binary) {
    return static_cast<uint16_t>(binary ^ (binary >> 1));
}

// Bit k of the binary word is the XOR of bits k to 15 of the Gray word.
uint16_t GrayDecode(uint16_t gray) {
    uint16_t binary = gray;
    for (uint16_t shift = gray >> 1; shift != 0; shift >>= 1) {
        binary ^= shift;
    }
    return binary;
}
