/*
 * Carries out send, receive, position and zero against one controller or many. The parser fills
 * one Arguments per command, and RunForPorts decides whether it runs for one port or as a fleet.
 * Either way each job gets a copy of the arguments with its own port and ends in RunDeviceCommand,
 * which picks the command's function. That function opens no line itself: it hands its exchanges
 * to OnController and reports the result as a JobOutcome. Send does its file checks and loading
 * before that, and its backup, write and verify steps follow in this order on one link.
 */
#include "tools/kmrtool/device_commands.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/exchanges.h"
#include "model/gray.h"
#include "model/program.h"
#include "model/program_compare.h"
#include "tools/kmrtool/compare.h"
#include "tools/kmrtool/controller.h"
#include "tools/kmrtool/fleet_command.h"
#include "tools/kmrtool/load_program.h"

#ifdef KMR_HAS_SERIAL_PORT
#include "device/make_line.h"
#endif

namespace {

// The controller's program saved before anything is written.
bool Backup(Link& link, const std::string& path, const ProgressFunction& progress,
            JobOutcome& outcome) {
    // Damaged blocks fail the read, so that a backup that is saved never holds doubtful data. The
    // return value then stops the send before the write.
    const ControllerRead read = ReadControllerProgram(link, DamagedBlocks::Refuse, progress);
    if (!read.ok()) {
        FailJob(outcome,
                "send failed: the backup could not be read: " + read.reason + "; nothing written",
                FirstExchangeStatus(read.nothingAnswered));
        return false;
    }
    if (!read.note.empty()) {
        outcome.notes.push_back("backup: " + read.note);
    }
    // By now the controller has answered, so a failure to save is an ordinary failed job and takes
    // no status from FirstExchangeStatus.
    if (std::string reason; !SaveControllerProgram(read.record, path, reason)) {
        FailJob(outcome,
                "send failed: the backup could not be saved: " + reason + "; nothing written");
        return false;
    }
    return true;
}

// After a backup the controller was reached: a write that then has no answer failed on it.
bool Write(Link& link, const ProgramRecord& program, bool afterBackup, const JobReport& report,
           JobOutcome& outcome) {
    TransferImageBytes image{};
    BuildTransferImage(program, VariantImageLayout, image);
    // The reader is kept beside the result because NothingAnswered needs both to tell a silent
    // controller from an exchange that broke off.
    CountingReader reader(link);
    const ExchangeResult r = SendImageExchange(image, VariantImageLayout, reader, report.progress);
    if (!r.ok()) {
        FailJob(outcome, "send failed: " + DescribeLinkFailure(link, r),
                FirstExchangeStatus(!afterBackup && NothingAnswered(r, reader)));
        return false;
    }
    // Set as soon as the write has succeeded, before the verify: a job whose verify fails
    // afterwards still tells that the controller took the new program.
    outcome.written = true;
    if (report.written) {
        report.written();
    }
    return true;
}

// The program read back is compared on what the controller holds.
bool Verify(Link& link, const ProgramRecord& program, const std::string& fileName,
            const ProgressFunction& progress, JobOutcome& outcome) {
    const ControllerRead read = ReadControllerProgram(link, DamagedBlocks::Refuse, progress);
    if (!read.ok()) {
        FailJob(outcome, "verify failed: the program could not be read back: " + read.reason);
        return false;
    }
    if (!read.note.empty()) {
        outcome.notes.push_back("verify: " + read.note);
    }
    // ControllerScope limits the comparison, since a program file also has fields that do not come
    // back from the controller; comparing those would fail a good write.
    const ProgramComparison comparison = ComparePrograms(program, read.record, ControllerScope());
    if (!comparison.Equal()) {
        FailJob(outcome,
                "verify failed: " + FirstDifference(comparison, fileName, "the controller"));
        return false;
    }
    return true;
}

}  // namespace

