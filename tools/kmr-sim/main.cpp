// kmr-sim: the simulated cam controller on a pseudo-terminal. Prints the terminal's path, then
// answers whoever opens it, as the controller on a serial line would, until Ctrl+C.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "device/link_clock.h"
#include "device/simulated_controller.h"
#include "files/program_file.h"
#include "model/program.h"

namespace {

constexpr char Usage[] =
    "usage: kmr-sim [--program FILE] [--speed POSITIONS_PER_SECOND] [--line-timing]\n"
    "               [--delay MS] [--fault KIND:COMMAND:N[:VALUE]]\n"
    "  --program FILE   the controller holds this program (default: an empty one)\n"
    "  --speed N        the shaft turns N positions a second (default 512; 0 stands still)\n"
    "  --line-timing    bytes take as long as at 9600 baud\n"
    "  --delay MS       the controller thinks MS milliseconds before every answer\n"
    "  --fault ...      KIND is no-answer, wrong-byte, fewer-blocks, bad-check or delay;\n"
    "                   COMMAND is W, R, P, N or - for any; N is the answer counted from 0\n"
    "                   within the exchange (the block for bad-check, the number of blocks\n"
    "                   for fewer-blocks); VALUE is the wrong byte or the delay in ms\n";

volatile sig_atomic_t stopRequested = 0;

void OnSignal(int) {
    stopRequested = 1;
}

bool ParseNumber(std::string_view text, long& value) {
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    value = std::strtol(copy.c_str(), &end, 0);
    return errno == 0 && end != copy.c_str() && *end == '\0';
}

bool ParseFault(std::string_view text, Fault& fault) {
    std::string parts[4];
    int count = 0;
    std::size_t start = 0;
    while (count < 4) {
        const std::size_t colon = text.find(':', start);
        parts[count++] = std::string(text.substr(start, colon - start));
        if (colon == std::string_view::npos) {
            break;
        }
        start = colon + 1;
    }
    if (count < 3) {
        return false;
    }
    struct Kind {
        const char* name;
        FaultKind kind;
    };
    constexpr Kind kinds[] = {{"no-answer", FaultKind::NoAnswer},
                              {"wrong-byte", FaultKind::WrongByte},
                              {"fewer-blocks", FaultKind::FewerBlocks},
                              {"bad-check", FaultKind::BadCheckByte},
                              {"delay", FaultKind::Delay}};
    fault.kind = FaultKind::None;
    for (const Kind& k : kinds) {
        if (parts[0] == k.name) {
            fault.kind = k.kind;
        }
    }
    if (fault.kind == FaultKind::None || parts[1].size() != 1) {
        return false;
    }
    fault.command = parts[1] == "-" ? 0 : static_cast<uint8_t>(parts[1][0]);
    long n = 0;
    if (!ParseNumber(parts[2], n) || n < 0) {
        return false;
    }
    fault.step = static_cast<int>(n);
    fault.blocks = static_cast<int>(n);
    if (count == 4) {
        long value = 0;
        if (!ParseNumber(parts[3], value) || value < 0) {
            return false;
        }
        fault.wrongByte = static_cast<uint8_t>(value);
        fault.delayMilliseconds = static_cast<uint32_t>(value);
    }
    return true;
}

struct Options {
    SimulatorOptions simulator;
    std::string program;
    Fault fault;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        long value = 0;
        if (arg == "--line-timing") {
            options.simulator.lineTiming = true;
        } else if (arg == "--program" && hasValue) {
            options.program = argv[++i];
        } else if (arg == "--speed" && hasValue && ParseNumber(argv[i + 1], value)) {
            options.simulator.positionsPerSecond = static_cast<double>(value);
            ++i;
        } else if (arg == "--delay" && hasValue && ParseNumber(argv[i + 1], value) && value >= 0) {
            options.simulator.processingMicroseconds = static_cast<uint32_t>(value * 1000);
            ++i;
        } else if (arg == "--fault" && hasValue && ParseFault(argv[i + 1], options.fault)) {
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

// The terminal passes every byte as it is, both ways.
bool MakeRaw(int fd) {
    termios attributes{};
    if (tcgetattr(fd, &attributes) != 0) {
        return false;
    }
    cfmakeraw(&attributes);
    return tcsetattr(fd, TCSANOW, &attributes) == 0;
}

int Fail(const std::string& reason) {
    std::fprintf(stderr, "kmr-sim: %s\n", reason.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(Usage, stderr);
        return 1;
    }
    SimulatedController controller(options.simulator);
    if (!options.program.empty()) {
        InitialiseProgram();
        FileFailure failure;
        const LoadResult loaded = LoadProgramFile(options.program, &failure);
        if (loaded == LoadResult::WrongVersion) {
            return Fail(options.program + ": not a program file of this variant");
        }
        if (loaded != LoadResult::Loaded) {
            return Fail(options.program + ": the program cannot be loaded (" + failure.reason +
                        ")");
        }
        controller.LoadProgram(Program);
    }
    controller.SetFault(options.fault);
    controller.KeepLog(false);
    std::string reason;
    controller.Open(&reason);

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        return Fail(std::string("no pseudo-terminal: ") + std::strerror(errno));
    }
    const char* name = ptsname(master);
    if (name == nullptr) {
        return Fail("no pseudo-terminal name");
    }
    const std::string path = name;
    // Held open, so that the terminal stays usable between two programs that open it.
    const int slave = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0 || !MakeRaw(slave)) {
        return Fail(path + ": " + std::strerror(errno));
    }

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    std::printf("%s\n", path.c_str());
    std::fflush(stdout);

    while (stopRequested == 0) {
        // Answers that are due go out; the wait ends when the next one is due or bytes come.
        while (const auto byte = controller.ReadByte()) {
            const uint8_t b = *byte;
            if (write(master, &b, 1) != 1 && errno != EINTR) {
                return Fail(std::string("write: ") + std::strerror(errno));
            }
        }
        pollfd waiting{master, POLLIN, 0};
        const int ready = poll(&waiting, 1, controller.MillisecondsUntilNextReply());
        if (ready < 0 && errno != EINTR) {
            return Fail(std::string("poll: ") + std::strerror(errno));
        }
        if (ready > 0 && (waiting.revents & POLLIN) != 0) {
            uint8_t buffer[256];
            const ssize_t got = read(master, buffer, sizeof buffer);
            for (ssize_t i = 0; i < got; ++i) {
                controller.WriteByte(buffer[i]);
            }
        }
    }
    close(slave);
    close(master);
    std::fprintf(stderr, "kmr-sim: stopped\n");
    return 0;
}
