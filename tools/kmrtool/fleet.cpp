#include "tools/kmrtool/fleet.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "device/comm.h"
#include "device/transfer_image.h"
#include "files/record_text.h"
#include "tools/kmrtool/command_line.h"

#ifdef KMR_HAS_SERIAL_PORT
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>

#include "tools/kmrtool/fleet_progress.h"
#include "tools/kmrtool/stop.h"
#ifdef __linux__
#include <sys/prctl.h>
#endif
#endif

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The outcome as the parent takes it: the texts already safe for a terminal, since the table,
// the JSON and the notes all show them so.
nlohmann::ordered_json OutcomeMessage(const JobOutcome& outcome, double seconds) {
    nlohmann::ordered_json notes = nlohmann::ordered_json::array();
    for (const std::string& note : outcome.notes) {
        notes.push_back(TerminalText(note));
    }
    return {{"status", outcome.status},
            {"reason", TerminalText(outcome.reason)},
            {"notes", notes},
            {"output", outcome.output},
            {"written", outcome.written},
            {"seconds", seconds}};
}

std::string TextOf(const nlohmann::ordered_json& message, const char* key) {
    const auto value = message.find(key);
    return value != message.end() && value->is_string() ? value->get<std::string>() : "";
}

bool FlagOf(const nlohmann::ordered_json& message, const char* key) {
    const auto value = message.find(key);
    return value != message.end() && value->is_boolean() && value->get<bool>();
}

void TakeOutcome(const nlohmann::ordered_json& message, ControllerResult& result) {
    if (const auto status = message.find("status");
        status != message.end() && status->is_number_integer()) {
        result.status = status->get<int>();
    }
    result.reason = TextOf(message, "reason");
    result.output = WithoutTrailingSpace(TextOf(message, "output"));
    result.written = result.written || FlagOf(message, "written");
    if (const auto seconds = message.find("seconds");
        seconds != message.end() && seconds->is_number()) {
        result.seconds = seconds->get<double>();
    }
    result.notes.clear();
    if (const auto notes = message.find("notes"); notes != message.end() && notes->is_array()) {
        for (const nlohmann::ordered_json& note : *notes) {
            if (note.is_string()) {
                result.notes.push_back(note.get<std::string>());
            }
        }
    }
}

#ifdef KMR_HAS_SERIAL_PORT

// How often a controller's process tells its progress.
constexpr auto ProgressInterval = std::chrono::milliseconds(200);
// How long a controller that was told to stop may take before it is killed: a little longer
// than its own grace after a stop signal.
constexpr auto KillGrace = std::chrono::milliseconds(StopGraceMilliseconds + 60);
// The parent reads its children's reports at most twenty times a second: polling all their
// pipes for every single report would cost more than the controllers' own work.
constexpr auto PausePerWakeUp = std::chrono::milliseconds(50);
// The progress is redrawn at most ten times a second.
constexpr auto DrawInterval = std::chrono::milliseconds(100);

volatile std::sig_atomic_t stopSignal = 0;

void OnStop(int signal) {
    stopSignal = signal;
}

constexpr int StopSignalNumbers[] = {SIGINT, SIGTERM};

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

// A controller's process tells the parent through its pipe: its progress, the moment its
// controller took the program, and at the end its outcome.
class ParentPipe {
  public:
    explicit ParentPipe(int pipe) : pipe(pipe) {}

    void Progress(int percent) {
        // The parent draws a few times a second; every report more would only wake it.
        const Clock::time_point now = Clock::now();
        if (percent < 100 && now - lastProgress < ProgressInterval) {
            return;
        }
        lastProgress = now;
        Send({{"progress", percent}});
    }
    void Send(const nlohmann::ordered_json& message) const {
        const std::string line =
            message.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
        std::size_t done = 0;
        while (done < line.size()) {
            const ssize_t wrote = write(pipe, line.data() + done, line.size() - done);
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                return;  // the parent is gone; the job still ends as it would
            }
            done += static_cast<std::size_t>(wrote);
        }
    }

  private:
    int pipe;
    Clock::time_point lastProgress;
};

// A stop signal in a controller's process ends the waits on its line, so that its exchange
// stops at the next byte it awaits, and the process ends within a grace whatever it waits
// for. SIGTERM is the parent's: it forwards every stop so, and the parent's end comes so too.
[[noreturn]] void ServeController(const ControllerJob& run, const ListedPort& port, int pipe,
                                  const sigset_t& callerMask, pid_t parent) {
    const StopOnSignals stop("", StopOnSignals::Term::Always);
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) {
        StopOnSignals::Stop();  // the parent ended before the line above
    }
#else
    (void)parent;
