// The device link through a real serial device server: ser2net serving kmr-sim's
// pseudo-terminal with the 9600 baud line timing, reached raw ("tcp://") and with the COM port
// option ("rfc2217://"). A send and a read-back, each as a ratio to the line's own time; the
// pseudo-terminal itself, without a server, for comparison. cpu_pct is this process's processor
// time over the wall time: waits that block on the socket keep it small. With --quick the line
// has no timing.

#include <benchmark/benchmark.h>
#include <time.h>

#include <QCoreApplication>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/quick_option.h"
#include "device/exchanges.h"
#include "device/make_line.h"
#include "device/port.h"
#include "device/transfer_image.h"
#include "model/program.h"
#include "tests/support/kmr_sim_process.h"
#include "tests/support/ser2net_process.h"

namespace {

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

BENCHMARK(BM_SendDirect)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_ReadBackDirect)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_SendRaw)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_ReadBackRaw)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_SendRfc2217)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_ReadBackRfc2217)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    TakeQuickOption(argc, argv);
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
