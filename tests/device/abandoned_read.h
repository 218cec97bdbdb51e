#pragma once

#include <cstdint>

#include "device/comm.h"
#include "device/link_clock.h"
#include "device/port.h"

// An 'R' given up in the middle of its first block, as a cancelled read leaves the line: the
// rest of the block still waits in the receive queue, and the controller has started over in
// the silence that followed. True when the line was left so.
inline bool AbandonReadInTheMiddleOfABlock(ManualLinkClock& clock) {
    PlainReader reader;
    if (!OpeningHandshake(CommandRead, reader).ok()) {
        return false;
    }
    for (std::size_t i = 0; i < BlockSize / 2; ++i) {
        uint8_t b = 0;
        if (CommReadByte(b) != CommOk) {
            return false;
        }
    }
    clock.AdvanceMilliseconds(2000);
    return PortLine() != nullptr && PortLine()->ByteWaiting();
}
