// Any command line of kmr-sim (the arguments separated by NUL bytes). A refused one gives the
// start-up's options untouched and one line that says why (the usage line follows it); an
// accepted one keeps every number within the range the usage gives, and a controller made from
// it answers no sooner than the delay it was given.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "device/comm.h"
#include "device/link_clock.h"
#include "device/simulated_controller.h"
#include "scratch.h"
#include "tools/kmr-sim/options.h"

namespace {

constexpr double FastestSpeed = 1'000'000;
constexpr uint32_t LongestDelayMilliseconds = 60'000;

bool SameFault(const Fault& a, const Fault& b) {
    return a.kind == b.kind && a.command == b.command && a.step == b.step &&
           a.wrongByte == b.wrongByte && a.blocks == b.blocks &&
           a.delayMilliseconds == b.delayMilliseconds && a.exchange == b.exchange && a.bit == b.bit;
}

bool SameOptions(const KmrSimOptions& a, const KmrSimOptions& b) {
    return a.simulator.lineTiming == b.simulator.lineTiming &&
           a.simulator.positionsPerSecond == b.simulator.positionsPerSecond &&
           a.simulator.processingMicroseconds == b.simulator.processingMicroseconds &&
           a.simulator.layout.size == b.simulator.layout.size && a.program == b.program &&
           SameFault(a.fault, b.fault) && a.help == b.help;
}

// The milliseconds of an accepted "--delay MS" written in plain decimal digits; -1 for any other.
long long PlainDelay(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        const std::string& value = arguments[i + 1];
        const bool plain = !value.empty() && value.size() <= 12 &&
                           value.find_first_not_of("0123456789") == std::string::npos;
        if (arguments[i] == "--delay" && plain) {
            return std::stoll(value);
        }
    }
    return -1;
}

// The first answer, the ACK of STX, comes after the delay asked for (and a delay fault on it),
// never sooner, however large the numbers.
void CheckFirstAnswer(const KmrSimOptions& options, long long delay) {
    ManualLinkClock clock;
    const ScopedLinkClock useClock(clock);
    SimulatedController controller(options.simulator);
    controller.SetFault(options.fault);
    controller.KeepLog(false);
    std::string reason;
    FUZZ_CHECK(controller.Open(&reason));
    controller.WriteByte(STX);
    const int milliseconds = controller.MillisecondsUntilNextReply();
    if (milliseconds < 0) {
        FUZZ_CHECK(options.fault.kind == FaultKind::NoAnswer);
        return;
    }
    FUZZ_CHECK(static_cast<uint64_t>(milliseconds) * 1000 >=
               options.simulator.processingMicroseconds);
    FUZZ_CHECK(milliseconds >= delay);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<std::string> arguments = NulSeparatedArguments(data, size);
    const KmrSimParse parse = ParseKmrSimOptions(arguments);
    if (!parse.ok()) {
        FUZZ_CHECK(SameOptions(parse.options, KmrSimOptions{}));
        // The reason may quote an argument, and only a line break of its own would show.
        const bool argumentsBreak =
            std::string_view(reinterpret_cast<const char*>(data), size).find_first_of("\r\n") !=
            std::string_view::npos;
        FUZZ_CHECK(argumentsBreak || parse.error.find_first_of("\r\n") == std::string::npos);
        return 0;
    }
    const KmrSimOptions& options = parse.options;
    FUZZ_CHECK(options.simulator.positionsPerSecond >= -FastestSpeed &&
               options.simulator.positionsPerSecond <= FastestSpeed);
    FUZZ_CHECK(options.simulator.processingMicroseconds <= LongestDelayMilliseconds * 1000);
    FUZZ_CHECK(options.fault.delayMilliseconds <= LongestDelayMilliseconds);
    FUZZ_CHECK(options.fault.step >= 0 && options.fault.blocks >= 0);
    CheckFirstAnswer(options, PlainDelay(arguments));
    return 0;
}
