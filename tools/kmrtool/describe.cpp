/*
 * Describes the program in memory in three forms: JSON with the stored fields, a table of areas
 * with angles, and lines of text made for diffs. Each command loads its file into the globals
 * FileHeader, ViewRange and Program, then calls one describing function, which takes no arguments
 * and reads those globals. The functions return text and print nothing themselves, so they give a
 * meaningful result only after a load. Stored text is converted to UTF-8 on the way out, and the
 * two forms for people also pass it through TerminalText.
 */
#include "tools/kmrtool/describe.h"

#include <cstdio>
#include <string_view>

#include "files/record_text.h"
#include "model/areas.h"
#include "model/program.h"
#include "tools/kmrtool/command_line.h"
#include "tools/kmrtool/load_program.h"

namespace {

// Takes a fixed-size text field of the header: it ends at the first zero byte or, when the field
// is filled to its last byte, after size bytes. No terminator is needed.
std::string HeaderText(std::size_t offset, std::size_t size) {
    std::string text;
    for (std::size_t i = offset; i < offset + size && FileHeader[i] != 0; ++i) {
        text += static_cast<char>(FileHeader[i]);
    }
    return RecordTextToUtf8(text);
}

// One entry for each track number up to MaxTracks, not just up to the program's TrackCount; a
// track without areas gets an empty array.
nlohmann::ordered_json Tracks() {
    nlohmann::ordered_json tracks = nlohmann::ordered_json::array();
    for (unsigned n = 1; n <= MaxTracks; ++n) {
        nlohmann::ordered_json areas = nlohmann::ordered_json::array();
        for (const ActiveArea& area : ListAreas(n)) {
            // Two numbers in braces become a JSON array, so an area from 1 to 256 is written as
            // [1,256].
            areas.push_back({area.first, area.last});
        }
        tracks.push_back({{"number", n},
                          {"description", SlotTextToUtf8(Program.TrackDescription[n - 1])},
                          {"areas", areas}});
    }
    return tracks;
}

}  // namespace

// The position count is that of the global Program, so the same index gives another angle after
// another program is loaded.
double EdgeAngle(unsigned i) {
    return EdgeDegrees(i, Program.PositionCount);
}

std::string ProgramInfoJson() {
    const auto& zeroBytes = Program.ZeroPointBytes;
    // The ordered type keeps the keys as they are listed here, so moving a line changes the
    // output. Numbers are given as stored: view.first counts from 0, while ProgramTextForm shows
    // it from 1.
    const nlohmann::ordered_json info = {
        {"magic", HeaderText(0, FileHeaderMagicSize)},
        {"version", HeaderText(FileHeaderVersionOffset, FileHeaderVersionSize)},
        {"modified", FileHeader[FileHeaderModifiedOffset]},
        {"view", {{"first", ViewRange.first}, {"count", ViewRange.count}}},
        {"positionCount", Program.PositionCount},
        {"trackCount", Program.TrackCount},
        {"reservedText", SlotTextToUtf8(Program.ReservedText)},
        {"deviceTag", SlotTextToUtf8(Program.DeviceTag)},
        {"selectedTrack", Program.SelectedTrack},
        {"codeRise", RecordTextToUtf8(std::string_view(&Program.CodeRise, 1))},
        {"reservedByte", Program.ReservedByte},
        {"zeroPoint", Program.ZeroPoint},
        {"zeroPointBytes", zeroBytes},
        {"showGrid", Program.ShowGrid},
        {"gridChoice", Program.GridChoice},
        {"gridSize", Program.GridSize},
        {"tracks", Tracks()},
    };
    return JsonText(info);
}

// The angles belong to edges, not to positions: the area starts at the edge before its first
// position and ends at the edge after its last. With 1024 positions, area 1 to 256 has the edges 0
// and 256, which gives 0.00 and 90.00 degrees. first must be at least 1, or the subtraction wraps
// around.
std::string AreaLineWithDegrees(ActiveArea area, uint16_t positionCount) {
    char line[80];
    std::snprintf(line, sizeof line, "  %04u - %04u   %8.2f deg - %8.2f deg\n", area.first,
                  area.last, EdgeDegrees(area.first - 1u, positionCount),
                  EdgeDegrees(area.last, positionCount));
    return line;
}

std::string ProgramAreasTable() {
    std::string text;
    char line[160];
    std::snprintf(line, sizeof line, "%u positions per revolution, %u tracks\n",
                  Program.PositionCount, Program.TrackCount);
    text += line;
    for (unsigned n = 1; n <= MaxTracks; ++n) {
        const std::vector<ActiveArea> areas = ListAreas(n);
        // Tracks without areas are left out with their headings, so a program without any areas
        // gives the first line alone.
        if (areas.empty()) {
            continue;
        }
        // A description reaches the terminal with its control bytes as escapes.
        text += "\nTrack " + std::to_string(n) + "  " +
                TerminalText(SlotTextToUtf8(Program.TrackDescription[n - 1])) + "\n";
        for (const ActiveArea& area : areas) {
            text += AreaLineWithDegrees(area, Program.PositionCount);
        }
    }
    return text;
}