#endif
    sigprocmask(SIG_SETMASK, &callerMask, nullptr);
    ParentPipe toParent(pipe);
    const Clock::time_point start = Clock::now();
    const JobOutcome outcome = run(port, {[&toParent](int percent) { toParent.Progress(percent); },
                                          [&toParent] {
                                              toParent.Send({{"written", true}});
                                          },
                                          [&toParent](const std::string& step) {
                                              toParent.Send({{"step", step}});
                                          }});
    toParent.Send(OutcomeMessage(outcome, SecondsSince(start)));
    std::fflush(nullptr);
    _exit(outcome.status);
}

struct Child {
    pid_t pid = -1;
    int pipe = -1;  // open until the child's end has been read
    std::string pending;
    Clock::time_point start;
    Clock::time_point bound;  // when it is stopped without a result
    bool reported = false;
    bool stopSent = false;
    Clock::time_point killAt;  // after the stop, unless it has ended
    bool killed = false;
};

void TakeMessage(const std::string& line, Child& child, ControllerResult& result,
                 FleetProgress& progress, std::size_t row) {
    const nlohmann::ordered_json message = nlohmann::ordered_json::parse(line, nullptr, false);
    if (!message.is_object()) {
        return;
    }
    if (const auto step = message.find("step"); step != message.end() && step->is_string()) {
        progress.Step(row, TerminalText(step->get<std::string>()));
    }
    if (const auto p = message.find("progress"); p != message.end() && p->is_number_integer()) {
        progress.Percent(row, p->get<int>());
    }
    if (FlagOf(message, "written")) {
        result.written = true;
    }
    if (const auto status = message.find("status");
        status != message.end() && status->is_number_integer()) {
        TakeOutcome(message, result);
        child.reported = true;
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
        if (!result.overdue) {
            result.reason =
                child.stopSent ? "stopped before it had a result" : "it ended without its result";
        }
    }
    if (result.overdue) {
        // The bound says why it ended; a signal it took then is the bound's own.
        result.signal = 0;
        result.status = StatusFailed;
    }
    if (!child.reported) {
        result.seconds = SecondsSince(child.start);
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
            TakeMessage(child.pending.substr(0, end), child, result, progress, row);
            child.pending.erase(0, end + 1);
        }
    }
}

void StartChildren(const std::vector<ListedPort>& ports, const ControllerJob& run,
                   double boundSeconds, const std::vector<std::string>& refusals,
                   const StopSignals& stop, std::vector<Child>& children,
                   std::vector<ControllerResult>& results) {
    const pid_t parent = getpid();
    const auto bound =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(boundSeconds));
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (i < refusals.size() && !refusals[i].empty()) {
            results[i].reason = refusals[i];
            continue;
        }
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
        const Clock::time_point now = Clock::now();
        children[i].pid = pid;
        children[i].pipe = ends[0];
        children[i].start = now;
        children[i].bound = now + bound;
        results[i].started = true;
        results[i].boundSeconds = boundSeconds;
    }
}

void StopChild(Child& child, Clock::time_point now) {
    if (!child.stopSent) {
        kill(child.pid, SIGTERM);
        child.stopSent = true;
        child.killAt = now + KillGrace;
    }
}

// Forwards a stop signal to every controller still running.
void ForwardStop(std::vector<Child>& children, std::vector<ControllerResult>& results) {
    stopSignal = 0;
    const Clock::time_point now = Clock::now();
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i].pipe >= 0) {
            StopChild(children[i], now);
            results[i].interrupted = true;
        }
    }
}

// Stops a controller past its bound and kills one that outlived its grace after a stop; the
// time until the next of these is due.
Clock::duration KeepBounds(std::vector<Child>& children, std::vector<ControllerResult>& results) {
    const Clock::time_point now = Clock::now();
    Clock::duration next = Clock::duration::max();
    for (std::size_t i = 0; i < children.size(); ++i) {
        Child& child = children[i];
        if (child.pipe < 0 || child.killed) {
            continue;
        }
        if (!child.stopSent && now >= child.bound) {
            StopChild(child, now);
            results[i].overdue = true;
        }
        if (child.stopSent && now >= child.killAt) {
            kill(child.pid, SIGKILL);
            child.killed = true;
            continue;
        }
        next = std::min(next, (child.stopSent ? child.killAt : child.bound) - now);
    }
    return next;
}

