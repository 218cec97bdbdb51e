#include "tools/kmrtool/device_commands.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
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
#include "tools/kmrtool/load_program.h"

#ifdef KMR_HAS_SERIAL_PORT
#include <QCoreApplication>

#include "device/qt_serial_line.h"
#endif

namespace {

constexpr char Usage[] =
    "usage: kmrtool send FILE --port DEV      write the program into the controller\n"
    "       kmrtool receive --port DEV -o FILE [--accept-damaged]\n"
    "                                          read the controller's program into FILE; with\n"
    "                                          --accept-damaged also when blocks came damaged\n"
    "       kmrtool position --port DEV        print the controller's position (0 to 4095)\n"
    "       kmrtool zero N --port DEV          set the controller's zero point to N (from 1)\n"
    "DEV is a serial device (/dev/ttyUSB0, /dev/pts/3), a serial device server (tcp://HOST:PORT\n"
    "raw, rfc2217://HOST:PORT with the COM port option) or simulator.\n";

struct Arguments {
    std::string command;
    std::string operand;  // the file to send, or the zero point
    std::string port;
    std::string output;
    bool acceptDamaged = false;
};

bool Parse(int argc, char** argv, Arguments& a) {
    a.command = argv[1];
    std::vector<std::string> operands;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            a.port = argv[++i];
        } else if (arg == "-o" && i + 1 < argc) {
            a.output = argv[++i];
        } else if (arg == "--accept-damaged" && a.command == "receive") {
            a.acceptDamaged = true;
        } else if (arg.starts_with("-") && arg.size() > 1 && !std::isdigit(arg[1])) {
            return false;
        } else {
            operands.push_back(arg);
        }
    }
    if (a.port.empty()) {
        return false;
    }
    const bool wantsOperand = a.command == "send" || a.command == "zero";
    if (operands.size() != (wantsOperand ? 1u : 0u)) {
        return false;
    }
    if (wantsOperand) {
        a.operand = operands[0];
    }
    return a.command != "receive" || !a.output.empty();
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "kmrtool: %s\n", TerminalText(what).c_str());
    return 1;
}

void Note(const std::string& what) {
    std::fprintf(stderr, "kmrtool: %s\n", TerminalText(what).c_str());
}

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
    Fail(line);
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
        return Fail(line);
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
        return Fail("send failed: " + FailureText(r));
    }
    return 0;
}

// The image read into Program as a loaded file would be: a refusal names the field, a change
// made to keep the limits is told.
bool DecodeControllerProgram(const std::string& command) {
    ProgramLimits limits;
    if (DecodeImageIntoProgram(TransferImage, VariantImageLayout, &limits) == 0) {
        Fail(command + " failed: " + DescribeExchangeFailure({ExchangePhase::Image, 0, {}}) + " (" +
             limits.refusal + ")");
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
        return Fail("receive failed: " + FailureText(r));
    }
    const std::string damaged = DescribeDamagedBlocks(r.damagedBlocks, VariantImageLayout.blocks());
    if (!r.damagedBlocks.empty() && !a.acceptDamaged) {
        return Fail("receive failed: " + damaged +
                    "; nothing written (--accept-damaged writes it)");
    }
    if (!DecodeControllerProgram("receive")) {
        return 1;
    }
    ViewRange = {0, Program.PositionCount};
    if (FileFailure failure; SaveProgramFile(a.output, &failure) != SaveResult::Saved) {
        return Fail(failure.path + ": " + std::string(StringText(806)) + " (" + failure.reason +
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
        return Fail("position failed: " + FailureText(reply.result));
    }
    if (!reply.etxReply.ok()) {
        return Fail("position failed: " + FailureText({ExchangePhase::Closing, 0, reply.etxReply}));
    }
    if (reply.raw >= MaxPositions) {
        char text[80];
        std::snprintf(text, sizeof text, "position failed: the controller reported 0x%04X",
                      reply.raw);
        return Fail(text);
    }
    std::printf("%u\n", static_cast<unsigned>(GrayDecode(reply.raw)));
    return 0;
}

// The controller's own position count bounds the zero point; only its program tells it.
bool ReadPositionCount(ByteReader& reader, uint16_t& positions) {
    const ExchangeResult r = ReceiveImageExchange(TransferImage, VariantImageLayout, reader);
    if (!r.ok()) {
        Fail("zero failed: reading the controller's position count: " + FailureText(r));
        return false;
    }
    // The count is in the first block: damaged, it may be wrong, and the zero point is not set
    // on a guess.
    if (!r.damagedBlocks.empty() && r.damagedBlocks.front() == 1) {
        Fail("zero failed: reading the controller's position count: " +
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
        return Fail("zero: " + a.operand + " is not a position from 1 to 4096");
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
        return Fail("zero: " + a.operand + " lies beyond the controller's position count " +
                    std::to_string(positions) + " (the zero point is 1 to " +
                    std::to_string(positions) + ")");
    }
    const ExchangeResult r = ZeroPointExchange(static_cast<uint16_t>(n - 1), reader);
    if (!r.ok()) {
        return Fail("zero failed: " + FailureText(r));
    }
    return 0;
}

}  // namespace

bool ProbeServer(const std::string& device, std::string* reason) {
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

bool IsDeviceCommand(std::string_view command) {
    return command == "send" || command == "receive" || command == "position" || command == "zero";
}

int RunDeviceCommand(int argc, char** argv) {
#ifdef KMR_HAS_SERIAL_PORT
    // The serial port's objects want an application object.
    QCoreApplication application(argc, argv);
#endif
    Arguments a;
    if (!Parse(argc, argv, a)) {
        std::fputs(Usage, stderr);
        return 1;
    }
    int status = 1;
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
