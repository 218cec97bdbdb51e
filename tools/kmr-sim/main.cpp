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
#include <vector>

#include "device/simulated_controller.h"
#include "files/program_file.h"
#include "model/program.h"
#include "model/variant.h"
#include "tools/file_model.h"
#include "tools/kmr-sim/options.h"
#include "tools/model_texts.h"

namespace {

volatile sig_atomic_t stopRequested = 0;

void OnSignal(int) {
    stopRequested = 1;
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

// SIGINT and SIGTERM are held back except while the loop waits, so that one arriving at any
// moment ends the wait at once; waitMask is the mask for the wait.
bool CatchStopSignals(sigset_t& waitMask) {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0 &&
           sigprocmask(SIG_BLOCK, &stop, &waitMask) == 0;
}

// Writes never block: a client that does not read must not hold the controller up.
bool MakeNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Answers that are due go out. One the terminal cannot take (its client does not read) is lost,
// as on a line whose receiver is full.
bool SendDueAnswers(SimulatedController& controller, int master) {
    while (const auto byte = controller.ReadByte()) {
        const uint8_t b = *byte;
        if (write(master, &b, 1) != 1 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
    }
    return true;
}

void TakeClientBytes(SimulatedController& controller, int master) {
    uint8_t buffer[256];
    const ssize_t got = read(master, buffer, sizeof buffer);
    for (ssize_t i = 0; i < got; ++i) {
        controller.WriteByte(buffer[i]);
    }
}

// The wait ends when the next answer is due, bytes come, or a stop signal arrives.
int Serve(SimulatedController& controller, int master, const sigset_t& waitMask) {
    while (stopRequested == 0) {
        if (!SendDueAnswers(controller, master)) {
            return Fail(std::string("write: ") + std::strerror(errno));
        }
        const int due = controller.MillisecondsUntilNextReply();
        const timespec timeout{due / 1000, (due % 1000) * 1'000'000L};
        pollfd waiting{master, POLLIN, 0};
        const int ready = ppoll(&waiting, 1, due < 0 ? nullptr : &timeout, &waitMask);
        if (ready < 0 && errno != EINTR) {
            return Fail(std::string("poll: ") + std::strerror(errno));
        }
        if (ready > 0 && (waiting.revents & POLLIN) != 0) {
            TakeClientBytes(controller, master);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const KmrSimParse parsed = ParseKmrSimOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok()) {
        std::fprintf(stderr, "kmr-sim: %s\n%s", parsed.error.c_str(), KmrSimUsageLine);
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(KmrSimUsage, stdout);
        return 0;
    }
    const KmrSimOptions& options = parsed.options;
    SimulatedController controller(options.simulator);
    if (!options.program.empty()) {
        InitialiseProgram();
        FileFailure failure;
        const LoadResult loaded = LoadProgramFile(options.program, &failure);
        bool unread = false;
        const ModelInfo* model = ProgramFileModelAt(options.program, &unread);
        if (loaded != LoadResult::Loaded && !unread && model != &Variant) {
            // The load's reason names the model of a file of another one.
            return Fail(options.program + ": not a program of the " + std::string(Variant.key) +
                        " model (" + (model == nullptr ? NoModelText() : failure.reason) + ")");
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

    sigset_t waitMask;
    if (!CatchStopSignals(waitMask) || !MakeNonBlocking(master)) {
        return Fail(std::strerror(errno));
    }
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);

    const int status = Serve(controller, master, waitMask);
    close(slave);
    close(master);
    if (status == 0) {
        std::fprintf(stderr, "kmr-sim: stopped\n");
    }
    return status;
}
