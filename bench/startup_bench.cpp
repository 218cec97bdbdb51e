// Start-up to the first painted main window: the editor's start-up against a bare Qt Widgets
// program that shows one window with a label and links the same Qt modules, each started as a
// process of its own, in turn, and stopped at its first paint (bench/first_paint.h). Prints
// the median time from the start of the process to that paint and the resident memory then,
// for both, and the median of the pairs' ratios. Run offscreen, and then under a virtual X
// server when Xvfb is on the path, since a user's display is a real one. --platform=offscreen or
// --platform=xvfb runs only that one. With --quick a few pairs only.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/quick_option.h"
#include "device/make_line.h"
#include "files/profile.h"
#include "files/settings.h"

extern char** environ;

namespace {

constexpr int ReportMilliseconds = 20000;  // a start that has not painted by then has failed
constexpr int ServerMilliseconds = 10000;  // an X server that has not started by then has failed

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

// Reads from the descriptor until a whole line has come, it closes, or nothing comes for the
// time given.
std::string ReadLine(int fd, int milliseconds) {
    std::string line;
    pollfd readable{fd, POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&readable, 1, milliseconds) > 0) {
        char buffer[128];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(n));
    }
    return line;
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
    const std::string line = spawned ? ReadLine(report[0], ReportMilliseconds) : std::string();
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

// A virtual X server of its own for the run, on a display it picks itself and names once it
// accepts clients; stopped when the run is over.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        int ready[2];
        if (pipe(ready) != 0) {
            return;
        }
        const std::string fd = std::to_string(ready[1]);
        char* const argv[] = {const_cast<char*>("Xvfb"),
                              const_cast<char*>("-displayfd"),
                              const_cast<char*>(fd.c_str()),
                              const_cast<char*>("-nolisten"),
                              const_cast<char*>("tcp"),
                              const_cast<char*>("-screen"),
                              const_cast<char*>("0"),
                              const_cast<char*>("1280x1024x24"),
                              nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "Xvfb", &quiet, nullptr, argv, environ) != 0) {
            pid_ = 0;
        }
        posix_spawn_file_actions_destroy(&quiet);
        close(ready[1]);
        const std::string number = pid_ != 0 ? ReadLine(ready[0], ServerMilliseconds) : "";
        close(ready[0]);
        if (!number.empty() && number.back() == '\n') {
            name_ = ":" + number.substr(0, number.size() - 1);
        }
    }
    ~VirtualDisplay() {
        if (pid_ != 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Empty when the server did not start.
    const std::string& Name() const { return name_; }

  private:
    pid_t pid_ = 0;
    std::string name_;
};

bool OnPath(std::string_view program) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "";
    while (!folders.empty()) {
        const std::size_t end = std::min(folders.find(':'), folders.size());
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(0, end)) / program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        folders.remove_prefix(std::min(end + 1, folders.size()));
    }
    return false;
}

enum class Platform { Offscreen, Xvfb };
constexpr std::string_view PlatformOption = "--platform=";

void RunPairs(benchmark::State& state) {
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

void BM_StartUpToFirstPaint(benchmark::State& state, Platform platform) {
    if (platform == Platform::Offscreen) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        RunPairs(state);
        return;
    }
    const VirtualDisplay display;
    if (display.Name().empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("DISPLAY", display.Name().c_str(), 1);
    RunPairs(state);
}

// --platform=offscreen or --platform=xvfb, taken out of the arguments; none when absent. Any
// other value stays in them and is refused.
std::optional<Platform> TakePlatformOption(int& argc, char** argv) {
    std::optional<Platform> chosen;
    char** end = std::remove_if(argv + 1, argv + argc, [&chosen](const char* argument) {
        const std::string_view text = argument;
        if (text.substr(0, PlatformOption.size()) != PlatformOption) {
            return false;
        }
        const std::string_view value = text.substr(PlatformOption.size());
        if (value != "offscreen" && value != "xvfb") {
            return false;  // left for the library, which refuses it
        }
        chosen = value == "xvfb" ? Platform::Xvfb : Platform::Offscreen;
        return true;
    });
    argc = static_cast<int>(end - argv);
    return chosen;
}

void Register(const char* name, Platform platform) {
    benchmark::RegisterBenchmark(name, BM_StartUpToFirstPaint, platform)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
    TakeQuickOption(argc, argv);
    const std::optional<Platform> platform = TakePlatformOption(argc, argv);
    if (platform.value_or(Platform::Offscreen) == Platform::Offscreen) {
        Register("BM_StartUpToFirstPaint/offscreen", Platform::Offscreen);
    }
    if (platform == Platform::Xvfb || (!platform && OnPath("Xvfb"))) {
        Register("BM_StartUpToFirstPaint/xvfb", Platform::Xvfb);
    }
    // The editor's settings in a folder of their own, on the built-in controller.
    char pattern[] = "/tmp/kmr-startup-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    setenv("KMR_CONFIG_DIR", folder.c_str(), 1);
    WritePrivateProfileString(SettingsSection, "COM1", SimulatorDevice, SettingsFilePath());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        std::filesystem::remove_all(folder);
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
