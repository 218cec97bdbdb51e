#include "tools/kmrtool/device_commands.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/exchanges.h"
#include "device/port.h"
#include "device/port_diagnosis.h"
#include "device/simulated_controller.h"
#include "files/program_file.h"
#include "files/record_text.h"
#include "files/settings.h"
#include "model/gray.h"
#include "model/program.h"
#include "resources/strings.h"
#include "tools/kmrtool/fleet.h"
#include "tools/kmrtool/load_program.h"

#ifdef KMR_HAS_SERIAL_PORT
#include <QCoreApplication>

#include "device/qt_serial_line.h"
#endif

namespace {

struct Arguments {
    std::string command;
    std::string operand;  // the file to send, or the zero point
    std::string port;
    std::string output;
    bool acceptDamaged = false;
    // Many controllers: --port more than once, --ports FILE; --json for the table.
    std::vector<std::string> ports;
    std::string portsFile;
    bool json = false;
};

std::unique_ptr<SerialLine> MakeToolLine(std::string_view device) {
    if (device == SimulatorDevice) {
        return std::make_unique<SimulatedController>();
    }
#ifdef KMR_HAS_SERIAL_PORT
    return MakeQtSerialLine(device);
#else
    return nullptr;
#endif
}

bool OpenPort(const std::string& device) {
    SetSerialLineFactory(MakeToolLine);
    if (OpenPortDevice(device) == 0) {
        return true;
    }
    const PortFailure& failure = LastPortFailure();
    std::string line = "the port could not be opened: " + device;
    if (!failure.reason.empty()) {
        line += ": " + failure.reason;
    }
    if (const std::string advice = OpenFailureAdvice(failure.error, device); !advice.empty()) {
        line += ". " + advice;
    }
    Failed(line);
    return false;
}

// Why a step failed; a lost line names its device and the system's reason.
std::string FailureText(const ExchangeResult& r) {
    if (r.link.result == StepResult::LineLost) {
        const LineLoss& loss = LastLineLoss();
        return "line lost: " + loss.device + ": " + loss.reason;
    }
    return DescribeExchangeFailure(r);
}

// A bar on standard error, only when a person watches it.
class ProgressBar {
  public:
    ProgressBar() : shown(isatty(STDERR_FILENO) == 1) {}
    ~ProgressBar() {
        if (shown && drawn) {
            std::fputc('\n', stderr);
        }
    }
    void Show(int percent) {
        ReportFleetProgress(percent);
        if (!shown) {
            return;
        }
        constexpr int Width = 40;
        const int filled = percent * Width / 100;
        std::fprintf(stderr, "\r[%s%s] %3d %%", std::string(filled, '#').c_str(),
                     std::string(Width - filled, '.').c_str(), percent);
        std::fflush(stderr);
        drawn = true;
    }

