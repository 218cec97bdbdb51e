/*
 * Runs a job on a controller and tells how it went. RunForOneController puts stop signals, a
 * progress bar and the line support around the job; the job opens its link with OnController,
 * works on it and fills a JobOutcome, which TellOutcome prints and turns into the exit status.
 * ReadControllerProgram and SaveControllerProgram both work through the global Program and
 * overwrite what it held, so a caller should keep the record returned to it.
 */
#include "tools/kmrtool/controller.h"

#include <unistd.h>

#include <cstdio>
#include <optional>

#include "device/make_line.h"
#include "device/port_diagnosis.h"
#include "files/program_file.h"
#include "resources/ids.h"
#include "resources/strings.h"
#include "tools/kmrtool/command_line.h"
#include "tools/kmrtool/fleet_progress.h"
#include "tools/kmrtool/stop.h"

#ifdef KMR_HAS_SERIAL_PORT
#include <QCoreApplication>
#endif

namespace {

bool RefusesDamage(DamagedBlocks damaged, const std::vector<int>& blocks) {
    if (blocks.empty() || damaged == DamagedBlocks::Accept) {
        return false;
    }
    // Under RefuseInHead only the first entry is looked at, which relies on block numbers that
    // start at 1 and come in ascending order: 1 and 4 are refused, 3 and 4 are let through.
    return damaged == DamagedBlocks::Refuse || blocks.front() == 1;
}

ControllerRead FailedRead(ReadFailure failure, std::string reason) {
    ControllerRead read;
    read.failure = failure;
    read.reason = std::move(reason);
    return read;
}

}  // namespace

LineOptions ToolLineOptions() {
    LineOptions options;
    options.replyMilliseconds = ReplyTimeoutMilliseconds();
    options.stopRequested = LinkInterruptRequested;
    return options;
}

JobOutcome WithLineSupport(const std::function<JobOutcome()>& job) {
#ifdef KMR_HAS_SERIAL_PORT
    // The serial port's and the socket's objects want an application object.
    static int argc = 1;
    // Qt keeps references to argc and argv for the life of the application object, so they are
    // static, and the name is a writable array because argv takes char*.
    static char name[] = "kmrtool";
    static char* argv[] = {name, nullptr};
    std::optional<QCoreApplication> application;
    // Qt allows one application object per process, so an existing one is used. One made here is
    // destroyed on return, after the job has ended.
    if (QCoreApplication::instance() == nullptr) {
        application.emplace(argc, argv);
    }
#endif
    return job();
}

int RunForOneController(const ControllerJob& job, const std::string& device) {
    const StopOnSignals stop("kmrtool: interrupted");
    JobOutcome outcome;
    {
        // The bar lives in a block of its own so that its destructor ends the drawn line before
        // TellOutcome writes notes to the same terminal.
        ProgressBar bar;
        outcome = WithLineSupport([&] {
            return job({device, "", 0}, {bar.Function(), {}, bar.StepFunction()});
        });
        if (outcome.status == StatusDone && !outcome.summary.empty()) {
            bar.Line(outcome.summary);
        }
    }
    // A job that finished in spite of the stop has no reason and keeps its result unchanged.
    if (StopOnSignals::Requested() && !outcome.reason.empty()) {
        outcome.reason = "interrupted: " + outcome.reason;
    }
    return TellOutcome(outcome);
}

int TellOutcome(const JobOutcome& outcome) {
    for (const std::string& note : outcome.notes) {
        Note(note);
    }
    std::fputs(outcome.output.c_str(), stdout);
    // Flushed before the reason is written, so that the output comes first when both streams lead
    // to the same place.
    std::fflush(stdout);
    if (!outcome.reason.empty()) {
        Note(outcome.reason);
    }
    return outcome.status;
}

bool OpenToolLink(Link& link, const std::string& device, std::string& reason) {
    if (link.Open(device)) {
        return true;
    }
    const PortFailure& failure = link.LastFailure();
    reason = "the port could not be opened: " + device;
    if (!failure.reason.empty()) {
        reason += ": " + failure.reason;
    }
    if (!failure.hint.empty()) {
        reason += ". " + failure.hint;
    }
    return false;
}