// Runs the steps in a fixed order, and the first that fails ends the job with its reason in the
// outcome. The backup has to come before the write, which replaces what it saves. An empty backup
// path means no backup. The summary is set only when all the steps asked for have succeeded.
JobOutcome SendToController(Link& link, const ProgramRecord& program, const std::string& fileName,
                            const SendSafety& safety, const JobReport& report) {
    // Calling an empty std::function throws, so a report without a step function is passed over.
    // The same holds for written in Write.
    const auto begin = [&report](const char* step) {
        if (report.step) {
            report.step(step);
        }
    };
    JobOutcome outcome;
    const bool backup = !safety.backup.empty();
    if (backup) {
        begin("backup");
        if (!Backup(link, safety.backup, report.progress, outcome)) {
            return outcome;
        }
    }
    begin("write");
    if (!Write(link, program, backup, report, outcome)) {
        return outcome;
    }
    if (safety.verify) {
        begin("verify");
        if (!Verify(link, program, fileName, report.progress, outcome)) {
            return outcome;
        }
    }
    outcome.summary = safety.verify ? "written and verified" : "written";
    return outcome;
}

namespace {

// The options of all four commands in one type; each command fills only those it offers and leaves
// the rest at their defaults. Jobs work on copies, in which port, output, operand and backup can
// be replaced for one controller.
struct Arguments {
    std::string command;
    std::string operand;  // the file to send, or the zero point
    std::string port;
    std::string output;
    bool acceptDamaged = false;
    SendSafety safety;
    // Many controllers: --port more than once, --ports FILE; --json for the table.
    FleetPorts fleet;
    bool json = false;
};

JobOutcome Send(const Arguments& a, const JobReport& report) {
    JobOutcome loaded;
    // The backup would replace the file to send before it is read.
    if (!a.safety.backup.empty() && IsSameFile(a.safety.backup, a.operand)) {
        FailJob(loaded, "--backup " + a.safety.backup + " is the file to send", StatusBadArguments);
        return loaded;
    }
    std::string note;
    // Loading comes before OnController, so a file that cannot be used ends the job without any
    // exchange. The loader's note is kept until there is an outcome to put it in.
    if (std::string line; !LoadProgramForTool(a.operand, line, &note)) {
        FailJob(loaded, line);
        return loaded;
    }
    // The job's own copy of the global record: the write and the verify both use it, so they
    // cannot disagree about what was sent.
    const ProgramRecord program = Program;
    JobOutcome outcome = OnController(a.port, [&](Link& link, JobOutcome& sent) {
        sent = SendToController(link, program, a.operand, a.safety, report);
    });
    if (!note.empty()) {
        // Put in front, because the file was loaded before anything the other notes tell of.
        outcome.notes.insert(outcome.notes.begin(), note);
    }
    return outcome;
}

JobOutcome Receive(const Arguments& a, const JobReport& report) {
    return OnController(a.port, [&](Link& link, JobOutcome& outcome) {
        const ControllerRead read = ReadControllerProgram(
            link, a.acceptDamaged ? DamagedBlocks::Accept : DamagedBlocks::Refuse, report.progress);
        // This has to come before the general check, which would report the damage without naming
        // the option that accepts it. With --accept-damaged the read goes on to the save instead.
        if (read.failure == ReadFailure::Damaged) {
            FailJob(outcome, "receive failed: " + read.reason +
                                 "; nothing written (--accept-damaged writes it)");
            return;
        }
        if (!read.ok()) {
            FailJob(outcome, "receive failed: " + read.reason,
                    FirstExchangeStatus(read.nothingAnswered));
            return;
        }
        if (!read.note.empty()) {
            outcome.notes.push_back(read.note);
        }
        if (std::string reason; !SaveControllerProgram(read.record, a.output, reason)) {
            FailJob(outcome, reason);
            return;
        }
        // Told only after the save has succeeded, since the note says that the file was written.
        // It is filled when damaged blocks were accepted.
        if (!read.damaged.empty()) {
            outcome.notes.push_back(read.damaged + "; written to " + a.output + " all the same");
        }
    });
}

// The query has two replies that can fail, the position and the closing one. Only a failure of the
// first can mean that the controller was never reached, so only that one takes its status from
// FirstExchangeStatus.
JobOutcome Position(const Arguments& a) {
    return OnController(a.port, [](Link& link, JobOutcome& outcome) {
        CountingReader reader(link);
        const PositionReply reply = QueryPositionExchange(reader);
        if (!reply.result.ok()) {
            FailJob(outcome, "position failed: " + DescribeLinkFailure(link, reply.result),
                    FirstExchangeStatus(NothingAnswered(reply.result, reader)));
            return;
        }
        if (!reply.etxReply.ok()) {
            FailJob(outcome,
                    "position failed: " +
                        DescribeLinkFailure(link, {ExchangePhase::Closing, 0, reply.etxReply}));
            return;
        }
        // Checked before decoding, as a value outside the range is no position. The message shows
        // the raw value in hexadecimal, as it was received.
        if (reply.raw >= MaxPositions) {
            char text[80];
            std::snprintf(text, sizeof text, "position failed: the controller reported 0x%04X",
                          reply.raw);
            FailJob(outcome, text);
            return;
        }
        // The controller reports its position in Gray code: raw 3, binary 11, decodes to 2. The
        // number printed counts from 0, unlike the zero point, which counts from 1.
        outcome.output = std::to_string(GrayDecode(reply.raw)) + "\n";
    });
}

// The controller's own position count bounds the zero point; only its program tells it. The
// count is in the first block: damaged, it may be wrong, and the zero point is not set on a
// guess.
bool ReadPositionCount(Link& link, uint16_t& positions, JobOutcome& outcome) {
    // Damage outside the first block does not matter here, because nothing but the position count
    // is used, so the read is not refused for it.
    const ControllerRead read = ReadControllerProgram(link, DamagedBlocks::RefuseInHead);
    if (read.failure == ReadFailure::Limits) {
        FailJob(outcome, "zero failed: " + read.reason);
        return false;
    }
    if (!read.ok()) {
        FailJob(outcome, "zero failed: reading the controller's position count: " + read.reason,
                FirstExchangeStatus(read.nothingAnswered));
        return false;
    }
    if (!read.note.empty()) {
        outcome.notes.push_back(read.note);
    }
    positions = read.record.PositionCount;
    return true;
}

JobOutcome Zero(const Arguments& a) {
    char* end = nullptr;
    const long n = std::strtol(a.operand.c_str(), &end, 10);
    // The first test catches text without a number, the second anything after it: "12x" stops at
    // the x and is refused. A number too large for long comes back as the largest long and fails
    // the range test. All this happens before any exchange.
    if (end == a.operand.c_str() || *end != '\0' || n < 1 || n > static_cast<long>(MaxPositions)) {
        JobOutcome refused;
        FailJob(refused, "zero: " + a.operand + " is not a position from 1 to 4096");
        return refused;
    }
    return OnController(a.port, [&a, n](Link& link, JobOutcome& outcome) {
        uint16_t positions = 0;
        if (!ReadPositionCount(link, positions, outcome)) {
            return;
        }
        // The check above knows only the largest count there can be; this one uses the
        // controller's own. With 1024 positions, 1024 is accepted and 1025 refused.
        if (n > positions) {
            FailJob(outcome, "zero: " + a.operand +
                                 " lies beyond the controller's position count " +
                                 std::to_string(positions) + " (the zero point is 1 to " +
                                 std::to_string(positions) + ")");
            return;
        }
        // The controller has already answered the read of its position count, so silence now is an
        // ordinary failure and nothing needs to be counted.
        PlainReader reader(link);
        // The user counts from 1 and the exchange from 0: zero point 1 is sent as 0. The cast
        // loses nothing, as n is at most positions, itself a uint16_t.
        const ExchangeResult r = ZeroPointExchange(static_cast<uint16_t>(n - 1), reader);
        if (!r.ok()) {
            FailJob(outcome, "zero failed: " + DescribeLinkFailure(link, r));
        }
    });
}

}  // namespace

