#include "tools/kmrtool/describe.h"

#include <cstdio>
#include <string_view>

#include "files/record_text.h"
#include "model/areas.h"
#include "model/program.h"
#include "tools/kmrtool/json_writer.h"

namespace {

std::string HeaderText(std::size_t offset, std::size_t size) {
    std::string text;
    for (std::size_t i = offset; i < offset + size && FileHeader[i] != 0; ++i) {
        text += static_cast<char>(FileHeader[i]);
    }
    return RecordTextToUtf8(text);
}

void WriteTracks(JsonWriter& json) {
    json.BeginArray("tracks");
    for (unsigned n = 1; n <= MaxTracks; ++n) {
        json.BeginObject();
        json.Number("number", n);
        json.String("description", SlotTextToUtf8(Program.TrackDescription[n - 1]));
        json.BeginArray("areas");
        for (const ActiveArea& area : ListAreas(n)) {
            json.NumberRow({}, {area.first, area.last});
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
}

// The angle, in degrees, of the edge before position index i (0 at the start of the revolution).
double EdgeAngle(unsigned i) {
    return 360.0 * i / Program.PositionCount;
}

}  // namespace

std::string ProgramInfoJson() {
    JsonWriter json;
    json.BeginObject();
    json.String("magic", HeaderText(0, FileHeaderMagicSize));
    json.String("version", HeaderText(FileHeaderVersionOffset, FileHeaderVersionSize));
    json.Number("modified", FileHeader[FileHeaderModifiedOffset]);
    json.BeginObject("view");
    json.Number("first", ViewRange.first);
    json.Number("count", ViewRange.count);
    json.EndObject();
    json.Number("positionCount", Program.PositionCount);
    json.Number("trackCount", Program.TrackCount);
    json.String("reservedText", SlotTextToUtf8(Program.ReservedText));
    json.String("deviceTag", SlotTextToUtf8(Program.DeviceTag));
    json.Number("selectedTrack", Program.SelectedTrack);
    json.String("codeRise", RecordTextToUtf8(std::string_view(&Program.CodeRise, 1)));
    json.Number("reservedByte", Program.ReservedByte);
    json.Number("zeroPoint", Program.ZeroPoint);
    const auto& zeroBytes = Program.ZeroPointBytes;
    json.NumberRow("zeroPointBytes",
                   {zeroBytes[0], zeroBytes[1], zeroBytes[2], zeroBytes[3], zeroBytes[4]});
    json.Number("showGrid", Program.ShowGrid);
    json.Number("gridChoice", Program.GridChoice);
    json.Number("gridSize", Program.GridSize);
    WriteTracks(json);
    json.EndObject();
    return json.Text() + "\n";
}

std::string ProgramAreasTable() {
    std::string text;
    char line[160];
    std::snprintf(line, sizeof line, "%u positions per revolution, %u tracks\n",
                  Program.PositionCount, Program.TrackCount);
    text += line;
    for (unsigned n = 1; n <= MaxTracks; ++n) {
        const std::vector<ActiveArea> areas = ListAreas(n);
        if (areas.empty()) {
            continue;
        }
        // A description reaches the terminal with its control bytes as escapes.
        text += "\nTrack " + std::to_string(n) + "  " +
                TerminalText(SlotTextToUtf8(Program.TrackDescription[n - 1])) + "\n";
        for (const ActiveArea& area : areas) {
            std::snprintf(line, sizeof line, "  %04u - %04u   %8.2f deg - %8.2f deg\n", area.first,
                          area.last, EdgeAngle(area.first - 1u), EdgeAngle(area.last));
            text += line;
        }
    }
    return text;
}
