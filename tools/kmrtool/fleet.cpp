#include "tools/kmrtool/fleet.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "files/record_text.h"
#include "tools/kmrtool/command_line.h"

#ifdef KMR_HAS_SERIAL_PORT
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>

#include "device/comm.h"
#include "tools/kmrtool/fleet_progress.h"
#ifdef __linux__
#include <sys/prctl.h>
#endif
#endif

namespace {

using Clock = std::chrono::steady_clock;

// How often a controller's process tells its progress.
constexpr auto ProgressInterval = std::chrono::milliseconds(200);

// In a controller's process: the pipe to the parent; -1 elsewhere.
int reportPipe = -1;
// Whether the controller in this process took the program sent.
bool controllerWritten = false;

void SendReport(const nlohmann::ordered_json& message) {
    if (reportPipe < 0) {
        return;
    }
    const std::string line =
        message.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t wrote = write(reportPipe, line.data() + done, line.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return;  // the parent is gone; the job still ends as it would
        }
        done += static_cast<std::size_t>(wrote);
    }
}

std::string ReadWhole(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    return text;
}

struct CapturedRun {
    int status = StatusFailed;
    double seconds = 0;
    std::string out, err;
};

// The job with its standard output and error going into files of their own, which are then read:
// what it prints is the controller's, not the table's.
CapturedRun RunCaptured(const ControllerJob& run, const ListedPort& port) {
    CapturedRun captured;
    std::fflush(stdout);
    std::fflush(stderr);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr) {
        captured.err = std::string("no temporary file for its messages: ") + std::strerror(errno);
    } else {
        const int savedOut = dup(STDOUT_FILENO);
        const int savedErr = dup(STDERR_FILENO);
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        const Clock::time_point start = Clock::now();
        captured.status = run(port);
        captured.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(savedOut, STDOUT_FILENO);
        dup2(savedErr, STDERR_FILENO);
        close(savedOut);
        close(savedErr);
        captured.out = ReadWhole(out);
        captured.err = ReadWhole(err);
    }
    for (std::FILE* file : {out, err}) {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    return captured;
}

void TakeCaptured(const CapturedRun& captured, ControllerResult& result) {
    result.started = true;
    result.status = captured.status;
    result.seconds = captured.seconds;
    result.output = WithoutTrailingSpace(captured.out);
    SplitMessages(captured.err, result);
}

#ifdef KMR_HAS_SERIAL_PORT

volatile std::sig_atomic_t stopSignal = 0;

void OnStop(int signal) {
    stopSignal = signal;
}

void OnStopInController(int) {
    RequestLinkInterrupt();
}

constexpr int StopSignalNumbers[] = {SIGINT, SIGTERM};

// The parent reads its children's reports at most twenty times a second: polling all their
// pipes for every single report would cost more than the controllers' own work.
constexpr long PausePerWakeUp = 50'000'000L;

