// The device link through a real serial device server: ser2net serving kmr-sim's
// pseudo-terminal with the 9600 baud line timing, reached raw ("tcp://") and with the COM port
// option ("rfc2217://"). A send and a read-back, each as a ratio to the line's own time; the
// pseudo-terminal itself, without a server, for comparison. cpu_pct is this process's processor
// time over the wall time: waits that block on the socket keep it small. With --quick the line
// has no timing.
//
// Against hostile servers of the bench's own: the growth of the resident size while the line
// opens to a flooding server and exchanges with it (rss_growth_mb, the peak over the start),
// and how long a stop takes to end an open that waits for a negotiation (stop_ms).

#include <benchmark/benchmark.h>
#include <time.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/quick_option.h"
#include "device/exchanges.h"
#include "device/make_line.h"
#include "device/port.h"
#include "device/qt_tcp_line.h"
#include "device/transfer_image.h"
#include "model/program.h"
#include "tests/support/hostile_server.h"
#include "tests/support/kmr_sim_process.h"
#include "tests/support/resident_memory.h"
#include "tests/support/ser2net_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// A byte is 10 bits at 9600 baud.
constexpr double ByteSeconds = 10.0 / 9600.0;

enum class Direction { Send, ReadBack };

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void Transfer(benchmark::State& state, const char* accepter, const char* scheme,
              Direction direction) {
    KmrSimProcess sim(QuickRun ? std::vector<std::string>{"--speed", "0"}
                               : std::vector<std::string>{"--speed", "0", "--line-timing"});
    std::unique_ptr<Ser2netProcess> server;
    std::string device = sim.path;
    if (accepter != nullptr) {
        server = std::make_unique<Ser2netProcess>(accepter, sim.path);
        device = std::string(scheme) + "127.0.0.1:" + std::to_string(server->port);
    }
    SetSerialLineFactory(MakeLine);
    if (sim.path.empty() || (server && server->port == 0) || OpenPortDevice(device) != 0) {
        state.SkipWithError(("could not open " + device + ": " + LastPortFailure().reason).c_str());
        return;
    }
    InitialiseProgram();
    BuildTransferImage(Program, VariantImageLayout, TransferImage);
    const std::size_t blocks = VariantImageLayout.blocks();
    const double lineSeconds = static_cast<double>(2 + 33 * blocks + 1 + blocks + 3) * ByteSeconds;
    PlainReader reader;
    double wall = 0;
    double processor = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double processorStart = ProcessSeconds();
        const ExchangeResult result =
            direction == Direction::Send
                ? SendImageExchange(TransferImage, VariantImageLayout, reader)
                : ReceiveImageExchange(TransferImage, VariantImageLayout, reader);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        processor += ProcessSeconds() - processorStart;
        if (!result.ok()) {
            state.SkipWithError(DescribeExchangeFailure(result).c_str());
            break;
        }
    }
    ClosePort();
    SetSerialLineFactory(nullptr);
    const double runs = static_cast<double>(state.iterations());
    state.counters["line_s"] = lineSeconds;
    state.counters["took_s"] = wall / runs;
    state.counters["of_line"] = wall / runs / lineSeconds;
    state.counters["cpu_pct"] = processor / wall * 100;
}

// The same controller on its pseudo-terminal, without a server between: the reference.
void BM_SendDirect(benchmark::State& state) {
    Transfer(state, nullptr, nullptr, Direction::Send);
}
void BM_ReadBackDirect(benchmark::State& state) {
    Transfer(state, nullptr, nullptr, Direction::ReadBack);
}
void BM_SendRaw(benchmark::State& state) {
    Transfer(state, "tcp", "tcp://", Direction::Send);
}
void BM_ReadBackRaw(benchmark::State& state) {
    Transfer(state, "tcp", "tcp://", Direction::ReadBack);
}
void BM_SendRfc2217(benchmark::State& state) {
    Transfer(state, "telnet(rfc2217)", "rfc2217://", Direction::Send);
}
void BM_ReadBackRfc2217(benchmark::State& state) {
    Transfer(state, "telnet(rfc2217)", "rfc2217://", Direction::ReadBack);
}

// A flood of IAC NOP pairs at full speed: the open (it never negotiates) and, raw, a flush and
// a handshake that gets a wrong byte.
void FloodedLine(benchmark::State& state, const char* scheme) {
    HostileServer server(Flood({}, {255, 241}));
    const std::string device = scheme + std::string("127.0.0.1:") + server.port;
    const uint32_t reply = QuickRun ? 200 : 3641;
    double growth = 0;
    for (auto _ : state) {
        const long before = ResetPeakKiB();
        TcpLine line(device, LineOptions{reply, {}, false});
        std::string reason;
        if (line.Open(&reason)) {
            line.DiscardQueues();
            line.WriteByte(0x02);
            line.WaitForByte(static_cast<int>(reply));
        }
        line.Close();
        growth = std::max(growth, static_cast<double>(StatusKiB("VmHWM") - before) / 1024);
    }
    state.counters["rss_growth_mb"] = growth;
}
void BM_FloodRaw(benchmark::State& state) {
    FloodedLine(state, "tcp://");
}
void BM_FloodRfc2217(benchmark::State& state) {
    FloodedLine(state, "rfc2217://");
}

// An open that waits for a negotiation which never comes, stopped as soon as the server has
// our offers.
void BM_StopLatency(benchmark::State& state) {
    std::atomic<bool> stop{false};
    std::atomic<Clock::rep> stoppedAt{0};
    // One connection after the other: each is kept until the line closes it.
    HostileServer server([&](int fd, const std::atomic<bool>& ending) {
        uint8_t offers[64];
        if (ReadSome(fd, offers, sizeof offers, ending) > 0) {
            stoppedAt = Clock::now().time_since_epoch().count();
            stop = true;
        }
        while (ReadSome(fd, offers, sizeof offers, ending) > 0) {
        }
    });
    const std::string device = "rfc2217://127.0.0.1:" + server.port;
    double slowest = 0, total = 0;
    for (auto _ : state) {
        stop = false;
        TcpLine line(device, LineOptions{30000, [&stop] { return stop.load(); }, false});
        std::string reason;
        line.Open(&reason);
        const double took = std::chrono::duration<double, std::milli>(
                                Clock::now() - Clock::time_point(Clock::duration(stoppedAt.load())))
                                .count();
        if (!stop) {
            state.SkipWithError(("the open ended without a stop: " + reason).c_str());
            break;
        }
        slowest = std::max(slowest, took);
        total += took;
    }
    state.counters["stop_ms"] = total / static_cast<double>(state.iterations());
    state.counters["slowest_stop_ms"] = slowest;
}

BENCHMARK(BM_SendDirect)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_ReadBackDirect)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_SendRaw)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_ReadBackRaw)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_SendRfc2217)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_ReadBackRfc2217)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_FloodRaw)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_FloodRfc2217)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_StopLatency)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    TakeQuickOption(argc, argv);
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