// Tries whether the device can be opened and closes it again at once, without any exchange with a
// controller.
bool ProbeServer([[maybe_unused]] const std::string& device, std::string* reason) {
#ifdef KMR_HAS_SERIAL_PORT
    bool opened = false;
    // WithLineSupport runs a job and expects an outcome, so an empty one is returned and the
    // answer leaves through opened. The line is local to the job and is gone before the support
    // ends.
    WithLineSupport([&] {
        const std::unique_ptr<SerialLine> line = MakeLine(device, ToolLineOptions());
        opened = line && line->Open(reason);
        if (opened) {
            line->Close();
        }
        return JobOutcome{};
    });
    return opened;
#else
    *reason = "This build of kmrtool cannot reach serial device servers.";
    return false;
#endif
}

namespace {

// Whatever is not one of the three names is taken as zero. A new command needs its own branch
// here, or it would set a zero point.
JobOutcome RunDeviceCommand(const Arguments& a, const JobReport& report) {
    if (a.command == "send") {
        return Send(a, report);
    }
    if (a.command == "receive") {
        return Receive(a, report);
    }
    if (a.command == "position") {
        return Position(a);
    }
    return Zero(a);
}

constexpr char OneControllerStatuses[] =
    "Exit status 0 when done, 1 when the job failed, 2 for bad arguments, 3 when the controller "
    "could not be reached at all (its port did not open, or nothing answered).";
constexpr char FleetStatuses[] =
    "With many controllers: 0 when every one is done, 3 when one could not be reached at all, "
    "else 1 when one failed; the table tells each one's result.";

constexpr char PortHelp[] =
    "A serial device (/dev/ttyUSB0, /dev/pts/3), a serial device server (tcp://HOST:PORT raw, "
    "rfc2217://HOST:PORT with the COM port option) or simulator";

int RunForOnePort(const Arguments& a) {
    // The same check as in Send, made here so that the mistake is refused as a bad argument before
    // a job begins. Send keeps its own for the jobs of a fleet, whose paths are made per
    // controller.
    if (a.command == "send" && !a.safety.backup.empty() && IsSameFile(a.safety.backup, a.operand)) {
        return BadArguments("send", "--backup " + a.safety.backup + " is the file to send");
    }
    return RunForOneController(
        [&a](const ListedPort& port, const JobReport& report) {
            Arguments one = a;
            one.port = port.value;
            return RunDeviceCommand(one, report);
        },
        a.port);
}

// What one controller's job exchanges with it, for the time it may take.
JobExchanges ExchangesOf(const Arguments& a) {
    if (a.command == "position") {
        return {0, 1};
    }
    if (a.command == "receive") {
        return {1, 0};
    }
    return {1 + (a.safety.backup.empty() ? 0 : 1) + (a.safety.verify ? 1 : 0), 0};
}

// send DIR/: each controller gets its own program from the folder.
bool SendsAFolder(const Arguments& a) {
    // With an error code the call does not throw. A path that does not exist counts as no folder,
    // and the load then reports it as a file.
    std::error_code error;
    return a.command == "send" && std::filesystem::is_directory(a.operand, error);
}

// Each controller in a process of its own, running the command for one; its files are named
// after it in the folders of -o and --backup, and of the programs to send.
int RunDeviceFleet(const Arguments& a) {
    const bool send = a.command == "send";
    const bool receive = a.command == "receive";
    const bool programFolder = SendsAFolder(a);
    if (programFolder && !a.safety.backup.empty() && IsSameFile(a.safety.backup, a.operand)) {
        // Each backup would replace the program it is made for before it is sent.
        return BadArguments(
            "send", "--backup " + a.safety.backup + " is the folder of the programs to send");
    }
    // Only the folders that jobs write into are listed, each with the option that named it. The
    // folder of the programs to send goes into the job instead.
    std::vector<ControllerFolder> folders;
    if (receive) {
        folders.push_back({"-o", a.output});
    }
    if (send && !a.safety.backup.empty()) {
        folders.push_back({"--backup", a.safety.backup});
    }
    // The values are matched to FleetJob's members by position, so their order must follow its
    // declaration. For send either the file or the folder is filled, and the other stays empty.
    const FleetJob job{a.command,
                       send,
                       a.command == "position" ? "position" : "",
                       false,
                       send && !programFolder ? a.operand : "",
                       ExchangesOf(a),
                       programFolder ? a.operand : ""};
    // Each job turns the folders into paths of its own controller with ControllerFile. Receive and
    // a send from a folder use the same naming, so a folder filled by receive can be sent back to
    // the same controllers.
    return RunFleetCommand(
        a.fleet, job, folders, a.json,
        [&a, receive, programFolder](const ListedPort& port, const JobReport& report) {
            Arguments one = a;
            one.port = port.value;
            if (receive) {
                one.output = ControllerFile(a.output, port);
            }
            if (programFolder) {
                one.operand = ControllerFile(a.operand, port);
            }
            if (!a.safety.backup.empty()) {
                one.safety.backup = ControllerFile(a.safety.backup, port);
            }
            return WithLineSupport([&one, &report] { return RunDeviceCommand(one, report); });
        });
}

// One --port runs the command as it always has; more, a ports file, --json or a folder of
// programs make a fleet.
int RunForPorts(const Arguments& a) {
    // zero has a single --port, kept in a.port, and never becomes a fleet. It has to leave before
    // the next check, which would find its fleet ports empty.
    if (a.command == "zero") {
        return RunForOnePort(a);
    }
    // Either option is enough, so the parser requires neither and the check is made here.
    if (a.fleet.values.empty() && a.fleet.file.empty()) {
        return BadArguments(a.command, "--port or --ports is required");
    }
    if (a.fleet.IsFleet() || a.json || SendsAFolder(a)) {
        return RunDeviceFleet(a);
    }
    Arguments one = a;
    // front() needs at least one value. A ports file without any --port has to count as a fleet
    // above, or this would read from an empty list.
    one.port = a.fleet.values.front();
    return RunForOnePort(one);
}

// The parts the four commands share. The caller adds its own options to the command returned,
// bound to the same arguments, which the callback keeps alive until the parse has filled them.
CLI::App* AddDeviceCommand(CLI::App& kmrtool, int& status, const char* name,
                           const char* description, const std::shared_ptr<Arguments>& a) {
    a->command = name;
    CLI::App* command = kmrtool.add_subcommand(name, description);
    // Only zero requires its port here; the others take fleet options, which RunForPorts checks.
    // The footer differs too, since the exit statuses for many controllers do not apply to zero.
    if (a->command == "zero") {
        command->add_option("--port", a->port, PortHelp)->required();
        command->footer(OneControllerStatuses);
    } else {
        AddFleetPortOptions(command, a->fleet, PortHelp);
        command->add_flag("--json", a->json, "The table of the controllers as JSON");
        command->footer(std::string(OneControllerStatuses) + "\n" + FleetStatuses);
    }
    command->callback([a, &status] { status = RunForPorts(*a); });
    return command;
}

}  // namespace

