#pragma once

#include <functional>
#include <string>
#include <vector>

#include "device/exchanges.h"
#include "model/program.h"
#include "model/program_compare.h"

// A controller for kmrtool's commands: its port, reading its program as receive writes it, and
// saving that. These functions print nothing: each tells what happened with a one-line reason,
// and the command that serves the controller prints it.

// Runs job with what the ports need around it, and closes the port after it.
int RunOnPort(const std::function<int()>& job);

// The options of kmrtool's lines: the reply time-out, and a stop request (Ctrl+C, SIGTERM in a
// fleet's controller) ends every wait.
LineOptions ToolLineOptions();

// Opens the port of device; false and the one-line reason when it cannot be opened.
bool OpenToolPort(const std::string& device, std::string& reason);

// Why an exchange failed; a lost line names its device and the system's reason.
std::string ExchangeFailureText(const ExchangeResult& result);

// Which blocks of a read may come with a bad check byte: none; any, the program is taken as it
// came; or any but the first, which holds the position count.
enum class DamagedBlocks { Refuse, Accept, RefuseInHead };

enum class ReadFailure { None, Exchange, Damaged, Limits };
struct ControllerRead {
    ReadFailure failure = ReadFailure::None;
    std::string reason;   // why the read failed
    std::string note;     // what was changed to keep the program's limits; empty when nothing was
    std::string damaged;  // which blocks came damaged; empty when none did
    ProgramRecord record;
    bool ok() const { return failure == ReadFailure::None; }
};

// 'R' on the open port, decoded into Program as a loaded file would be: the start-up defaults,
// then what the controller sent. On success record is a copy of Program.
ControllerRead ReadControllerProgram(DamagedBlocks damaged, const ProgressFunction& progress = {});

// Saves the program that the last successful ReadControllerProgram left in Program, atomically;
// false and the one-line reason when it cannot be saved.
bool SaveControllerProgram(const std::string& path, std::string& reason);

// A bar on standard error, for a command that serves one controller, only when a person
// watches it.
class ProgressBar {
  public:
    ProgressBar();
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    void Show(int percent);
    ProgressFunction Function() {
        return [this](int percent) { Show(percent); };
    }

  private:
    bool shown;
    bool drawn = false;
};

// What a program read back from a controller is compared on: the tracks and the bytes of the
// descriptions its image carries, and no grid.
CompareScope ControllerScope();
