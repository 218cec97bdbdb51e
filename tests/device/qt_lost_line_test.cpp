#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "device/exchanges.h"
#include "device/make_line.h"
#include "device/port.h"
#include "tests/support/kmr_sim_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Generous against a loaded machine; a wait that spins takes the whole wall time.
constexpr double CpuShareLimit = 0.25;

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The wall time and the process's processor time of a piece of work.
struct Cost {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};
template <typename Work>
Cost Measure(Work work) {
    const Clock::time_point start = Clock::now();
    const double cpuStart = ProcessSeconds();
    work();
    return {std::chrono::duration<double>(Clock::now() - start).count(),
            ProcessSeconds() - cpuStart};
}

// The port opened on a symbolic link that the test points at the pseudo-terminal of kmr-sim:
// a restarted simulator gets a new terminal, the link keeps the device path, as a re-plugged
// adapter does.
class LostLineTest : public testing::Test {
  protected:
    void SetUp() override {
        ReplyTimeout = 200;
        link = fs::temp_directory_path() / ("kmr-lost-line-" + std::to_string(getpid()));
        fs::remove(link);
        SetSerialLineFactory(MakeLine);
    }
    void TearDown() override {
        ClosePort();
        SetSerialLineFactory(nullptr);
        ReplyTimeout = 200;
        fs::remove(link);
    }

    // A new kmr-sim, the link pointed at its terminal.
    void StartSimulator(const std::vector<std::string>& arguments) {
        sim = std::make_unique<KmrSimProcess>(arguments);
        ASSERT_FALSE(sim->path.empty());
        fs::remove(link);
        fs::create_symlink(sim->path, link);
    }

    fs::path link;
    std::unique_ptr<KmrSimProcess> sim;
};

TEST_F(LostLineTest, KilledControllerEndsTheExchangeAtOnceAndTheSamePathWorksAgain) {
    StartSimulator({"--speed", "0", "--fault", "no-answer:-:0"});
    ASSERT_EQ(OpenPortDevice(link.string()), 0) << LastPortFailure().reason;

    // Killed while the exchange waits for the first ACK.
    std::thread killer([this] {
        std::this_thread::sleep_for(milliseconds(300));
        sim->StopWithin(SIGKILL, milliseconds(2000));
    });
    PlainReader reader;
    PositionReply reply;
    const Cost lost = Measure([&] { reply = QueryPositionExchange(reader); });
    killer.join();
    EXPECT_EQ(reply.result.phase, ExchangePhase::Opening);
    EXPECT_EQ(reply.result.link.result, StepResult::LineLost);
    EXPECT_LT(lost.wallSeconds, 0.3 + 1.5);  // the reply time-out is 3.641 s
    EXPECT_LT(lost.cpuSeconds, CpuShareLimit * lost.wallSeconds);
    EXPECT_EQ(LastLineLoss().device, link.string());
    EXPECT_EQ(LastLineLoss().reason, "the device hung up");
    EXPECT_EQ(PortLine(), nullptr);

    // Still away: the next exchange tries the device, fails at once and the line stays lost.
    fs::remove(link);
    const Cost away = Measure([&] { reply = QueryPositionExchange(reader); });
    EXPECT_EQ(reply.result.link.result, StepResult::LineLost);
    EXPECT_EQ(LastLineLoss().reason, std::strerror(ENOENT));
    EXPECT_LT(away.wallSeconds, 1.0);

    // Back on the same path: the next exchange opens it again by itself.
    StartSimulator({"--speed", "0"});
    reply = QueryPositionExchange(reader);
    EXPECT_TRUE(reply.result.ok()) << DescribeExchangeFailure(reply.result);
    EXPECT_TRUE(reply.etxReply.ok());
    EXPECT_NE(PortLine(), nullptr);
}

// A hang-up between exchanges is noticed when the next one begins, which then runs on the
// controller that came back instead of failing once.
TEST_F(LostLineTest, HangUpBetweenExchangesIsMendedByTheNextOne) {
    StartSimulator({"--speed", "0"});
    ASSERT_EQ(OpenPortDevice(link.string()), 0) << LastPortFailure().reason;
    PlainReader reader;
    ASSERT_TRUE(QueryPositionExchange(reader).result.ok());

    sim->StopWithin(SIGKILL, milliseconds(2000));
    StartSimulator({"--speed", "0"});
    const PositionReply reply = QueryPositionExchange(reader);
    EXPECT_TRUE(reply.result.ok()) << DescribeExchangeFailure(reply.result);
}

// A silent controller is waited for in the system, not by asking the port over and over.
TEST_F(LostLineTest, WaitOnASilentLineDoesNotSpin) {
    ReplyTimeout = 50;  // 910 ms
    StartSimulator({"--speed", "0", "--fault", "no-answer:-:0"});
    ASSERT_EQ(OpenPortDevice(link.string()), 0) << LastPortFailure().reason;
    PlainReader reader;
    PositionReply reply;
    const Cost silent = Measure([&] { reply = QueryPositionExchange(reader); });
    EXPECT_EQ(reply.result.link.result, StepResult::TimedOut);
    EXPECT_GE(silent.wallSeconds, 0.9);
    EXPECT_LT(silent.cpuSeconds, CpuShareLimit * silent.wallSeconds);
}

}  // namespace
