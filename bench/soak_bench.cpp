// A long run of the position monitor's idle poll against the simulated controller, through the
// editor's own main loop, with the 9600 baud line timing in the link's virtual time: an hour of
// polls takes seconds. Whatever a poll leaves behind shows over that many polls, so the run
// fails when resident memory grows by 1 MB or more, or when the count of open descriptors
// changes. Run offscreen: QT_QPA_PLATFORM is set to "offscreen" when unset. With --quick the
// run is a minute of polls.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QThreadPool>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/editor_with_simulator.h"
#include "device/link_clock.h"
#include "platform/window.h"
#include "resources/ids.h"
#include "ui/shell.h"
#include "ui/windows.h"

namespace {

constexpr uint64_t WarmUpSeconds = 60;
constexpr double GrowthLimitBytes = 1024.0 * 1024.0;

// Virtual time that moves as the line's waits sleep, and ends the main loop at a set time.
class SoakClock : public LinkClock {
  public:
    explicit SoakClock(uint64_t start) : now(start) {}
    uint64_t Microseconds() override { return now; }
    void SleepUntil(uint64_t microseconds) override {
        if (microseconds > now) {
            now = microseconds;
        }
        if (now >= end && !quitPosted) {
            quitPosted = true;
            PostQuitMessage(0);
        }
    }
    // Runs the editor until the clock has moved on by seconds.
    void RunFor(uint64_t seconds) {
        end = now + seconds * 1'000'000;
        quitPosted = false;
        RunEditor();
    }

  private:
    uint64_t now;
    uint64_t end = 0;
    bool quitPosted = false;
};

// One virtual time for the whole program, going on from the time of the line the editor opened
// at start-up: the answers the controller has on their way keep their order however many runs
// follow each other.
SoakClock& Clock() {
    static SoakClock clock(ActiveLinkClock().Microseconds());
    return clock;
}

double ResidentBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    long size = 0;
    long resident = 0;
    if (statm == nullptr || std::fscanf(statm, "%ld %ld", &size, &resident) != 2) {
        resident = -1;
    }
    if (statm != nullptr) {
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The listing's own descriptor counts as well, the same each time. Qt's pooled worker threads
// (each with a descriptor of its own) end after half a minute of rest; they are removed first,
// so that what is counted is the editor's.
int OpenDescriptors() {
    QThreadPool::globalInstance()->waitForDone();
    int count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++count;
    }
    return error ? -1 : count;
}

void BM_MonitorPollSoak(benchmark::State& state) {
    const auto seconds = static_cast<uint64_t>(state.range(0));
    SoakClock& clock = Clock();
    const ScopedLinkClock useClock(clock);
    SendMessage(MainWindow, WM_COMMAND, MenuCommand::Monitor, 0);
    // What the first polls set up once (caches of the drawing, the queues) is no growth.
    clock.RunFor(WarmUpSeconds);

    const int exchangesBefore = BenchController->ExchangesStarted();
    const int descriptorsBefore = OpenDescriptors();
    const double residentBefore = ResidentBytes();
    for (auto _ : state) {
        clock.RunFor(seconds);
    }
    const int descriptorsAfter = OpenDescriptors();
    const double growth = ResidentBytes() - residentBefore;
    const int polls = BenchController->ExchangesStarted() - exchangesBefore;
    SendMessage(MainWindow, WM_COMMAND, MenuCommand::Monitor, 0);

    state.counters["simulated_s"] = static_cast<double>(seconds);
    state.counters["polls"] = polls;
    state.counters["resident_before_MB"] = residentBefore / 1024 / 1024;
    state.counters["resident_growth_kB"] = growth / 1024;
    state.counters["descriptors_before"] = descriptorsBefore;
    state.counters["descriptors_after"] = descriptorsAfter;
    if (residentBefore <= 0 || descriptorsBefore < 0) {
        state.SkipWithError("/proc/self/statm or /proc/self/fd could not be read");
    } else if (polls <= 0) {
        state.SkipWithError("the monitor did not poll");
    } else if (growth >= GrowthLimitBytes) {
        state.SkipWithError(("resident memory grew by " +
                             std::to_string(static_cast<long>(growth / 1024)) +
                             " kB (limit 1024 kB)")
                                .c_str());
    } else if (descriptorsAfter != descriptorsBefore) {
        state.SkipWithError(("open descriptors went from " + std::to_string(descriptorsBefore) +
                             " to " + std::to_string(descriptorsAfter))
                                .c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    TakeQuickOption(argc, argv);
    // An hour of polls in virtual time; a minute with --quick.
    benchmark::RegisterBenchmark("BM_MonitorPollSoak", BM_MonitorPollSoak)
        ->Arg(QuickRun ? 60 : 3600)
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    return RunBenchmarksInEditor(argc, argv);
}