// Gives every command its own Arguments, so that the options of one cannot show up in another.
// status is only referred to and must outlive the parse, when the chosen command's callback sets
// it.
void AddDeviceCommands(CLI::App& kmrtool, int& status) {
    auto send = std::make_shared<Arguments>();
    CLI::App* sendCommand = AddDeviceCommand(
        kmrtool, status, "send", "Write the program of FILE into the controller.", send);
    sendCommand
        ->add_option("FILE", send->operand,
                     "The program file; with --port or --ports also a folder of programs, each "
                     "controller getting its own, named as receive -o names it")
        ->required();
    sendCommand->add_option("--backup", send->safety.backup,
                            "First save the controller's program to this file (with many "
                            "controllers: into this folder); when that fails, nothing is written");
    sendCommand->add_flag("--verify", send->safety.verify,
                          "Read the program back after the write and compare it with FILE");
    auto receive = std::make_shared<Arguments>();
    CLI::App* receiveCommand = AddDeviceCommand(
        kmrtool, status, "receive", "Read the controller's program into a file.", receive);
    receiveCommand
        ->add_option("-o", receive->output,
                     "The program file to write (with many controllers: the folder)")
        ->required();
    receiveCommand->add_flag("--accept-damaged", receive->acceptDamaged,
                             "Write the file also when blocks came damaged");
    auto position = std::make_shared<Arguments>();
    AddDeviceCommand(kmrtool, status, "position", "Print the controller's position (0 to 4095).",
                     position);
    auto zero = std::make_shared<Arguments>();
    AddDeviceCommand(kmrtool, status, "zero", "Set the controller's zero point to N (from 1).",
                     zero)
        ->add_option("N", zero->operand, "The zero point, from 1 to the position count")
        ->required();
}
