#pragma once

#include <string>

// Ctrl+C and SIGTERM while kmrtool serves a controller. The signal asks every link to stop
// (RequestLinkInterrupt: each wait on a line ends within a slice, and the job ends with its
// reason); a job that has not ended StopGraceMilliseconds later, whatever it waits for (a
// connect, a write to a line that does not drain), ends with the process, which tells its
// farewell on standard error first and exits with status 1.
inline constexpr int StopGraceMilliseconds = 120;

class StopOnSignals {
  public:
    // SIGINT and SIGTERM stop the job, unless the caller ignored them (a job started in the
    // background); always: SIGTERM too. farewell: one line, or empty for none.
    enum class Term { AsTheCallerHadIt, Always };
    explicit StopOnSignals(const std::string& farewell, Term term = Term::AsTheCallerHadIt);
    ~StopOnSignals();  // the signals are handled as before
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    // What a stop signal does, for a stop that does not come as one; safe in a signal handler.
    static void Stop();
    static bool Requested();
};
