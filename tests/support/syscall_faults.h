#pragma once

#include <cstdlib>
#include <string>

// Failing system calls in a program the test runs, through strace's fault injection.

// strace may be missing, or tracing not allowed where the tests run.
inline bool StraceWorks() {
    return std::system("strace -f -o /dev/null true >/dev/null 2>&1") == 0;
}

// The prefix of a command whose first call of the system call fails with the error (ENOSPC, EIO,
// ...), as a full or failing disk makes it. The leak checker of a sanitized build cannot run
// under ptrace, so it is left out there.
inline std::string Failing(const char* call, const char* error) {
    return std::string(
               "env ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -o /dev/null "
               "-e trace=") +
           call + " -e inject=" + call + ":error=" + error + ":when=1 ";
}
