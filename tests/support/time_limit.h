#pragma once

#include <csignal>
#include <cstring>

#include <unistd.h>

// Ends the test binary with a message when its scope lasts longer than the given seconds: a call
// that blocks for ever (the open of a FIFO nobody writes) then fails the run instead of hanging
// it.
class TimeLimit {
  public:
    explicit TimeLimit(unsigned seconds) {
        std::signal(SIGALRM, [](int) {
            constexpr char message[] = "\nthe test ran out of time: a call blocked\n";
            (void)!write(STDERR_FILENO, message, std::strlen(message));
            _exit(1);
        });
        alarm(seconds);
    }
    ~TimeLimit() { alarm(0); }
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;
};