namespace {

// The quotes make an empty field visible as a pair of quotes. The escapes keep a control byte,
// such as a line break in a description, from splitting the line, which the one-field-a-line form
// depends on.
std::string Quoted(const std::string& utf8) {
    return "\"" + TerminalText(utf8) + "\"";
}

// A cam whose first position is greater than its last runs across the end of the revolution. With
// 4096 positions, a cam from 4000 to 10 on track 3 gives "track 3 cam 4000-0010 351.47-0.88 deg
// (across the end)".
std::string CamLine(unsigned track, ActiveArea cam, uint16_t positionCount) {
    char line[120];
    std::snprintf(line, sizeof line, "track %u cam %04u-%04u %.2f-%.2f deg%s\n", track, cam.first,
                  cam.last, EdgeDegrees(cam.first - 1u, positionCount),
                  EdgeDegrees(cam.last, positionCount),
                  cam.first > cam.last ? " (across the end)" : "");
    return line;
}

}  // namespace

std::string ProgramTextForm() {
    std::string text;
    const auto add = [&text](const std::string& name, const std::string& value) {
        text += name + " " + value + "\n";
    };
    const auto number = [](unsigned value) { return std::to_string(value); };
    add("magic", Quoted(HeaderText(0, FileHeaderMagicSize)));
    add("version", Quoted(HeaderText(FileHeaderVersionOffset, FileHeaderVersionSize)));
    add("modified", number(FileHeader[FileHeaderModifiedOffset]));
    add("positions", number(Program.PositionCount));
    add("tracks", number(Program.TrackCount));
    // ViewRange.first counts from 0; one is added so that the line speaks of positions as the cam
    // lines do, from 1.
    add("view",
        "from " + number(ViewRange.first + 1u) + ", " + number(ViewRange.count) + " positions");
    add("zero point", number(Program.ZeroPoint));
    add("zero point bytes",
        number(Program.ZeroPointBytes[0]) + " " + number(Program.ZeroPointBytes[1]));
    // CodeRise is a single character without a terminator, so it is passed as a view of length 1.
    add("code rise", Quoted(RecordTextToUtf8(std::string_view(&Program.CodeRise, 1))));
    add("grid", number(Program.GridSize) + (Program.ShowGrid != 0 ? " shown" : " hidden") +
                    ", choice " + number(Program.GridChoice));
    add("selected track", number(Program.SelectedTrack));
    add("device tag", Quoted(SlotTextToUtf8(Program.DeviceTag)));
    add("reserved text", Quoted(SlotTextToUtf8(Program.ReservedText)));
    add("reserved byte", number(Program.ReservedByte));
    for (unsigned n = 1; n <= MaxTracks; ++n) {
        add("track " + number(n) + " description",
            Quoted(SlotTextToUtf8(Program.TrackDescription[n - 1])));
        // ListCams is used here and not ListAreas, because an area across the end must stay one
        // line: split in two, one changed cam would show as two changes.
        for (const ActiveArea& cam : ListCams(n)) {
            text += CamLine(n, cam, Program.PositionCount);
        }
    }
    return text;
}

namespace {

// Loads the file and prints what describe makes of it.
int Describe(const std::string& path, std::string (*describe)()) {
    // The load fills the globals that describe reads, so it has to come first. When it fails,
    // nothing goes to standard output.
    if (std::string line; !LoadProgramForTool(path, line)) {
        return Failed(line);
    }
    std::fputs(describe().c_str(), stdout);
    return StatusDone;
}

// The commands differ only in name, help and describing function. The path is shared with the
// callback, because the parser writes it after this function has returned.
void AddDescribeCommand(CLI::App& kmrtool, int& status, const char* name, const char* description,
                        std::string (*describe)()) {
    const auto path = std::make_shared<std::string>();
    CLI::App* command = kmrtool.add_subcommand(name, description);
    command->add_option("FILE", *path, "The program file")->required();
    command->callback([path, &status, describe] { status = Describe(*path, describe); });
}

}  // namespace

void AddDescribeCommands(CLI::App& kmrtool, int& status) {
    AddDescribeCommand(kmrtool, status, "info", "All fields of a program file, as JSON.",
                       ProgramInfoJson);
    AddDescribeCommand(kmrtool, status, "areas",
                       "The active areas of every track, with their angles.", ProgramAreasTable);
    AddDescribeCommand(kmrtool, status, "text",
                       "A program file as stable lines of text, one cam a line, for diffs and "
                       "version control (git's textconv).",
                       ProgramTextForm);
}
