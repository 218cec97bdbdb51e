// The device link against the simulated controller with the 9600 baud line timing: a whole
// send and read-back through the editor's own commands (time over the line's own time, and the
// editor's processor time), the monitor's idle poll rate through the main loop, and the
// processor's share while a lost line ends an exchange and while the monitor waits on a dead
// port. Run offscreen: QT_QPA_PLATFORM is set to "offscreen" when unset. With --quick the line
// has no timing, and the poll and the waits last a moment.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <QTimer>
#include <chrono>
#include <string>
#include <thread>

#include "bench/editor_with_simulator.h"
#include "device/exchanges.h"
#include "device/make_line.h"
#include "device/port.h"
#include "device/transfer_image.h"
#include "model/program.h"
#include "platform/window.h"
#include "resources/ids.h"
#include "ui/shell.h"
#include "ui/windows.h"

namespace {

// A byte is 10 bits at 9600 baud.
constexpr double ByteSeconds = 10.0 / 9600.0;
// 'P': STX, ACK, 'P', ACK, two position bytes, ETX, ACK.
constexpr double PollsPerSecondLimit = 1.0 / (8 * ByteSeconds);

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One whole transfer through the main window's command, with the line's share of it.
void Transfer(benchmark::State& state, int command) {
    const std::size_t blocks = VariantImageLayout.blocks();
    const double lineSeconds = static_cast<double>(2 + 33 * blocks + 1 + blocks + 3) * ByteSeconds;
    BenchController->SetLineTiming(!QuickRun);
    double wall = 0;
    double processor = 0;
    const int completedBefore = BenchController->CompletedExchanges();
    for (auto _ : state) {
        const double wallStart = WallSeconds();
        const double processorStart = ProcessSeconds();
        SendMessage(MainWindow, WM_COMMAND, static_cast<uintptr_t>(command), 0);
        wall += WallSeconds() - wallStart;
        processor += ProcessSeconds() - processorStart;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["line_s"] = lineSeconds;
    state.counters["took_s"] = wall / runs;
    state.counters["over_line_pct"] = (wall / runs / lineSeconds - 1) * 100;
    state.counters["cpu_pct"] = processor / wall * 100;
    state.counters["completed"] = BenchController->CompletedExchanges();
    if (BenchController->CompletedExchanges() - completedBefore != state.iterations()) {
        state.SkipWithError("a transfer did not go through");
    }
}

void BM_SendProgram(benchmark::State& state) {
    Transfer(state, MenuCommand::SendData);
}

void BM_ReadBackProgram(benchmark::State& state) {
    Transfer(state, MenuCommand::ReceiveData);
}

// The exchanges the editor's main loop starts in about the given time, and the time it ran
// by the clock: a coarse timer would end the window up to 5 % early or late.
struct PollWindow {
    int exchanges;
    double seconds;
};
PollWindow ExchangesWhileRunning(int milliseconds) {
    const int before = BenchController->ExchangesStarted();
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, [] { PostQuitMessage(0); });
    const double start = WallSeconds();
    RunEditor();
    return {BenchController->ExchangesStarted() - before, WallSeconds() - start};
}

void BM_MonitorIdlePoll(benchmark::State& state) {
    // The monitor's own program read is no part of this measurement.
    BenchController->SetLineTiming(false);
    SendMessage(MainWindow, WM_COMMAND, MenuCommand::Monitor, 0);
    BenchController->SetLineTiming(!QuickRun);
    const int pollMilliseconds = QuickRun ? 100 : 10000;
    double polls = 0;
    double processor = 0;
    double seconds = 0;
    for (auto _ : state) {
        const double processorStart = ProcessSeconds();
        const PollWindow window = ExchangesWhileRunning(pollMilliseconds);
        processor += ProcessSeconds() - processorStart;
        polls += window.exchanges;
        seconds += window.seconds;
    }
    state.counters["window_s"] = seconds;
    state.counters["polls_per_s"] = polls / seconds;
    state.counters["of_line_limit_pct"] = polls / seconds / PollsPerSecondLimit * 100;
    state.counters["cpu_pct"] = processor / seconds * 100;
    SendMessage(MainWindow, WM_COMMAND, MenuCommand::Monitor, 0);
    state.counters["hidden_exchanges_1s"] = ExchangesWhileRunning(QuickRun ? 50 : 1000).exchanges;
}

// A pseudo-terminal whose far side the benchmark holds, and closes as a pulled adapter would
// go; the port is opened on its near side.
struct FarEnd {
    int master = -1;
    std::string device;
};
FarEnd OpenPortOnPseudoTerminal(int* openings) {
    FarEnd end;
    end.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (end.master < 0 || grantpt(end.master) != 0 || unlockpt(end.master) != 0) {
        return end;
    }
    end.device = ptsname(end.master);
    SetSerialLineFactory([openings](std::string_view device, const LineOptions& options) {
        ++*openings;
        return MakeLine(device, options);
    });
    OpenPortDevice(end.device);
    return end;
}

// A position query whose line is lost while it waits for the first ACK: how long it took
// after the loss, and the processor's share of the whole wait.
void BM_LostLineExchange(benchmark::State& state) {
    const auto lostAfter = std::chrono::milliseconds(QuickRun ? 20 : 200);
    double wall = 0;
    double processor = 0;
    int lost = 0;
    int openings = 0;
    for (auto _ : state) {
        const FarEnd end = OpenPortOnPseudoTerminal(&openings);
        std::thread pull([&end, lostAfter] {
            std::this_thread::sleep_for(lostAfter);
            close(end.master);
        });
        const double wallStart = WallSeconds();
        const double processorStart = ProcessSeconds();
        PlainReader reader;
        const PositionReply reply = QueryPositionExchange(reader);
        wall += WallSeconds() - wallStart;
        processor += ProcessSeconds() - processorStart;
        pull.join();
        lost += reply.result.link.result == StepResult::LineLost ? 1 : 0;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["after_loss_ms"] =
        (wall / runs - std::chrono::duration<double>(lostAfter).count()) * 1000;
    state.counters["cpu_pct"] = processor / wall * 100;
    state.counters["lost"] = lost;
    UseBenchController();
}

// The monitor shown, then its port gone for good: the editor's main loop for 10 s.
void BM_MonitorOnADeadPort(benchmark::State& state) {
    BenchController->SetLineTiming(false);
    SendMessage(MainWindow, WM_COMMAND, MenuCommand::Monitor, 0);
    int openings = 0;
    const FarEnd end = OpenPortOnPseudoTerminal(&openings);
    close(end.master);
    const int deadMilliseconds = QuickRun ? 100 : 10000;
    double processor = 0;
    double wall = 0;
    for (auto _ : state) {
        const double wallStart = WallSeconds();
        const double processorStart = ProcessSeconds();
        QTimer::singleShot(deadMilliseconds, [] { PostQuitMessage(0); });
        RunEditor();
        processor += ProcessSeconds() - processorStart;
        wall += WallSeconds() - wallStart;
    }
    state.counters["cpu_pct"] = processor / wall * 100;
    state.counters["retries_per_s"] = (openings - 1) / wall;
    SendMessage(MainWindow, WM_COMMAND, MenuCommand::Monitor, 0);
    UseBenchController();
}

BENCHMARK(BM_SendProgram)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadBackProgram)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MonitorIdlePoll)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LostLineExchange)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MonitorOnADeadPort)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksInEditor(argc, argv);
}
