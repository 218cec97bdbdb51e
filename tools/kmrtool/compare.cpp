#include "tools/kmrtool/compare.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "files/record_text.h"
#include "tools/kmrtool/controller.h"
#include "tools/kmrtool/describe.h"
#include "tools/kmrtool/fleet_command.h"
#include "tools/kmrtool/load_program.h"

namespace {

struct FieldName {
    HeaderField field;
    const char* key;   // as "kmrtool info" names the field
    const char* text;  // for a person
};
constexpr FieldName FieldNames[] = {
    {HeaderField::PositionCount, "positionCount", "position count"},
    {HeaderField::TrackCount, "trackCount", "track count"},
    {HeaderField::ZeroPoint, "zeroPoint", "zero point"},
    {HeaderField::CodeRise, "codeRise", "code rise"},
    {HeaderField::ShowGrid, "showGrid", "grid shown"},
    {HeaderField::GridChoice, "gridChoice", "grid choice"},
    {HeaderField::GridSize, "gridSize", "grid size"},
};

const FieldName& NameOf(HeaderField field) {
    for (const FieldName& name : FieldNames) {
        if (name.field == field) {
            return name;
        }
    }
    return FieldNames[0];
}

// A field's value as the user meets it: the zero point counted from 1, as the dialogs and
// "kmrtool zero" take it, the code rise as its character.
nlohmann::ordered_json FieldValue(HeaderField field, unsigned value) {
    if (field == HeaderField::ZeroPoint) {
        return value + 1;
    }
    if (field == HeaderField::CodeRise) {
        const char c = static_cast<char>(value);
        return RecordTextToUtf8(std::string_view(&c, 1));
    }
    return value;
}

std::string FieldValueText(HeaderField field, unsigned value) {
    const nlohmann::ordered_json shown = FieldValue(field, value);
    return shown.is_string() ? shown.get<std::string>() : shown.dump();
}

std::string Quoted(const std::string& recordText) {
    return "\"" + RecordTextToUtf8(recordText) + "\"";
}

std::string PositionText(uint16_t position, uint16_t positionCount) {
    char text[64];
    std::snprintf(text, sizeof text, "position %04u (%.2f deg)", position,
                  EdgeDegrees(position - 1u, positionCount));
    return text;
}

// "A x, B y" for the lines of the comparison.
std::string BothValues(const std::string& a, const std::string& b) {
    return "A " + TerminalText(a) + ", B " + TerminalText(b);
}

std::string DifferencesText(const ProgramComparison& c) {
    std::string text;
    for (const HeaderDifference& d : c.header) {
        text += "  " + std::string(NameOf(d.field).text) + ": " +
                BothValues(FieldValueText(d.field, d.first), FieldValueText(d.field, d.second)) +
                "\n";
    }
    for (const DescriptionDifference& d : c.descriptions) {
        text += "  description of track " + std::to_string(d.track) + ": " +
                BothValues(Quoted(d.first), Quoted(d.second)) + "\n";
    }
    if (!c.tracksComparable) {
        text += "  tracks: not comparable, the position counts differ\n";
    }
    for (const TrackDifference& d : c.tracks) {
        text += "  track " + std::to_string(d.track) + " differs at:\n";
        for (const ActiveArea& area : d.areas) {
            text += "  " + AreaLineWithDegrees(area, c.positionCount);
        }
    }
    return text;
}

nlohmann::ordered_json HeaderJson(const ProgramComparison& c) {
    nlohmann::ordered_json header = nlohmann::ordered_json::array();
    for (const HeaderDifference& d : c.header) {
        header.push_back({{"field", NameOf(d.field).key},
                          {"a", FieldValue(d.field, d.first)},
                          {"b", FieldValue(d.field, d.second)}});
    }
    return header;
}

nlohmann::ordered_json DescriptionsJson(const ProgramComparison& c) {
    nlohmann::ordered_json descriptions = nlohmann::ordered_json::array();
    for (const DescriptionDifference& d : c.descriptions) {
        descriptions.push_back({{"track", d.track},
                                {"a", RecordTextToUtf8(d.first)},
                                {"b", RecordTextToUtf8(d.second)}});
    }
    return descriptions;
}

nlohmann::ordered_json TracksJson(const ProgramComparison& c) {
    nlohmann::ordered_json tracks = nlohmann::ordered_json::array();
    for (const TrackDifference& d : c.tracks) {
        nlohmann::ordered_json areas = nlohmann::ordered_json::array();
        for (const ActiveArea& area : d.areas) {
            areas.push_back({{"first", area.first},
                             {"last", area.last},
                             {"firstDegrees", EdgeDegrees(area.first - 1u, c.positionCount)},
                             {"lastDegrees", EdgeDegrees(area.last, c.positionCount)}});
        }
        tracks.push_back({{"track", d.track}, {"areas", areas}});
    }
    return tracks;
}

}  // namespace

