#include "tools/kmrtool/controller.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "device/make_line.h"
#include "device/port.h"
#include "device/port_diagnosis.h"
#include "device/simulated_controller.h"
#include "files/program_file.h"
#include "files/settings.h"
#include "resources/strings.h"
#include "tools/kmrtool/fleet.h"
#include "tools/kmrtool/fleet_progress.h"

#ifdef KMR_HAS_SERIAL_PORT
#include <QCoreApplication>

#endif

namespace {

bool RefusesDamage(DamagedBlocks damaged, const std::vector<int>& blocks) {
    if (blocks.empty() || damaged == DamagedBlocks::Accept) {
        return false;
    }
    return damaged == DamagedBlocks::Refuse || blocks.front() == 1;
}

ControllerRead FailedRead(ReadFailure failure, std::string reason) {
    ControllerRead read;
    read.failure = failure;
    read.reason = std::move(reason);
    return read;
}

}  // namespace

int RunOnPort(const std::function<int()>& job) {
#ifdef KMR_HAS_SERIAL_PORT
    // The serial port's objects want an application object.
    int argc = 1;
    char name[] = "kmrtool";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
#endif
    const int status = job();
    ClosePort();
    return status;
}

LineOptions ToolLineOptions() {
    LineOptions options;
    options.replyMilliseconds = ReplyTimeoutMilliseconds();
    options.stopRequested = LinkInterruptRequested;
    return options;
}

bool OpenToolPort(const std::string& device, std::string& reason) {
    PortLink().SetOptions(ToolLineOptions());
    SetSerialLineFactory(MakeLine);
    if (OpenPortDevice(device) == 0) {
        return true;
    }
    const PortFailure& failure = LastPortFailure();
    reason = "the port could not be opened: " + device;
    if (!failure.reason.empty()) {
        reason += ": " + failure.reason;
    }
    if (const std::string advice = OpenFailureAdvice(failure.error, device); !advice.empty()) {
        reason += ". " + advice;
    }
    return false;
}

std::string ExchangeFailureText(const ExchangeResult& result) {
    return DescribePortFailure(result);
}

ControllerRead ReadControllerProgram(DamagedBlocks damaged, const ProgressFunction& progress) {
    InitialiseProgram();
    PlainReader reader;
    const ExchangeResult r =
        ReceiveImageExchange(TransferImage, VariantImageLayout, reader, progress);
    if (!r.ok()) {
        return FailedRead(ReadFailure::Exchange, ExchangeFailureText(r));
    }
    const std::string damage = DescribeDamagedBlocks(r.damagedBlocks, VariantImageLayout.blocks());
    if (RefusesDamage(damaged, r.damagedBlocks)) {
        return FailedRead(ReadFailure::Damaged, damage);
    }
    ProgramLimits limits;
    if (DecodeImageIntoProgram(TransferImage, VariantImageLayout, &limits) == 0) {
        return FailedRead(
            ReadFailure::Limits,
            DescribeExchangeFailure({ExchangePhase::Image, 0, {}}) + " (" + limits.refusal + ")");
    }
    ControllerRead read;
    read.note = limits.note;
    if (!r.damagedBlocks.empty()) {
        read.damaged = damage;
    }
    read.record = Program;
    return read;
}

bool SaveControllerProgram(const std::string& path, std::string& reason) {
    ViewRange = {0, Program.PositionCount};
    if (FileFailure failure; SaveProgramFile(path, &failure) != SaveResult::Saved) {
        reason = failure.path + ": " + std::string(StringText(806)) + " (" + failure.reason + ")";
        return false;
    }
    return true;
}

ProgressBar::ProgressBar() : shown(isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
    if (shown && drawn) {
        std::fputc('\n', stderr);
    }
}

void ProgressBar::Show(int percent) {
    ReportFleetProgress(percent);
    if (!shown) {
        return;
    }
    constexpr int Width = 40;
    std::fprintf(stderr, "\r%s", PercentBar(percent, Width).c_str());
    std::fflush(stderr);
    drawn = true;
}

CompareScope ControllerScope() {
    return {static_cast<unsigned>(VariantImageLayout.tracks), ImageDescriptionBytes, false};
}
