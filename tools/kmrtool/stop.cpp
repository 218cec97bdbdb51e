/*
 * Turns stop signals into a request to end, backed by a deadline. The constructor prepares the
 * farewell and the timer before it installs the handlers; a stop signal runs Stop, which starts
 * the grace time, and SIGALRM at its end runs EndNow. The destructor cancels the deadline and puts
 * the former handlers back. The state is file-wide, because a handler receives no object, so only
 * one StopOnSignals may exist at a time.
 */
#include "tools/kmrtool/stop.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <iterator>

#include "device/comm.h"

namespace {

constexpr int StopSignalNumbers[] = {SIGINT, SIGTERM};

// What the handlers read; set before they are installed.
char farewellText[256];
std::size_t farewellLength = 0;
timer_t graceTimer;
bool hasGraceTimer = false;
volatile std::sig_atomic_t graceRunning = 0;

struct sigaction savedStops[std::size(StopSignalNumbers)];
struct sigaction savedAlarm;

// Runs inside a signal handler, so it keeps to write and _exit, which are async-signal-safe; _exit
// skips destructors and atexit functions.
void EndNow(int) {
    if (farewellLength > 0) {
        (void)!write(STDERR_FILENO, farewellText, farewellLength);
    }
    _exit(1);
}

void OnStopSignal(int) {
    StopOnSignals::Stop();
}

void Install(int signal, void (*handler)(int), struct sigaction* saved) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, saved);
}

}  // namespace

StopOnSignals::StopOnSignals(const std::string& farewell, Term term) {
    farewellLength = 0;
    if (!farewell.empty()) {
        // One byte is kept for the line break: a farewell of 300 bytes is cut to 255, and the
        // break makes it 256.
        farewellLength = std::min(farewell.size(), sizeof farewellText - 1);
        std::memcpy(farewellText, farewell.data(), farewellLength);
        farewellText[farewellLength++] = '\n';
    }
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    hasGraceTimer = timer_create(CLOCK_MONOTONIC, &event, &graceTimer) == 0;
    graceRunning = 0;
    Install(SIGALRM, EndNow, &savedAlarm);
    for (std::size_t i = 0; i < std::size(StopSignalNumbers); ++i) {
        const int signal = StopSignalNumbers[i];
        sigaction(signal, nullptr, &savedStops[i]);
        const bool always = signal == SIGTERM && term == Term::Always;
        if (always || savedStops[i].sa_handler != SIG_IGN) {
            Install(signal, OnStopSignal, nullptr);
        }
    }
}

StopOnSignals::~StopOnSignals() {
    for (std::size_t i = 0; i < std::size(StopSignalNumbers); ++i) {
        sigaction(StopSignalNumbers[i], &savedStops[i], nullptr);
    }
    // The deadline is cancelled before SIGALRM gets its old handling back; an alarm after that
    // could meet the default action, which ends the process.
    if (hasGraceTimer) {
        timer_delete(graceTimer);
        hasGraceTimer = false;
    } else {
        alarm(0);
    }
    sigaction(SIGALRM, &savedAlarm, nullptr);
}

void StopOnSignals::Stop() {
    RequestLinkInterrupt();
    if (graceRunning != 0) {
        return;  // a later signal does not put the end off
    }
    graceRunning = 1;
    if (hasGraceTimer) {
        itimerspec grace{};
        grace.it_value.tv_nsec = StopGraceMilliseconds * 1'000'000L;
        timer_settime(graceTimer, 0, &grace, nullptr);
    } else {
        alarm(1);  // no timer to be had: the end comes later, but it comes
    }
}

bool StopOnSignals::Requested() {
    return LinkInterruptRequested();
}
