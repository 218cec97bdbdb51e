#include "tools/kmrtool/device_commands.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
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
#include <QCoreApplication>

#include "device/make_line.h"
#endif

namespace {

// The controller's program saved before anything is written.
bool Backup(const std::string& path, const ProgressFunction& progress, SendOutcome& outcome) {
    const ControllerRead read = ReadControllerProgram(DamagedBlocks::Refuse, progress);
    if (!read.ok()) {
        outcome.reason =
            "send failed: the backup could not be read: " + read.reason + "; nothing written";
        return false;
    }
    if (!read.note.empty()) {
        outcome.notes.push_back("backup: " + read.note);
    }
    if (std::string reason; !SaveControllerProgram(path, reason)) {
        outcome.reason =
            "send failed: the backup could not be saved: " + reason + "; nothing written";
        return false;
    }
    return true;
}

bool Write(const ProgramRecord& program, const ProgressFunction& progress, SendOutcome& outcome) {
    BuildTransferImage(program, VariantImageLayout, TransferImage);
    PlainReader reader;
    const ExchangeResult r = SendImageExchange(TransferImage, VariantImageLayout, reader, progress);
    if (!r.ok()) {
        outcome.reason = "send failed: " + ExchangeFailureText(r);
        return false;
    }
    ReportFleetWritten();
    return true;
}

// The program read back is compared on what the controller holds.
bool Verify(const ProgramRecord& program, const std::string& fileName,
            const ProgressFunction& progress, SendOutcome& outcome) {
    const ControllerRead read = ReadControllerProgram(DamagedBlocks::Refuse, progress);
    if (!read.ok()) {
        outcome.reason = "verify failed: the program could not be read back: " + read.reason;
        return false;
    }
    if (!read.note.empty()) {
        outcome.notes.push_back("verify: " + read.note);
    }
    const ProgramComparison comparison = ComparePrograms(program, read.record, ControllerScope());
    if (!comparison.Equal()) {
        outcome.reason =
            "verify failed: " + FirstDifference(comparison, fileName, "the controller");
        return false;
    }
    return true;
}

}  // namespace

SendOutcome SendToController(const ProgramRecord& program, const std::string& fileName,
                             const SendSafety& safety, const ProgressFunction& progress) {
    SendOutcome outcome;
    outcome.ok = (safety.backup.empty() || Backup(safety.backup, progress, outcome)) &&
                 Write(program, progress, outcome) &&
                 (!safety.verify || Verify(program, fileName, progress, outcome));
    return outcome;
}

namespace {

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

bool OpenPort(const std::string& device) {
    std::string reason;
    if (!OpenToolPort(device, reason)) {
        Failed(reason);
        return false;
    }
    return true;
}

int Send(const Arguments& a) {
    // The backup would replace the file to send before it is read.
    if (!a.safety.backup.empty() && IsSameFile(a.safety.backup, a.operand)) {
        return BadArguments("send", "--backup " + a.safety.backup + " is the file to send");
    }
    if (std::string line; !LoadProgramForTool(a.operand, line)) {
        return Failed(line);
    }
    const ProgramRecord program = Program;
    if (!OpenPort(a.port)) {
        return 1;
    }
    ProgressBar bar;
    const SendOutcome outcome = SendToController(program, a.operand, a.safety, bar.Function());
    for (const std::string& note : outcome.notes) {
        Note(note);
    }
    return outcome.ok ? StatusDone : Failed(outcome.reason);
}

int Receive(const Arguments& a) {
    if (!OpenPort(a.port)) {
        return 1;
    }
    ControllerRead read;
    {
        ProgressBar bar;
        read = ReadControllerProgram(
            a.acceptDamaged ? DamagedBlocks::Accept : DamagedBlocks::Refuse, bar.Function());
    }
    if (read.failure == ReadFailure::Damaged) {
        return Failed("receive failed: " + read.reason +
                      "; nothing written (--accept-damaged writes it)");
    }
    if (!read.ok()) {
        return Failed("receive failed: " + read.reason);
    }
    if (!read.note.empty()) {
        Note(read.note);
    }
    if (std::string reason; !SaveControllerProgram(a.output, reason)) {
        return Failed(reason);
    }
    if (!read.damaged.empty()) {
        Note(read.damaged + "; written to " + a.output + " all the same");
    }
    return 0;
}

int Position(const Arguments& a) {
    if (!OpenPort(a.port)) {
        return 1;
    }
    PlainReader reader;
    const PositionReply reply = QueryPositionExchange(reader);
    if (!reply.result.ok()) {
        return Failed("position failed: " + ExchangeFailureText(reply.result));
    }
    if (!reply.etxReply.ok()) {
        return Failed("position failed: " +
                      ExchangeFailureText({ExchangePhase::Closing, 0, reply.etxReply}));
    }
    if (reply.raw >= MaxPositions) {
        char text[80];
        std::snprintf(text, sizeof text, "position failed: the controller reported 0x%04X",
                      reply.raw);
        return Failed(text);
    }
    std::printf("%u\n", static_cast<unsigned>(GrayDecode(reply.raw)));
    return 0;
}

// The controller's own position count bounds the zero point; only its program tells it. The
// count is in the first block: damaged, it may be wrong, and the zero point is not set on a
// guess.
bool ReadPositionCount(uint16_t& positions) {
    const ControllerRead read = ReadControllerProgram(DamagedBlocks::RefuseInHead);
    if (read.failure == ReadFailure::Limits) {
        Failed("zero failed: " + read.reason);
        return false;
    }
    if (!read.ok()) {
        Failed("zero failed: reading the controller's position count: " + read.reason);
        return false;
    }
    if (!read.note.empty()) {
        Note(read.note);
    }
    positions = read.record.PositionCount;
    return true;
}

int Zero(const Arguments& a) {
    char* end = nullptr;
    const long n = std::strtol(a.operand.c_str(), &end, 10);
    if (end == a.operand.c_str() || *end != '\0' || n < 1 || n > static_cast<long>(MaxPositions)) {
        return Failed("zero: " + a.operand + " is not a position from 1 to 4096");
    }
    if (!OpenPort(a.port)) {
        return 1;
    }
    uint16_t positions = 0;
    if (!ReadPositionCount(positions)) {
        return 1;
    }
    if (n > positions) {
        return Failed("zero: " + a.operand + " lies beyond the controller's position count " +
                      std::to_string(positions) + " (the zero point is 1 to " +
                      std::to_string(positions) + ")");
    }
    PlainReader reader;
    const ExchangeResult r = ZeroPointExchange(static_cast<uint16_t>(n - 1), reader);
    if (!r.ok()) {
        return Failed("zero failed: " + ExchangeFailureText(r));
    }
    return 0;
}

}  // namespace