// While the parent runs the fleet: SIGINT and SIGTERM are held back except while it waits, so
// that one arriving at any moment ends the wait at once. A signal the caller ignored (a job
// started in the background) stays ignored.
class StopSignals {
  public:
    StopSignals() {
        sigset_t stop;
        sigemptyset(&stop);
        for (const int signal : StopSignalNumbers) {
            sigaddset(&stop, signal);
        }
        sigprocmask(SIG_BLOCK, &stop, &savedMask);
        waitMask = savedMask;
        struct sigaction action {};
        action.sa_handler = OnStop;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(StopSignalNumbers); ++i) {
            sigaction(StopSignalNumbers[i], nullptr, &savedActions[i]);
            if (savedActions[i].sa_handler != SIG_IGN) {
                sigaction(StopSignalNumbers[i], &action, nullptr);
                sigdelset(&waitMask, StopSignalNumbers[i]);
            }
        }
    }
    ~StopSignals() {
        for (std::size_t i = 0; i < std::size(StopSignalNumbers); ++i) {
            sigaction(StopSignalNumbers[i], &savedActions[i], nullptr);
        }
        sigprocmask(SIG_SETMASK, &savedMask, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    sigset_t savedMask;  // the caller's
    sigset_t waitMask;   // while the parent waits

  private:
    struct sigaction savedActions[std::size(StopSignalNumbers)];
};

// A stop signal in a controller's process ends the waits on its line, so that its exchange
// stops at the next byte it awaits; so does the parent's end.
void CatchStopInController(const sigset_t& callerMask, pid_t parent) {
    struct sigaction action {};
    action.sa_handler = OnStopInController;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : StopSignalNumbers) {
        struct sigaction current {};
        sigaction(signal, nullptr, &current);
        if (current.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) {
        RequestLinkInterrupt();
    }
#else
    (void)parent;
#endif
    sigprocmask(SIG_SETMASK, &callerMask, nullptr);
}

[[noreturn]] void ServeController(const ControllerJob& run, const ListedPort& port, int pipe,
                                  const sigset_t& callerMask, pid_t parent) {
    reportPipe = pipe;
    CatchStopInController(callerMask, parent);
    const CapturedRun captured = RunCaptured(run, port);
    SendReport({{"status", captured.status},
                {"seconds", captured.seconds},
                {"out", captured.out},
                {"err", captured.err}});
    std::fflush(nullptr);
    _exit(captured.status);
}

struct Child {
    pid_t pid = -1;
    int pipe = -1;  // open until the child's end has been read
    std::string pending;
    Clock::time_point start;
    bool reported = false;
};

void TakeMessage(const std::string& line, ControllerResult& result, FleetProgress& progress,
                 std::size_t row, bool& reported) {
    const nlohmann::json message = nlohmann::json::parse(line, nullptr, false);
    if (!message.is_object()) {
        return;
    }
    if (const auto p = message.find("progress"); p != message.end() && p->is_number_integer()) {
        progress.Percent(row, p->get<int>());
    }
    if (message.contains("written")) {
        result.written = true;
    }
    if (message.contains("status") && message["status"].is_number_integer()) {
        CapturedRun captured;
        captured.status = message["status"].get<int>();
        captured.seconds = message.value("seconds", 0.0);
        captured.out = message.value("out", "");
        captured.err = message.value("err", "");
        TakeCaptured(captured, result);
        reported = true;
    }
}

void TakeEnd(Child& child, ControllerResult& result) {
    close(child.pipe);
    child.pipe = -1;
    int raw = 0;
    while (waitpid(child.pid, &raw, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(raw)) {
        result.signal = WTERMSIG(raw);
    } else if (!child.reported) {
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : StatusFailed;
        result.reason = "it ended without its result";
    }
    if (!child.reported) {
        result.seconds = std::chrono::duration<double>(Clock::now() - child.start).count();
    }
}

// Reads what the child sent; false at its end.
bool ReadChild(Child& child, ControllerResult& result, FleetProgress& progress, std::size_t row) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(child.pipe, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno == EAGAIN) {
            return true;
        }
        if (got <= 0) {
            return false;
        }
        child.pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end = 0;
        while ((end = child.pending.find('\n')) != std::string::npos) {
            TakeMessage(child.pending.substr(0, end), result, progress, row, child.reported);
            child.pending.erase(0, end + 1);
        }
    }
}

void StartChildren(const std::vector<ListedPort>& ports, const ControllerJob& run,
                   const StopSignals& stop, std::vector<Child>& children,
                   std::vector<ControllerResult>& results) {
    const pid_t parent = getpid();
    for (std::size_t i = 0; i < ports.size(); ++i) {
        int ends[2];
        if (pipe(ends) != 0) {
            results[i].reason = std::string("no pipe: ") + std::strerror(errno);
            continue;
        }
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            for (std::size_t j = 0; j < i; ++j) {
                if (children[j].pipe >= 0) {
                    close(children[j].pipe);
                }
            }
            close(ends[0]);
            ServeController(run, ports[i], ends[1], stop.savedMask, parent);
        }
        close(ends[1]);
        if (pid < 0) {
            results[i].reason = std::string("no process: ") + std::strerror(errno);
            close(ends[0]);
            continue;
        }
        fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
        fcntl(ends[0], F_SETFD, FD_CLOEXEC);
        children[i] = {pid, ends[0], "", Clock::now(), false};
        results[i].started = true;
    }
}

