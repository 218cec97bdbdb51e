#pragma once

#include <functional>
#include <string>
#include <vector>

#include "device/exchanges.h"
#include "device/link.h"
#include "model/program.h"
#include "model/program_compare.h"
#include "tools/kmrtool/command_line.h"
#include "tools/kmrtool/controller_job.h"

// A controller for kmrtool's commands: its link, reading its program as receive writes it, and
// saving that. These functions print nothing: each tells what happened with a one-line reason,
// and the job that serves the controller returns it in its outcome.

// The options of kmrtool's lines: the reply time-out, and a stop request (Ctrl+C, SIGTERM)
// ends every wait.
LineOptions ToolLineOptions();

// Runs job with what the lines want around them (Qt's lines an application object).
JobOutcome WithLineSupport(const std::function<JobOutcome()>& job);

// The command for one controller: job on device, its progress as a bar on a terminal, Ctrl+C
// and SIGTERM stopping it; then its output on standard output, its notes and its reason on
// standard error. Returns its status.
int RunForOneController(const ControllerJob& job, const std::string& device);
// Prints outcome as the command for one controller does; returns its status.
int TellOutcome(const JobOutcome& outcome);

// Opens link on device; false and the one-line reason when it cannot be opened.
bool OpenToolLink(Link& link, const std::string& device, std::string& reason);

// A link of its own for one controller, with kmrtool's line options, opened on device; then work
// on it. A link that does not open fails the outcome with its reason and StatusUnreachable; the
// line's remark for the user becomes a note.
JobOutcome OnController(const std::string& device,
                        const std::function<void(Link& link, JobOutcome& outcome)>& work);
// Fails outcome with reason.
void FailJob(JobOutcome& outcome, std::string reason, int status = 1);
// The reader of an exchange that counts the bytes that came from the controller.
class CountingReader : public ByteReader {
  public:
    explicit CountingReader(Link& link) : ByteReader(link) {}
    uint16_t Read(uint8_t& b) override;
    std::size_t BytesCome() const { return bytes; }

  private:
    std::size_t bytes = 0;
};
// Whether a failed exchange had no answer at all: not one byte came, and no stop ended it. As a
// job's first exchange, the controller was then not reached.
bool NothingAnswered(const ExchangeResult& result, const CountingReader& reader);
// The status of a job whose first exchange failed so.
inline int FirstExchangeStatus(bool nothingAnswered) {
    return nothingAnswered ? StatusUnreachable : StatusFailed;
}

// Which blocks of a read may come with a bad check byte: none; any, the program is taken as it
// came; or any but the first, which holds the position count.
enum class DamagedBlocks { Refuse, Accept, RefuseInHead };

enum class ReadFailure { None, Exchange, Damaged, Limits };
struct ControllerRead {
    ReadFailure failure = ReadFailure::None;
    std::string reason;   // why the read failed
    std::string note;     // what was changed to keep the program's limits; empty when nothing was
    std::string damaged;  // which blocks came damaged; empty when none did
    bool nothingAnswered = false;  // the exchange failed so (see NothingAnswered)
    ProgramRecord record;
    bool ok() const { return failure == ReadFailure::None; }
};

// 'R' on the open link, decoded as a loaded file would be: the start-up defaults, then what the
// controller sent. Decoding goes through Program, which it leaves holding record.
ControllerRead ReadControllerProgram(Link& link, DamagedBlocks damaged,
                                     const ProgressFunction& progress = {});

// Saves record (a program read from a controller) atomically, through Program; false and the
// one-line reason when it cannot be saved.
bool SaveControllerProgram(const ProgramRecord& record, const std::string& path,
                           std::string& reason);

// A bar on standard error, for a command that serves one controller, only when a person
// watches it. A job of several steps gets a line for each, named after it.
class ProgressBar {
  public:
    ProgressBar();
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    void Show(int percent);
    // The bar that follows is the step's, on a line of its own.
    void Step(const std::string& name);
    // One line after the bars ("written and verified").
    void Line(const std::string& text);
    ProgressFunction Function() {
        return [this](int percent) { Show(percent); };
    }
    std::function<void(const std::string&)> StepFunction() {
        return [this](const std::string& name) { Step(name); };
    }

  private:
    void EndLine();

    bool shown;
    bool drawn = false;
    std::string step;
};

// What a program read back from a controller is compared on: the tracks and the bytes of the
// descriptions its image carries, and no grid.
CompareScope ControllerScope();