JobOutcome OnController(const std::string& device,
                        const std::function<void(Link& link, JobOutcome& outcome)>& work) {
    JobOutcome outcome;
    Link link(MakeLine, ToolLineOptions());
    if (std::string reason; !OpenToolLink(link, device, reason)) {
        // An opening ended by a stop says nothing of the controller.
        FailJob(outcome, reason, link.StopRequested() ? StatusFailed : StatusUnreachable);
        return outcome;
    }
    work(link, outcome);
    // Taken after the work whether it succeeded or failed, so a failed job carries the line's
    // remark too.
    if (std::string notice = link.TakeNotice(); !notice.empty()) {
        outcome.notes.push_back(std::move(notice));
    }
    return outcome;
}

void FailJob(JobOutcome& outcome, std::string reason, int status) {
    outcome.status = status;
    outcome.reason = std::move(reason);
}

uint16_t CountingReader::Read(uint8_t& b) {
    const uint16_t status = link.Read(b);
    // A read that ends in a time-out or an error does not count, so the total stays 0 for a silent
    // controller.
    bytes += status == CommOk ? 1 : 0;
    return status;
}

bool NothingAnswered(const ExchangeResult& result, const CountingReader& reader) {
    // Silence cut short by a stop proves nothing about the controller, so a cancelled exchange is
    // left out.
    return !result.ok() && result.link.result != StepResult::Cancelled && reader.BytesCome() == 0;
}

ControllerRead ReadControllerProgram(Link& link, DamagedBlocks damaged,
                                     const ProgressFunction& progress) {
    // This resets Program before the exchange, so even a read that fails replaces the program held
    // there.
    InitialiseProgram();
    TransferImageBytes image{};
    CountingReader reader(link);
    const ExchangeResult r = ReceiveImageExchange(image, VariantImageLayout, reader, progress);
    if (!r.ok()) {
        ControllerRead failed = FailedRead(ReadFailure::Exchange, DescribeLinkFailure(link, r));
        failed.nothingAnswered = NothingAnswered(r, reader);
        return failed;
    }
    const std::string damage = DescribeDamagedBlocks(r.damagedBlocks, VariantImageLayout.blocks());
    if (RefusesDamage(damaged, r.damagedBlocks)) {
        return FailedRead(ReadFailure::Damaged, damage);
    }
    ProgramLimits limits;
    // A result of 0 means that the image was refused; limits.refusal then says why and goes into
    // the reason.
    if (DecodeImageIntoProgram(image, VariantImageLayout, &limits) == 0) {
        return FailedRead(
            ReadFailure::Limits,
            DescribeExchangeFailure({ExchangePhase::Image, 0, {}}) + " (" + limits.refusal + ")");
    }
    ControllerRead read;
    read.note = limits.note;
    if (!r.damagedBlocks.empty()) {
        // Damaged blocks that were accepted leave ok() true, so a caller that cares must look at
        // this text as well.
        read.damaged = damage;
    }
    read.record = Program;
    return read;
}

bool SaveControllerProgram(const ProgramRecord& record, const std::string& path,
                           std::string& reason) {
    // SaveProgramFile is given only the path, so the record has to be in Program first, with
    // ViewRange set to all its positions.
    Program = record;
    ViewRange = {0, Program.PositionCount};
    if (FileFailure failure; SaveProgramFile(path, &failure) != SaveResult::Saved) {
        reason = failure.path + ": " + std::string(StringText(StringId::CreateErrorText)) + " (" +
                 failure.reason + ")";
        return false;
    }
    return true;
}

ProgressBar::ProgressBar() : shown(isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
    EndLine();
}

void ProgressBar::EndLine() {
    if (shown && drawn) {
        std::fputc('\n', stderr);
        // Cleared so that the destructor adds no second line break after Step or Line has ended
        // the bar.
        drawn = false;
    }
}

void ProgressBar::Show(int percent) {
    if (!shown) {
        return;
    }
    constexpr int Width = 40;
    // The carriage return goes back to the start of the line, so each call draws over the last
    // bar. No line break follows; drawn records that EndLine still owes one.
    std::fprintf(stderr, "\r%s%s", StepColumn(step).c_str(), PercentBar(percent, Width).c_str());
    std::fflush(stderr);
    drawn = true;
}

void ProgressBar::Step(const std::string& name) {
    // Ends the finished step's bar first, so that it stays visible under its own name.
    EndLine();
    step = name;
}

void ProgressBar::Line(const std::string& text) {
    EndLine();
    // Without a terminal the text is dropped, like the bar itself.
    if (shown) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }
}

CompareScope ControllerScope() {
    return {static_cast<unsigned>(VariantImageLayout.tracks), ImageDescriptionBytes, false};
}