void ForwardStop(std::vector<Child>& children, std::vector<ControllerResult>& results) {
    const int signal = stopSignal;
    stopSignal = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i].pipe >= 0) {
            kill(children[i].pid, signal);
            results[i].interrupted = true;
        }
    }
}

std::vector<ControllerResult> RunInProcesses(const std::vector<ListedPort>& ports,
                                             const FleetJob& job, const ControllerJob& run) {
    std::vector<ControllerResult> results(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        results[i].port = ports[i];
    }
    std::vector<Child> children(ports.size());
    FleetProgress progress(ports);
    const StopSignals stop;
    StartChildren(ports, run, stop, children, results);
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (!results[i].started) {
            progress.Ended(i, ResultText(results[i], job));
        }
    }
    progress.Draw(true);
    for (;;) {
        std::vector<pollfd> waiting;
        std::vector<std::size_t> rows;
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (children[i].pipe >= 0) {
                waiting.push_back({children[i].pipe, POLLIN, 0});
                rows.push_back(i);
            }
        }
        if (waiting.empty()) {
            break;
        }
        // The progress is redrawn at most ten times a second.
        const timespec drawInterval{0, 100'000'000L};
        const int ready = ppoll(waiting.data(), waiting.size(), &drawInterval, &stop.waitMask);
        if (stopSignal != 0) {
            ForwardStop(children, results);
        }
        for (std::size_t k = 0; ready > 0 && k < waiting.size(); ++k) {
            const std::size_t i = rows[k];
            if (waiting[k].revents != 0 && !ReadChild(children[i], results[i], progress, i)) {
                TakeEnd(children[i], results[i]);
                progress.Ended(i, ResultText(results[i], job));
            }
        }
        progress.Draw();
        // Reports of many controllers gather meanwhile, and are read at one wake-up; a stop
        // signal still ends the pause at once.
        const timespec pause{0, PausePerWakeUp};
        ppoll(nullptr, 0, &pause, &stop.waitMask);
        if (stopSignal != 0) {
            ForwardStop(children, results);
        }
    }
    progress.Draw(true);
    return results;
}

#else

// Without a serial port backend only the built-in simulated controller can be reached, so the
// controllers are served one after another in this process (the fuzz target runs kmrtool so,
// where a process of its own per controller would be wrong).
std::vector<ControllerResult> RunHere(const std::vector<ListedPort>& ports,
                                      const ControllerJob& run) {
    std::vector<ControllerResult> results;
    for (const ListedPort& port : ports) {
        ControllerResult result;
        result.port = port;
        controllerWritten = false;
        TakeCaptured(RunCaptured(run, port), result);
        result.written = controllerWritten;
        results.push_back(result);
    }
    return results;
}

#endif

}  // namespace

void ReportFleetProgress(int percent) {
    // The parent draws a few times a second; every report more would only wake it.
    static Clock::time_point last;
    const Clock::time_point now = Clock::now();
    if (reportPipe < 0 || (percent < 100 && now - last < ProgressInterval)) {
        return;
    }
    last = now;
    SendReport({{"progress", percent}});
}

void ReportFleetWritten() {
    controllerWritten = true;
    SendReport({{"written", true}});
}

int RunFleet(const std::vector<ListedPort>& ports, const FleetJob& job, bool json,
             const ControllerJob& run) {
#ifdef KMR_HAS_SERIAL_PORT
    const std::vector<ControllerResult> results = RunInProcesses(ports, job, run);
#else
    const std::vector<ControllerResult> results = RunHere(ports, run);
#endif
    bool all = true;
    for (const ControllerResult& r : results) {
        for (const std::string& note : r.notes) {
            // The notes are the controller's own lines, already made safe for a terminal.
            std::fprintf(stderr, "kmrtool: %s: %s\n", TerminalText(ShownName(r.port)).c_str(),
                         note.c_str());
        }
        all = all && Succeeded(r);
    }
    const std::string text = json ? JsonText(FleetJson(results, job)) : FleetTable(results, job);
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return all ? StatusDone : StatusFailed;
}
