// Start-up to the first painted main window: the editor's start-up against a bare Qt Widgets
// program that shows one window with a label and links the same Qt modules, each started as a
// process of its own, in turn, and stopped at its first paint (bench/first_paint.h). Prints
// the median time from the start of the process to that paint and the resident memory then,
// for both, and the median of the pairs' ratios. Run offscreen: QT_QPA_PLATFORM is set to
// "offscreen" when unset. With --quick a few pairs only.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/quick_option.h"
#include "device/make_line.h"
#include "files/profile.h"
#include "files/settings.h"

extern char** environ;

namespace {

constexpr int ReportMilliseconds = 20000;  // a start that has not painted by then has failed

struct Start {
    bool painted = false;
    double seconds = 0;
    double residentMib = 0;
};

double MonotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Starts the program and waits for the line it writes at its first paint.
Start StartUntilFirstPaint(const char* path) {
    Start start;
    int report[2];
    if (pipe(report) != 0) {
        return start;
    }
    setenv("KMR_FIRST_PAINT_FD", std::to_string(report[1]).c_str(), 1);
    char* const argv[] = {const_cast<char*>(path), nullptr};
    const double started = MonotonicSeconds();
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, path, nullptr, nullptr, argv, environ) == 0;
    close(report[1]);
    std::string line;
    pollfd readable{report[0], POLLIN, 0};
    while (spawned && line.find('\n') == std::string::npos &&
           poll(&readable, 1, ReportMilliseconds) > 0) {
        char buffer[128];
        const ssize_t n = read(report[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(n));
    }
    close(report[0]);
    if (spawned) {
        kill(pid, SIGKILL);  // one that never painted; gone already otherwise
        waitpid(pid, nullptr, 0);
    }
    std::istringstream fields(line);
    double paintedAt = 0;
    long residentKib = 0;
    if (fields >> paintedAt >> residentKib) {
        start.painted = true;
        start.seconds = paintedAt - started;
        start.residentMib = static_cast<double>(residentKib) / 1024;
    }
    return start;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_StartUpToFirstPaint(benchmark::State& state) {
    const int pairs = QuickRun ? 2 : 21;
    std::vector<double> editor, bare, ratio, editorMib, bareMib;
    for (auto _ : state) {
        StartUntilFirstPaint(EDITOR_FIRST_PAINT_PATH);  // warm-up: the files in the page cache
        StartUntilFirstPaint(BARE_WINDOW_PATH);
        for (int i = 0; i < pairs; ++i) {
            const Start e = StartUntilFirstPaint(EDITOR_FIRST_PAINT_PATH);
            const Start b = StartUntilFirstPaint(BARE_WINDOW_PATH);
            if (!e.painted || !b.painted) {
                state.SkipWithError("a program did not report its first paint");
                return;
            }
            editor.push_back(e.seconds);
            bare.push_back(b.seconds);
            ratio.push_back(e.seconds / b.seconds);
            editorMib.push_back(e.residentMib);
            bareMib.push_back(b.residentMib);
        }
    }
    state.counters["editor_ms"] = Median(editor) * 1000;
    state.counters["bare_ms"] = Median(bare) * 1000;
    state.counters["ratio"] = Median(ratio);
    state.counters["editor_MiB"] = Median(editorMib);
    state.counters["bare_MiB"] = Median(bareMib);
    state.counters["extra_MiB"] = Median(editorMib) - Median(bareMib);
    state.counters["pairs"] = static_cast<double>(editor.size());
}
BENCHMARK(BM_StartUpToFirstPaint)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    TakeQuickOption(argc, argv);
    setenv("QT_QPA_PLATFORM",
           std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "offscreen", 1);
    // The editor's settings in a folder of their own, on the built-in controller.
    char pattern[] = "/tmp/kmr-startup-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    setenv("KMR_CONFIG_DIR", folder.c_str(), 1);
    WritePrivateProfileString(SettingsSection, "COM1", SimulatorDevice, SettingsFilePath());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