timespec TimespecOf(Clock::duration wait) {
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::max(wait, Clock::duration::zero()));
    return {static_cast<time_t>(nanoseconds.count() / 1'000'000'000),
            static_cast<long>(nanoseconds.count() % 1'000'000'000)};
}

std::vector<ControllerResult> RunInProcesses(const std::vector<ListedPort>& ports,
                                             const FleetJob& job, const ControllerJob& run,
                                             double boundSeconds,
                                             const std::vector<std::string>& refusals) {
    FleetProgress progress(ports);
    const auto endText = [&job](const ControllerResult& r) { return ResultText(r, job); };
    std::vector<ControllerResult> results(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        results[i].port = ports[i];
    }
    std::vector<Child> children(ports.size());
    const StopSignals stop;
    StartChildren(ports, run, boundSeconds, refusals, stop, children, results);
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (!results[i].started) {
            progress.Ended(i, endText(results[i]));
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
        const timespec wait =
            TimespecOf(std::min<Clock::duration>(DrawInterval, KeepBounds(children, results)));
        const int ready = ppoll(waiting.data(), waiting.size(), &wait, &stop.waitMask);
        if (stopSignal != 0) {
            ForwardStop(children, results);
        }
        for (std::size_t k = 0; ready > 0 && k < waiting.size(); ++k) {
            const std::size_t i = rows[k];
            if (waiting[k].revents != 0 && !ReadChild(children[i], results[i], progress, i)) {
                TakeEnd(children[i], results[i]);
                progress.Ended(i, endText(results[i]));
            }
        }
        progress.Draw();
        // Reports of many controllers gather meanwhile, and are read at one wake-up; a stop
        // signal, and a bound or a grace that runs out, still end the pause at once. Once
        // controllers were told to stop, their ends are taken as they come.
        const bool stopping = std::any_of(children.begin(), children.end(),
                                          [](const Child& c) { return c.stopSent; });
        const timespec pause = TimespecOf(std::min<Clock::duration>(
            stopping ? Clock::duration::zero() : PausePerWakeUp, KeepBounds(children, results)));
        ppoll(nullptr, 0, &pause, &stop.waitMask);
        if (stopSignal != 0) {
            ForwardStop(children, results);
        }
    }
    progress.Finish();
    return results;
}

#else

// Without a serial port backend only the built-in simulated controller can be reached, so the
// controllers are served one after another in this process (the fuzz target runs kmrtool so,
// where a process of its own per controller would be wrong); nothing here can stop one, so
// there is no bound either.
std::vector<ControllerResult> RunHere(const std::vector<ListedPort>& ports,
                                      const ControllerJob& run,
                                      const std::vector<std::string>& refusals) {
    std::vector<ControllerResult> results;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const ListedPort& port = ports[i];
        ControllerResult result;
        result.port = port;
        if (i < refusals.size() && !refusals[i].empty()) {
            result.reason = refusals[i];
            results.push_back(result);
            continue;
        }
        result.started = true;
        const Clock::time_point start = Clock::now();
        const JobOutcome outcome = run(port, {});
        TakeOutcome(OutcomeMessage(outcome, SecondsSince(start)), result);
        results.push_back(result);
    }
    return results;
}

#endif

}  // namespace

double ControllerBoundSeconds(const JobExchanges& exchanges, uint32_t replyMilliseconds) {
    // 10 bits a byte at 9600 baud.
    constexpr double ByteSeconds = 10.0 / 9600;
    // A transfer: STX, ACK, the command, ACK; the blocks with their check bytes, each answered
    // by an ACK; ETX, ACK. A short exchange: the same handshakes around a few bytes.
    const double transferBytes = 6.0 + static_cast<double>(VariantImageLayout.blocks()) *
                                           (static_cast<double>(BlockSize) + 2);
    constexpr double ShortBytes = 10;
    // The controller may take a reply time-out over each answer of the handshakes; a short
    // exchange's own bytes are one answer more. The opening of the line (a device server's
    // connect, its greeting and negotiation) may take two.
    constexpr double HandshakeAnswers = 3;
    constexpr double OpeningAnswers = 2;
    constexpr double MarginSeconds = 2;
    const double reply = replyMilliseconds / 1000.0;
    const double transfers = exchanges.transfers;
    const double shorts = exchanges.shortExchanges;
    return OpeningAnswers * reply +
           transfers * (transferBytes * ByteSeconds + HandshakeAnswers * reply) +
           shorts * (ShortBytes * ByteSeconds + (HandshakeAnswers + 1) * reply) + MarginSeconds;
}

std::vector<ControllerResult> ServeControllers(const std::vector<ListedPort>& ports,
                                               const FleetJob& job, const ControllerJob& run,
                                               double boundSeconds,
                                               const std::vector<std::string>& refusals) {
#ifdef KMR_HAS_SERIAL_PORT
    return RunInProcesses(ports, job, run, boundSeconds, refusals);
#else
    (void)job;
    (void)boundSeconds;
    return RunHere(ports, run, refusals);
#endif
}

int RunFleet(const std::vector<ListedPort>& ports, const FleetJob& job, bool json,
             const ControllerJob& run, const std::vector<std::string>& refusals) {
    const double bound = ControllerBoundSeconds(job.exchanges, ReplyTimeoutMilliseconds());
    const std::vector<ControllerResult> results =
        ServeControllers(ports, job, run, bound, refusals);
    for (const ControllerResult& r : results) {
        for (const std::string& note : r.notes) {
            // The notes are the controller's own lines, already made safe for a terminal.
            std::fprintf(stderr, "kmrtool: %s: %s\n", TerminalText(ShownName(r.port)).c_str(),
                         note.c_str());
        }
    }
    const std::string text = json ? JsonText(FleetJson(results, job)) : FleetTable(results, job);
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return FleetStatus(results);
}