  private:
    bool shown;
    bool drawn = false;
};

int Send(const Arguments& a) {
    if (std::string line; !LoadProgramForTool(a.operand, line)) {
        return Failed(line);
    }
    if (!OpenPort(a.port)) {
        return 1;
    }
    BuildTransferImage(Program, VariantImageLayout, TransferImage);
    PlainReader reader;
    ProgressBar bar;
    const ExchangeResult r = SendImageExchange(TransferImage, VariantImageLayout, reader,
                                               [&bar](int p) { bar.Show(p); });
    if (!r.ok()) {
        return Failed("send failed: " + FailureText(r));
    }
    ReportFleetWritten();
    return 0;
}

// The image read into Program as a loaded file would be: a refusal names the field, a change
// made to keep the limits is told.
bool DecodeControllerProgram(const std::string& command) {
    ProgramLimits limits;
    if (DecodeImageIntoProgram(TransferImage, VariantImageLayout, &limits) == 0) {
        Failed(command + " failed: " + DescribeExchangeFailure({ExchangePhase::Image, 0, {}}) +
               " (" + limits.refusal + ")");
        return false;
    }
    if (!limits.note.empty()) {
        Note(limits.note);
    }
    return true;
}

int Receive(const Arguments& a) {
    InitialiseProgram();
    if (!OpenPort(a.port)) {
        return 1;
    }
    PlainReader reader;
    ExchangeResult r;
    {
        ProgressBar bar;
        r = ReceiveImageExchange(TransferImage, VariantImageLayout, reader,
                                 [&bar](int p) { bar.Show(p); });
    }
    if (!r.ok()) {
        return Failed("receive failed: " + FailureText(r));
    }
    const std::string damaged = DescribeDamagedBlocks(r.damagedBlocks, VariantImageLayout.blocks());
    if (!r.damagedBlocks.empty() && !a.acceptDamaged) {
        return Failed("receive failed: " + damaged +
                      "; nothing written (--accept-damaged writes it)");
    }
    if (!DecodeControllerProgram("receive")) {
        return 1;
    }
    ViewRange = {0, Program.PositionCount};
    if (FileFailure failure; SaveProgramFile(a.output, &failure) != SaveResult::Saved) {
        return Failed(failure.path + ": " + std::string(StringText(806)) + " (" + failure.reason +
                      ")");
    }
    if (!r.damagedBlocks.empty()) {
        Note(damaged + "; written to " + a.output + " all the same");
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
        return Failed("position failed: " + FailureText(reply.result));
    }
    if (!reply.etxReply.ok()) {
        return Failed("position failed: " +
                      FailureText({ExchangePhase::Closing, 0, reply.etxReply}));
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

// The controller's own position count bounds the zero point; only its program tells it.
bool ReadPositionCount(ByteReader& reader, uint16_t& positions) {
    const ExchangeResult r = ReceiveImageExchange(TransferImage, VariantImageLayout, reader);
    if (!r.ok()) {
        Failed("zero failed: reading the controller's position count: " + FailureText(r));
        return false;
    }
    // The count is in the first block: damaged, it may be wrong, and the zero point is not set
    // on a guess.
    if (!r.damagedBlocks.empty() && r.damagedBlocks.front() == 1) {
        Failed("zero failed: reading the controller's position count: " +
               DescribeDamagedBlocks(r.damagedBlocks, VariantImageLayout.blocks()));
        return false;
    }
    if (!DecodeControllerProgram("zero")) {
        return false;
    }
    positions = Program.PositionCount;
    return true;
}

int Zero(const Arguments& a) {
    char* end = nullptr;
    const long n = std::strtol(a.operand.c_str(), &end, 10);
    if (end == a.operand.c_str() || *end != '\0' || n < 1 || n > static_cast<long>(MaxPositions)) {
        return Failed("zero: " + a.operand + " is not a position from 1 to 4096");
    }
    InitialiseProgram();
    if (!OpenPort(a.port)) {
        return 1;
    }
    PlainReader reader;
    uint16_t positions = 0;
    if (!ReadPositionCount(reader, positions)) {
        return 1;
    }
    if (n > positions) {
        return Failed("zero: " + a.operand + " lies beyond the controller's position count " +
                      std::to_string(positions) + " (the zero point is 1 to " +
                      std::to_string(positions) + ")");
    }
    const ExchangeResult r = ZeroPointExchange(static_cast<uint16_t>(n - 1), reader);
    if (!r.ok()) {
        return Failed("zero failed: " + FailureText(r));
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
    const std::unique_ptr<SerialLine> line = MakeQtSerialLine(device);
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
#ifdef KMR_HAS_SERIAL_PORT
    // The serial port's objects want an application object.
    int argc = 1;
    char name[] = "kmrtool";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
#endif
    int status = StatusFailed;
    if (a.command == "send") {
        status = Send(a);
    } else if (a.command == "receive") {
        status = Receive(a);
    } else if (a.command == "position") {
        status = Position(a);
    } else {
        status = Zero(a);
    }
    ClosePort();
    return status;
}

constexpr char PortHelp[] =
    "A serial device (/dev/ttyUSB0, /dev/pts/3), a serial device server (tcp://HOST:PORT raw, "
    "rfc2217://HOST:PORT with the COM port option) or simulator";

// Many controllers at once, each in a process of its own running the command for one.
int RunDeviceFleet(const Arguments& a) {
    std::string error;
    const std::vector<ListedPort> ports = GatherPorts(a.ports, a.portsFile, error);
    if (!error.empty()) {
        return BadArguments(a.command, error);
    }
    if (const std::string same = FindSameDeviceTwice(ports); !same.empty()) {
        return BadArguments(a.command, same);
    }
    const bool receive = a.command == "receive";
    if (receive && !std::filesystem::is_directory(a.output)) {
        return BadArguments(a.command, "-o " + a.output +
                                           ": for many controllers -o names a folder (one "
                                           "file a controller)");
    }
    if (const std::string same = FindSameFileStem(ports); receive && !same.empty()) {
        return BadArguments(a.command, same);
    }
    const FleetJob job{a.command, a.command == "send", a.command == "position" ? "position" : ""};
    return RunFleet(ports, job, a.json, [&a, receive](const ListedPort& port) {
        Arguments one = a;
        one.port = port.value;
        if (receive) {
            one.output = ControllerFile(a.output, port);
        }
        return RunDeviceCommand(one);
    });
}

// One --port runs the command as it always has; more, a ports file or --json make a fleet.
int RunForPorts(const Arguments& a) {
    if (a.command == "zero") {
        return RunDeviceCommand(a);
    }
    if (a.ports.empty() && a.portsFile.empty()) {
        return BadArguments(a.command, "--port or --ports is required");
    }
    if (a.ports.size() == 1 && a.portsFile.empty() && !a.json) {
        Arguments one = a;
        one.port = a.ports.front();
        return RunDeviceCommand(one);
    }
    return RunDeviceFleet(a);
}

void AddPortOptions(CLI::App* command, Arguments& a) {
    if (a.command == "zero") {
        command->add_option("--port", a.port, PortHelp)->required();
        return;
    }
    command
        ->add_option("--port", a.ports,
                     std::string(PortHelp) + "; more than once for many controllers at once")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command->add_option("--ports", a.portsFile,
                        "A file of ports: one port value a line, a name after it if you like, "
                        "# for comments");
    command->add_flag("--json", a.json, "The table of the controllers as JSON");
}

CLI::App* AddDeviceCommand(CLI::App& kmrtool, int& status, const char* name,
                           const char* description, const std::shared_ptr<Arguments>& a) {
    a->command = name;
    CLI::App* command = kmrtool.add_subcommand(name, description);
    AddPortOptions(command, *a);
    command->callback([a, &status] { status = RunForPorts(*a); });
    return command;
}

}  // namespace

void AddDeviceCommands(CLI::App& kmrtool, int& status) {
    auto send = std::make_shared<Arguments>();
    AddDeviceCommand(kmrtool, status, "send", "Write the program of FILE into the controller.",
                     send)
        ->add_option("FILE", send->operand, "The program file")
        ->required();
    auto receive = std::make_shared<Arguments>();
    CLI::App* receiveCommand = AddDeviceCommand(
        kmrtool, status, "receive", "Read the controller's program into a file.", receive);
    receiveCommand->add_option("-o", receive->output, "The program file to write")->required();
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
