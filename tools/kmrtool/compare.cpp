#include "tools/kmrtool/compare.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "tools/kmrtool/controller.h"
#include "tools/kmrtool/fleet_command.h"
#include "tools/kmrtool/load_program.h"

namespace {

struct CompareArguments {
    std::string fileA;
    std::string fileB;
    std::string port;
    bool json = false;
    FleetPorts fleet;  // the ports as given: one is port, more are compared one by one
};

// One side of the comparison: what it is called and where it came from.
struct Side {
    std::string name;
    nlohmann::ordered_json source;
    ProgramRecord record;
};

bool LoadSide(const std::string& path, Side& side, JobOutcome& outcome) {
    std::string note;
    if (std::string line; !LoadProgramForTool(path, line, &note)) {
        FailJob(outcome, line, StatusBadArguments);
        return false;
    }
    if (!note.empty()) {
        outcome.notes.push_back(note);
    }
    side = {path, {{"file", path}}, Program};
    return true;
}

bool ReadSide(const std::string& port, const JobReport& report, Side& side, JobOutcome& outcome) {
    JobOutcome read = OnController(port, [&](Link& link, JobOutcome& reading) {
        const ControllerRead program =
            ReadControllerProgram(link, DamagedBlocks::Refuse, report.progress);
        if (!program.ok()) {
            FailJob(reading, "compare failed: reading the controller's program: " + program.reason,
                    FirstExchangeStatus(program.nothingAnswered));
            return;
        }
        if (!program.note.empty()) {
            reading.notes.push_back(program.note);
        }
        side = {"the controller on " + port, {{"port", port}}, program.record};
    });
    outcome.notes.insert(outcome.notes.end(), read.notes.begin(), read.notes.end());
    if (read.status != StatusDone) {
        // Nothing was compared: a controller that did not answer says so, any other failure is
        // a program that could not be had.
        FailJob(outcome, read.reason,
                read.status == StatusUnreachable ? StatusUnreachable : StatusBadArguments);
        return false;
    }
    return true;
}

// Status 0 equal, 1 different; 2 when a program cannot be had, since then nothing was
// compared, and 3 when that is because the controller could not be reached at all.
JobOutcome Compare(const CompareArguments& a, const JobReport& report) {
    const bool controller = !a.port.empty();
    JobOutcome outcome;
    Side sideA;
    Side sideB;
    if (!LoadSide(a.fileA, sideA, outcome)) {
        return outcome;
    }
    const bool hadB =
        controller ? ReadSide(a.port, report, sideB, outcome) : LoadSide(a.fileB, sideB, outcome);
    if (!hadB) {
        return outcome;
    }
    const ProgramComparison comparison = ComparePrograms(
        sideA.record, sideB.record, controller ? ControllerScope() : WholeRecordScope);
    outcome.output = a.json ? JsonText(ComparisonJson(comparison, sideA.source, sideB.source))
                            : ComparisonText(comparison, sideA.name, sideB.name);
    outcome.status = comparison.Equal() ? StatusDone : StatusFailed;
    return outcome;
}

bool GivesTwoPrograms(const CompareArguments& a) {
    return a.port.empty() != a.fileB.empty();
}

// compare DIR/: each controller is compared with its own program in the folder.
bool ComparesAFolder(const CompareArguments& a) {
    std::error_code error;
    return std::filesystem::is_directory(a.fileA, error);
}

// The file (or each controller's own from the folder) against each controller, each in a
// process of its own that runs compare FILE --port PORT --json; the table says which are equal.
int CompareFleet(const CompareArguments& a) {
    if (!a.fileB.empty()) {
        return BadArguments("compare", "give two program files, or one program file and --port");
    }
    if (a.fleet.values.empty() && a.fleet.file.empty()) {
        return BadArguments("compare", "a folder of programs is compared with --port or --ports");
    }
    const bool folder = ComparesAFolder(a);
    const FleetJob job{
        "compare", false, "", true, folder ? "" : a.fileA, {1, 0}, folder ? a.fileA : ""};
    return RunFleetCommand(
        a.fleet, job, {}, a.json, [&a, folder](const ListedPort& port, const JobReport& report) {
            CompareArguments one = a;
            one.port = port.value;
            one.json = true;
            if (folder) {
                one.fileA = ControllerFile(a.fileA, port);
            }
            return WithLineSupport([&one, &report] { return Compare(one, report); });
        });
}

}  // namespace

void AddCompareCommand(CLI::App& kmrtool, int& status) {
    auto a = std::make_shared<CompareArguments>();
    CLI::App* command = kmrtool.add_subcommand(
        "compare", "The differences of two programs: files A and B, or A and the controller.");
    command
        ->add_option("A", a->fileA,
                     "A program file; with --port or --ports also a folder of programs, "
                     "each controller compared with its own")
        ->required();
    command->add_option("B", a->fileB, "A program file, unless --port gives B");
    AddFleetPortOptions(command, a->fleet,
                        "B is the program of the controller on this port, read as receive "
                        "reads it");
    command->add_flag("--json", a->json, "The differences as JSON");
    command->footer(
        "Exit status 0 when equal, 1 when different, 2 when a program cannot be had (bad "
        "arguments, a file that does not load, a controller's program that cannot be read), 3 "
        "when the controller could not be reached at all (its port did not open, or nothing "
        "answered).\nWith many controllers: 0 when all are equal, 3 when one could not be "
        "reached at all, else 1 when one differs or could not be compared; the table tells each "
        "one's result.");
    command->callback([a, &status] {
        if (a->fleet.IsFleet() || ComparesAFolder(*a)) {
            status = CompareFleet(*a);
            return;
        }
        a->port = a->fleet.values.empty() ? "" : a->fleet.values.front();
        if (!GivesTwoPrograms(*a)) {
            status =
                BadArguments("compare", "give two program files, or one program file and --port");
        } else if (a->port.empty()) {
            status = TellOutcome(Compare(*a, {}));
        } else {
            status = RunForOneController(
                [&a](const ListedPort& port, const JobReport& report) {
                    CompareArguments one = *a;
                    one.port = port.value;
                    return Compare(one, report);
                },
                a->port);
        }
    });
}
