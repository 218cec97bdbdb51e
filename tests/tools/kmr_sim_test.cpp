/*
 * Checks kmr-sim from the outside as a command and from the inside as a parser. Refusals and the
 * help text are tested by running the built tool and comparing its status and both output streams,
 * while accepted values are read straight from the result of ParseKmrSimOptions. The last test
 * starts a live simulator, floods its terminal with requests and expects a signal to end it. The
 * tests share no state, so they can run in any order.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/kmr_sim_process.h"
#include "tests/support/tool_run.h"
#include "tools/kmr-sim/options.h"

namespace {

using namespace std::chrono_literals;

ToolRun KmrSim(const std::string& arguments) {
    return RunTool(KMR_SIM_PATH, arguments);
}

// Every bad command line ends with status 2, one line that names the option and its limits, and
// the one usage line; nothing is served.
TEST(KmrSimCommandLine, BadArgumentsAreRefusedWithOneLine) {
    // The message leaves out the "kmr-sim: " prefix and may stop early: those ending in "from 0 to
    // " leave the upper limit unchecked.
    struct Case {
        const char* arguments;
        const char* message;
    };
    // Several numbers would look valid if they were narrowed before the range check: 4294967297
    // becomes 1 in 32 bits, 256 becomes 0 in a byte, and 4294968 ms times 1000 wraps to 704
    // microseconds. They must be refused as typed, not as wrapped.
    const Case cases[] = {
        {"--delay 9999999999999999",
         "--delay 9999999999999999: MS must be a whole number from 0 to 60000"},
        {"--delay 4294968", "--delay 4294968: MS must be a whole number from 0 to 60000"},
        {"--delay 99999999999999999999999",
         "--delay 99999999999999999999999: MS must be a whole number from 0 to 60000"},
        {"--delay -1", "--delay -1: MS must be a whole number from 0 to 60000"},
        {"--delay 12ms", "--delay 12ms: MS must be a whole number from 0 to 60000"},
        {"--delay ''", "--delay : MS must be a whole number from 0 to 60000"},
        {"--speed 1e3", "--speed 1e3: N must be a whole number from -1000000 to 1000000"},
        {"--speed 1000001", "--speed 1000001: N must be a whole number from -1000000 to 1000000"},
        {"--speed", "--speed needs a value"},
        {"--fault wrong-byte:P:1:256",
         "--fault wrong-byte:P:1:256: VALUE must be a whole number from 0 to 255"},
        {"--fault delay:P:1:4294967297",
         "--fault delay:P:1:4294967297: VALUE must be a whole number from 1 to 60000"},
        {"--fault delay:P:1", "--fault delay:P:1: delay needs VALUE, the delay in milliseconds"},
        {"--fault no-answer:P:1:5", "--fault no-answer:P:1:5: no-answer takes no VALUE"},
        {"--fault wrong-byte:P:1:5:6",
         "--fault wrong-byte:P:1:5:6: KIND:COMMAND:N[:VALUE] has 3 or 4 fields"},
        {"--fault no-answer:P", "--fault no-answer:P: KIND:COMMAND:N[:VALUE] has 3 or 4 fields"},
        {"--fault silence:P:1",
         "--fault silence:P:1: KIND must be no-answer, wrong-byte, fewer-blocks, bad-check, "
         "delay or flip-bit"},
        {"--fault no-answer:X:1", "--fault no-answer:X:1: COMMAND must be W, R, P, N or -"},
        {"--fault no-answer:PP:1", "--fault no-answer:PP:1: COMMAND must be W, R, P, N or -"},
        {"--fault no-answer:P:4294967296",
         "--fault no-answer:P:4294967296: N must be a whole number from 0 to "},
        {"--fault no-answer:P:-1", "--fault no-answer:P:-1: N must be a whole number from 0 to "},
        {"--fault fewer-blocks:R:4096",
         "--fault fewer-blocks:R:4096: N must be a whole number from 0 to "},
        {"--fault bad-check:P:1", "--fault bad-check:P:1: bad-check happens only in R"},
        {"--fault flip-bit:R:100", "--fault flip-bit:R:100: flip-bit happens only in W"},
        {"--fault flip-bit:W:8352", "--fault flip-bit:W:8352: N must be a whole number from 0 to "},
        {"--fault flip-bit:W:100:8",
         "--fault flip-bit:W:100:8: VALUE must be a whole number from 0 to 7"},
        {"--delay 5 --delay 6", "--delay is given twice"},
        {"--program ''", "--program : FILE must not be empty"},
        {"--frobnicate", "unknown argument --frobnicate"},
        {"extra", "unknown argument extra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = KmrSim(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        const std::string first = "kmr-sim: " + std::string(c.message);
        // rfind with position 0 can match only at the very start, so this is a prefix test and
        // lets shortened messages pass.
        EXPECT_EQ(run.err.rfind(first, 0), 0u) << run.err;
        // Whatever follows the first newline must be exactly the usage line, so a second message
        // line fails here. Without a newline, npos + 1 is 0 and the whole text is compared.
        EXPECT_EQ(run.err.substr(run.err.find('\n') + 1), KmrSimUsageLine);
    }
}

TEST(KmrSimCommandLine, HelpPrintsTheUsage) {
    const ToolRun run = KmrSim("--help");
    EXPECT_EQ(run.status, 0);
    // Help that was asked for goes to standard output, unlike the usage line after a bad argument,
    // which goes to standard error.
    EXPECT_EQ(run.out, KmrSimUsage);
    EXPECT_EQ(run.err, "");
}

TEST(KmrSimCommandLine, SoundArgumentsGiveTheirValues) {
    // A value may start with a minus sign and be hexadecimal: -0x10 belongs to --speed and gives
    // -16.
    const KmrSimParse parse =
        ParseKmrSimOptions({"--speed", "-0x10", "--delay", "60000", "--line-timing", "--fault",
                            "wrong-byte:P:4:0x07", "--program", "A.KMZ"});
    ASSERT_TRUE(parse.ok()) << parse.error;
    EXPECT_EQ(parse.options.simulator.positionsPerSecond, -16.0);
    // --delay is typed in milliseconds but kept in microseconds: 60000 * 1000 = 60,000,000, at the
    // upper limit of the option.
    EXPECT_EQ(parse.options.simulator.processingMicroseconds, 60'000'000u);
    EXPECT_TRUE(parse.options.simulator.lineTiming);
    EXPECT_EQ(parse.options.fault.kind, FaultKind::WrongByte);
    EXPECT_EQ(parse.options.fault.command, 'P');
    EXPECT_EQ(parse.options.fault.step, 4);
    EXPECT_EQ(parse.options.fault.wrongByte, 0x07);
    EXPECT_EQ(parse.options.program, "A.KMZ");

    const KmrSimParse delay = ParseKmrSimOptions({"--fault", "delay:-:0:60000"});
    ASSERT_TRUE(delay.ok()) << delay.error;
    // The command "-" is stored as 0, not as the character.
    EXPECT_EQ(delay.options.fault.command, 0);
    EXPECT_EQ(delay.options.fault.step, 0);
    // Unlike --delay, the delay of a fault stays in milliseconds.
    EXPECT_EQ(delay.options.fault.delayMilliseconds, 60'000u);

    const KmrSimParse flip = ParseKmrSimOptions({"--fault", "flip-bit:W:0x60:7"});
    ASSERT_TRUE(flip.ok()) << flip.error;
    EXPECT_EQ(flip.options.fault.kind, FaultKind::FlipBit);
    EXPECT_EQ(flip.options.fault.command, 'W');
    EXPECT_EQ(flip.options.fault.step, 0x60);
    EXPECT_EQ(flip.options.fault.bit, 7);
    const KmrSimParse lowest = ParseKmrSimOptions({"--fault", "flip-bit:-:4191"});
    ASSERT_TRUE(lowest.ok()) << lowest.error;
    EXPECT_EQ(lowest.options.fault.step, 4191);
    // VALUE was left out, which flip-bit allows, and the bit is then 0.
    EXPECT_EQ(lowest.options.fault.bit, 0);
}

// A client that writes and never reads: kmr-sim's answers fill the terminal, and yet SIGINT and
// SIGTERM end it at once.
TEST(KmrSimProcess, StopSignalsEndItWhileTheClientDoesNotRead) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        KmrSimProcess sim({"--speed", "0"});
        ASSERT_FALSE(sim.path.empty());
        // O_NONBLOCK makes write return -1 when the terminal is full, where a blocking write could
        // hang the test. O_NOCTTY keeps the terminal from becoming the test's controlling one.
        const int client = open(sim.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(client, 0);
        termios raw{};
        ASSERT_EQ(tcgetattr(client, &raw), 0);
        // Raw mode turns off echo, line editing and character translation, so the request bytes
        // pass unchanged and answers are not echoed back.
        cfmakeraw(&raw);
        ASSERT_EQ(tcsetattr(client, TCSANOW, &raw), 0);
        const std::string requests(4096, '\x02');  // STX, each answered with ACK
        std::size_t written = 0;
        // However slowly kmr-sim takes them on a busy machine (under the sanitizers: a quarter
        // of its usual rate).
        const auto until = std::chrono::steady_clock::now() + 10s;
        // A write may take only part of the block, so the bytes accepted are counted. With full
        // writes, 32 blocks make exactly 131072, which still satisfies <=, and a 33rd ends the
        // loop.
        while (written <= 128 * 1024 && std::chrono::steady_clock::now() < until) {
            const ssize_t n = write(client, requests.data(), requests.size());
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            } else {
                // A full terminal lands here; the pause gives kmr-sim time to take bytes, and the
                // deadline bounds the retries.
                std::this_thread::sleep_for(1ms);
            }
        }
        // Half of the loop's goal is enough, so a slow machine that reaches the deadline can still
        // pass.
        EXPECT_GT(written, 64u * 1024);  // far more answers than the terminal holds
        // The client is still open with its answers unread at this point; closing it first would
        // remove the condition under test.
        EXPECT_EQ(sim.StopWithin(signal, 2s), 0);
        close(client);
    }
}

}  // namespace
