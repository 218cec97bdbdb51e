// kmrtool send to a fleet of simulated controllers at once: 1, 4, 16 and 64 kmr-sim processes
// with the 9600 baud line timing on pseudo-terminals, and 16 through ser2net over localhost.
// of_one is the fleet's wall time over one controller's (kmrtool send with one --port on the same
// kind of line); cpu_pct is the processor time of kmrtool and its controllers' processes over the
// wall time. stop_ms is the time from a SIGTERM to kmrtool's end, with four controllers in the
// middle of a send or in the negotiation of device servers that never answer. With --quick the
// lines have no timing, and the figures say nothing.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/quick_option.h"
#include "files/program_file.h"
#include "model/program.h"
#include "model/variant.h"
#include "tests/support/argument_list.h"
#include "tests/support/kmr_sim_process.h"
#include "tests/support/ser2net_process.h"
#include "tests/support/socket_server.h"

namespace {

enum class Line { PseudoTerminal, Ser2net };

struct Run {
    int status = -1;
    double wallSeconds = 0;
    double processorSeconds = 0;  // kmrtool and the processes it waited for
};

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double ChildrenProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// A program with something in every track, written once for the whole run.
const std::string& ProgramFile() {
    static const std::string path = [] {
        InitialiseProgram();
        for (std::size_t i = 0; i < Program.TrackTable.size(); i += 3) {
            Program.TrackTable[i] = static_cast<uint16_t>(i * 40503u);
        }
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("fleet-bench-" + std::to_string(getpid()) +
                                                      "." + std::string(Variant.defaultExtension));
        SaveProgramFile(file.string());
        return file.string();
    }();
    return path;
}

// Starts kmrtool send with one --port per device, its output to /dev/null; -1 when it did not
// start.
pid_t StartSendToFleet(const std::vector<std::string>& devices) {
    std::vector<std::string> all{KMRTOOL_PATH, "send", ProgramFile()};
    for (const std::string& device : devices) {
        all.push_back("--port");
        all.push_back(device);
    }
    std::vector<char*> argv = ArgumentPointers(all);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, KMRTOOL_PATH, &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// kmrtool send to the devices, whole.
Run SendToFleet(const std::vector<std::string>& devices) {
    Run run;
    const double processorStart = ChildrenProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (const pid_t pid = StartSendToFleet(devices); pid > 0) {
        int raw = 0;
        waitpid(pid, &raw, 0);
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    run.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.processorSeconds = ChildrenProcessorSeconds() - processorStart;
    return run;
}

// The controllers and, for Ser2net, a server in front of each; devices are the port values.
struct Fleet {
    std::vector<std::unique_ptr<KmrSimProcess>> simulators;
    std::vector<std::unique_ptr<Ser2netProcess>> servers;
    std::vector<std::string> devices;
    std::string error;
};

std::unique_ptr<Fleet> StartFleet(int controllers, Line line) {
    auto fleet = std::make_unique<Fleet>();
    const std::vector<std::string> options =
        QuickRun ? std::vector<std::string>{"--speed", "0"}
                 : std::vector<std::string>{"--speed", "0", "--line-timing"};
    for (int i = 0; i < controllers && fleet->error.empty(); ++i) {
        fleet->simulators.push_back(std::make_unique<KmrSimProcess>(options));
        const std::string& path = fleet->simulators.back()->path;
        if (path.empty()) {
            fleet->error = "kmr-sim did not start";
        } else if (line == Line::Ser2net) {
            fleet->servers.push_back(std::make_unique<Ser2netProcess>("tcp", path));
            const int port = fleet->servers.back()->port;
            fleet->devices.push_back("tcp://127.0.0.1:" + std::to_string(port));
            if (port == 0) {
                fleet->error = "ser2net did not start";
            }
        } else {
            fleet->devices.push_back(path);
        }
    }
    return fleet;
}

// One controller's time on that kind of line, measured once per run.
double OneControllerSeconds(Line line, std::string& error) {
    static std::map<Line, double> measured;
    if (const auto known = measured.find(line); known != measured.end()) {
        return known->second;
    }
    const std::unique_ptr<Fleet> one = StartFleet(1, line);
    const Run run = one->error.empty() ? SendToFleet(one->devices) : Run{};
    if (!one->error.empty() || run.status != 0) {
        error = one->error.empty() ? "the send to one controller failed" : one->error;
        return 0;
    }
    measured[line] = run.wallSeconds;
    return run.wallSeconds;
}

void FleetSend(benchmark::State& state, Line line) {
    const int controllers = static_cast<int>(state.range(0));
    std::string error;
    const double one = OneControllerSeconds(line, error);
    const std::unique_ptr<Fleet> fleet = error.empty() ? StartFleet(controllers, line) : nullptr;
    if (!error.empty() || !fleet->error.empty()) {
        state.SkipWithError((error.empty() ? fleet->error : error).c_str());
        return;
    }
    double wall = 0;
    double processor = 0;
    for (auto _ : state) {
        const Run run = SendToFleet(fleet->devices);
        if (run.status != 0) {
            state.SkipWithError(
                ("kmrtool send ended with status " + std::to_string(run.status)).c_str());
            return;
        }
        wall += run.wallSeconds;
        processor += run.processorSeconds;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["controllers"] = controllers;
    state.counters["one_s"] = one;
    state.counters["took_s"] = wall / runs;
    state.counters["of_one"] = wall / runs / one;
    state.counters["cpu_pct"] = processor / wall * 100;
}

// The time from a SIGTERM to kmrtool's end, the four controllers of its fleet in an exchange
// (sending to kmr-sim with the line timing) or opening their lines (rfc2217 to local servers
// that accept and never answer).
void BM_FleetStop(benchmark::State& state) {
    const bool opening = state.range(0) == 1;
    constexpr int Controllers = 4;
    double stopSeconds = 0;
    for (auto _ : state) {
        std::unique_ptr<Fleet> fleet;
        std::vector<std::unique_ptr<SocketServer>> servers;
        std::vector<std::string> devices;
        if (opening) {
            for (int i = 0; i < Controllers; ++i) {
                servers.push_back(std::make_unique<SocketServer>(SocketServer::Kind::Silent));
                devices.push_back(servers.back()->Value("rfc2217"));
            }
        } else {
            fleet = StartFleet(Controllers, Line::PseudoTerminal);
            devices = fleet->devices;
        }
        const pid_t pid = StartSendToFleet(devices);
        const bool started = pid > 0;
        if (!started) {
            state.SkipWithError("kmrtool did not start");
            return;
        }
        bool inPhase = true;
        for (const auto& server : servers) {
            inPhase = inPhase && server->AwaitReceived(0xFF, std::chrono::seconds(5));  // IAC
        }
        if (!opening) {
            std::this_thread::sleep_for(std::chrono::milliseconds(QuickRun ? 20 : 1000));
        }
        const auto start = std::chrono::steady_clock::now();
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        stopSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!inPhase) {
            state.SkipWithError("the controllers did not reach the negotiation");
            return;
        }
    }
    state.counters["stop_ms"] = stopSeconds / static_cast<double>(state.iterations()) * 1000;
}

void BM_FleetSendPseudoTerminals(benchmark::State& state) {
    FleetSend(state, Line::PseudoTerminal);
}
void BM_FleetSendThroughSer2net(benchmark::State& state) {
    FleetSend(state, Line::Ser2net);
}

BENCHMARK(BM_FleetSendPseudoTerminals)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_FleetStop)->Arg(0)->Arg(1)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FleetSendThroughSer2net)
    ->Arg(16)
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    TakeQuickOption(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(ProgramFile());
    return 0;
}