bool ProbeServer([[maybe_unused]] const std::string& device, std::string* reason) {
#ifdef KMR_HAS_SERIAL_PORT
    // The socket's objects want an application object.
    static int argc = 1;
    static char name[] = "kmrtool";
    static char* argv[] = {name, nullptr};
    std::optional<QCoreApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        application.emplace(argc, argv);
    }
    const std::unique_ptr<SerialLine> line = MakeLine(device, ToolLineOptions());
    if (!line || !line->Open(reason)) {
        return false;
    }
    line->Close();
    return true;
#else
    *reason = "This build of kmrtool cannot reach serial device servers.";
    return false;
#endif
}

namespace {

int RunDeviceCommand(const Arguments& a) {
    if (a.command == "send") {
        return Send(a);
    }
    if (a.command == "receive") {
        return Receive(a);
    }
    if (a.command == "position") {
        return Position(a);
    }
    return Zero(a);
}

constexpr char PortHelp[] =
    "A serial device (/dev/ttyUSB0, /dev/pts/3), a serial device server (tcp://HOST:PORT raw, "
    "rfc2217://HOST:PORT with the COM port option) or simulator";

int RunForOnePort(const Arguments& a) {
    return RunOnPort([&a] { return RunDeviceCommand(a); });
}

// Each controller in a process of its own, running the command for one; its files are named
// after it in the folders of -o and --backup.
int RunDeviceFleet(const Arguments& a) {
    const bool send = a.command == "send";
    const bool receive = a.command == "receive";
    std::vector<ControllerFolder> folders;
    if (receive) {
        folders.push_back({"-o", a.output});
    }
    if (send && !a.safety.backup.empty()) {
        folders.push_back({"--backup", a.safety.backup});
    }
    const FleetJob job{a.command, send, a.command == "position" ? "position" : "", false,
                       send ? a.operand : ""};
    return RunFleetCommand(a.fleet, job, folders, a.json, [&a, receive](const ListedPort& port) {
        Arguments one = a;
        one.port = port.value;
        if (receive) {
            one.output = ControllerFile(a.output, port);
        }
        if (!a.safety.backup.empty()) {
            one.safety.backup = ControllerFile(a.safety.backup, port);
        }
        return RunForOnePort(one);
    });
}

// One --port runs the command as it always has; more, a ports file or --json make a fleet.
int RunForPorts(const Arguments& a) {
    if (a.command == "zero") {
        return RunForOnePort(a);
    }
    if (a.fleet.values.empty() && a.fleet.file.empty()) {
        return BadArguments(a.command, "--port or --ports is required");
    }
    if (a.fleet.IsFleet() || a.json) {
        return RunDeviceFleet(a);
    }
    Arguments one = a;
    one.port = a.fleet.values.front();
    return RunForOnePort(one);
}

CLI::App* AddDeviceCommand(CLI::App& kmrtool, int& status, const char* name,
                           const char* description, const std::shared_ptr<Arguments>& a) {
    a->command = name;
    CLI::App* command = kmrtool.add_subcommand(name, description);
    if (a->command == "zero") {
        command->add_option("--port", a->port, PortHelp)->required();
    } else {
        AddFleetPortOptions(command, a->fleet, PortHelp);
        command->add_flag("--json", a->json, "The table of the controllers as JSON");
    }
    command->callback([a, &status] { status = RunForPorts(*a); });
    return command;
}

}  // namespace

void AddDeviceCommands(CLI::App& kmrtool, int& status) {
    auto send = std::make_shared<Arguments>();
    CLI::App* sendCommand = AddDeviceCommand(
        kmrtool, status, "send", "Write the program of FILE into the controller.", send);
    sendCommand->add_option("FILE", send->operand, "The program file")->required();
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
