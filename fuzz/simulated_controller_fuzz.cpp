// Any bytes from a client of the simulated controller, with pauses, faults and the line timing.
// The controller never breaks; the program it holds changes only by a whole write or zero point
// exchange and then to exactly what that exchange carried; and the time it names for its next
// answer is when the answer comes.
//
// Input: four bytes of set-up (options, fault command, fault step, fault value), then chunks of
// [pause in 10 ms][length][that many client bytes].

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "check.h"
#include "device/comm.h"
#include "device/link_clock.h"
#include "device/simulated_controller.h"

namespace {

constexpr std::size_t ZeroPointOffset = 14;

struct SetUp {
    SimulatorOptions options;
    Fault fault;
    bool waitForAnswers = false;  // take answers with WaitForByte, else only those already due
};

// Set-up byte 0: bit 0 line timing, bit 1 the 16-track layout, bit 2 waiting reads, bits 3 to 5
// the fault kind.
SetUp ReadSetUp(std::span<const uint8_t> head) {
    constexpr FaultKind kinds[] = {
        FaultKind::None,         FaultKind::NoAnswer, FaultKind::WrongByte, FaultKind::FewerBlocks,
        FaultKind::BadCheckByte, FaultKind::Delay,    FaultKind::FlipBit};
    constexpr uint8_t commands[] = {0, CommandWrite, CommandRead, CommandPosition,
                                    CommandZeroPoint};
    SetUp s;
    s.options.lineTiming = (head[0] & 1) != 0;
    s.options.layout = (head[0] & 2) != 0 ? SixteenTrackLayout : EightTrackLayout;
    s.waitForAnswers = (head[0] & 4) != 0;
    s.fault.kind = kinds[((head[0] >> 3) & 7) % std::size(kinds)];
    s.fault.command = commands[head[1] % std::size(commands)];
    s.fault.exchange = head[1] / 64;
    s.fault.step = head[2];
    s.fault.blocks = head[2];
    s.fault.wrongByte = head[3];
    s.fault.delayMilliseconds = head[3] * 20u;
    s.fault.bit = head[3] & 7;
    return s;
}

bool EndsWith(const std::vector<uint8_t>& sent, std::span<const uint8_t> tail) {
    return sent.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(),
                      sent.end() - static_cast<std::ptrdiff_t>(tail.size()));
}

// The client's last bytes are a zero point exchange, and the program took its two bytes: the
// zero point reduced modulo the program's position count, so that the program still reads back.
bool TookZeroPoint(const std::vector<uint8_t>& sent, const TransferImageBytes& before,
                   const TransferImageBytes& after) {
    if (sent.size() < 5) {
        return false;
    }
    const uint8_t high = sent[sent.size() - 3];
    const uint8_t low = sent[sent.size() - 2];
    const uint8_t exchange[] = {STX, CommandZeroPoint, high, low, ETX};
    const auto positions = static_cast<uint16_t>(before[10] * 256 + before[11]);
    auto zeroPoint = static_cast<uint16_t>(high * 256 + low);
    if (positions >= 1 && positions <= MaxPositions) {
        zeroPoint = static_cast<uint16_t>(zeroPoint % positions);
    }
    TransferImageBytes expected = before;
    expected[ZeroPointOffset] = static_cast<uint8_t>(zeroPoint >> 8);
    expected[ZeroPointOffset + 1] = static_cast<uint8_t>(zeroPoint & 0xFF);
    return EndsWith(sent, exchange) && after == expected;
}

// The program as the blocks of the last write gave it: a flip-bit fault that applied to it is
// undone.
TransferImageBytes WrittenImage(const SimulatedController& controller, const Fault& fault,
                                const ImageLayout& layout) {
    TransferImageBytes image = controller.Image();
    const bool applies = fault.kind == FaultKind::FlipBit &&
                         (fault.command == 0 || fault.command == CommandWrite) &&
                         (fault.exchange == 0 || fault.exchange == controller.ExchangesStarted());
    const auto at = static_cast<std::size_t>(fault.step);
    if (applies && at < layout.size) {
        image[at] = static_cast<uint8_t>(image[at] ^ (1u << fault.bit));
    }
    return image;
}

// The client's last bytes are a whole write exchange (each block with its right check byte),
// and the program is the blocks' data.
bool TookWrite(const std::vector<uint8_t>& sent, const ImageLayout& layout,
               const TransferImageBytes& after) {
    const std::size_t blocks = layout.blocks();
    const std::size_t length = 2 + blocks * (BlockSize + 1) + 1;
    if (sent.size() < length || sent.back() != ETX) {
        return false;
    }
    const uint8_t* exchange = sent.data() + sent.size() - length;
    if (exchange[0] != STX || exchange[1] != CommandWrite) {
        return false;
    }
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::span<const uint8_t> data(exchange + 2 + b * (BlockSize + 1), BlockSize);
        if (data.data()[BlockSize] != BlockCheck(data) ||
            !std::equal(data.begin(), data.end(), after.begin() + b * BlockSize)) {
            return false;
        }
    }
    return true;
}

void TakeAnswers(SimulatedController& controller, bool wait) {
    if (wait) {
        while (controller.WaitForByte(5)) {
        }
        return;
    }
    while (controller.ReadByte()) {
    }
}

// What kmr-sim waits for between two looks at the line.
void CheckNextAnswerTime(SimulatedController& controller, ManualLinkClock& clock) {
    const int milliseconds = controller.MillisecondsUntilNextReply();
    FUZZ_CHECK(milliseconds >= -1);
    if (milliseconds < 0) {
        return;
    }
    FUZZ_CHECK(controller.ByteWaiting() == (milliseconds == 0));
    clock.AdvanceMilliseconds(static_cast<uint64_t>(milliseconds));
    FUZZ_CHECK(controller.ByteWaiting());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    ManualLinkClock clock;
    const ScopedLinkClock useClock(clock);
    const SetUp setUp = ReadSetUp({data, 4});
    SimulatedController controller(setUp.options);
    controller.SetFault(setUp.fault);
    controller.KeepLog(false);
    std::string reason;
    FUZZ_CHECK(controller.Open(&reason));

    std::vector<uint8_t> sent;
    TransferImageBytes held = controller.Image();
    std::size_t at = 4;
    while (at + 2 <= size) {
        clock.AdvanceMilliseconds(data[at] * 10u);
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        at += 2;
        for (std::size_t i = 0; i < length; ++i) {
            const int completed = controller.CompletedExchanges();
            controller.WriteByte(data[at]);
            sent.push_back(data[at++]);
            if (controller.Image() != held) {
                FUZZ_CHECK(controller.CompletedExchanges() == completed + 1);
                FUZZ_CHECK(TookZeroPoint(sent, held, controller.Image()) ||
                           TookWrite(sent, setUp.options.layout,
                                     WrittenImage(controller, setUp.fault, setUp.options.layout)));
                held = controller.Image();
            }
            TakeAnswers(controller, setUp.waitForAnswers);
        }
        CheckNextAnswerTime(controller, clock);
        TakeAnswers(controller, false);
    }
    return 0;
}