std::string ComparisonText(const ProgramComparison& comparison, std::string_view nameA,
                           std::string_view nameB) {
    std::string text = "A: " + TerminalText(nameA) + "\nB: " + TerminalText(nameB) + "\n";
    if (comparison.Equal()) {
        return text + "The programs are equal.\n";
    }
    return text + "The programs differ:\n" + DifferencesText(comparison);
}

nlohmann::ordered_json ComparisonJson(const ProgramComparison& comparison,
                                      const nlohmann::ordered_json& a,
                                      const nlohmann::ordered_json& b) {
    return {{"a", a},
            {"b", b},
            {"equal", comparison.Equal()},
            {"header", HeaderJson(comparison)},
            {"descriptions", DescriptionsJson(comparison)},
            {"tracksComparable", comparison.tracksComparable},
            {"tracks", TracksJson(comparison)}};
}

std::string FirstDifference(const ProgramComparison& comparison, std::string_view nameA,
                            std::string_view nameB) {
    const auto inBoth = [&](const std::string& a, const std::string& b) {
        return a + " in " + std::string(nameA) + ", " + b + " in " + std::string(nameB);
    };
    if (!comparison.header.empty()) {
        const HeaderDifference& d = comparison.header.front();
        return std::string(NameOf(d.field).text) + " " +
               inBoth(FieldValueText(d.field, d.first), FieldValueText(d.field, d.second));
    }
    if (!comparison.tracks.empty()) {
        const TrackDifference& d = comparison.tracks.front();
        return "track " + std::to_string(d.track) + " differs at " +
               PositionText(d.areas.front().first, comparison.positionCount);
    }
    if (!comparison.descriptions.empty()) {
        const DescriptionDifference& d = comparison.descriptions.front();
        return "description of track " + std::to_string(d.track) + " " +
               inBoth(Quoted(d.first), Quoted(d.second));
    }
    return {};
}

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
            FailJob(reading, "compare failed: reading the controller's program: " + program.reason);
            return;
        }
        if (!program.note.empty()) {
            reading.notes.push_back(program.note);
        }
        side = {"the controller on " + port, {{"port", port}}, program.record};
    });
    outcome.notes.insert(outcome.notes.end(), read.notes.begin(), read.notes.end());
    if (read.status != StatusDone) {
        FailJob(outcome, read.reason, StatusBadArguments);
        return false;
    }
    return true;
}

// Status 0 equal, 1 different; 2 when a program cannot be had, since then nothing was
// compared.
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

// The file against each controller, each in a process of its own that runs compare FILE --port
// PORT --json; the table says which are equal.
int CompareFleet(const CompareArguments& a) {
    if (!a.fileB.empty()) {
        return BadArguments("compare", "give two program files, or one program file and --port");
    }
    const FleetJob job{"compare", false, "", true, a.fileA, {1, 0}};
    return RunFleetCommand(
        a.fleet, job, {}, a.json, [&a](const ListedPort& port, const JobReport& report) {
            CompareArguments one = a;
            one.port = port.value;
            one.json = true;
            return WithLineSupport([&one, &report] { return Compare(one, report); });
        });
}

}  // namespace

void AddCompareCommand(CLI::App& kmrtool, int& status) {
    auto a = std::make_shared<CompareArguments>();
    CLI::App* command = kmrtool.add_subcommand(
        "compare", "The differences of two programs: files A and B, or A and the controller.");
    command->add_option("A", a->fileA, "A program file")->required();
    command->add_option("B", a->fileB, "A program file, unless --port gives B");
    AddFleetPortOptions(command, a->fleet,
                        "B is the program of the controller on this port, read as receive "
                        "reads it");
    command->add_flag("--json", a->json, "The differences as JSON");
    command->footer("Exit status 0 when equal, 1 when different, 2 when a program cannot be had.");
    command->callback([a, &status] {
        if (a->fleet.IsFleet()) {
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
