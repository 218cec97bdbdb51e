/*
 * Turns a ProgramComparison into lines for a person, into JSON, or into one line for the first
 * difference. All three take header fields from the FieldNames table and their values from
 * FieldValue, so a zero point or code rise reads the same in each. Descriptions are kept in the
 * record's own encoding and go through RecordTextToUtf8 on the way out. Only ComparisonText and
 * its helpers also apply TerminalText; the JSON and FirstDifference return their text without it.
 */
#include "tools/kmrtool/compare.h"

#include <cstdio>

#include "files/record_text.h"
#include "tools/kmrtool/describe.h"

namespace {

struct FieldName {
    HeaderField field;
    const char* key;   // as "kmrtool info" names the field
    const char* text;  // for a person
};
// Each field is looked up by its value, so the order matters only for the first row, which NameOf
// falls back on.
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
    // Reached only for a field without a row in the table. A new HeaderField value needs a row
    // there, or it would be shown as the position count.
    return FieldNames[0];
}

// A field's value as the user meets it: the zero point counted from 1, as the dialogs and
// "kmrtool zero" take it, the code rise as its character.
nlohmann::ordered_json FieldValue(HeaderField field, unsigned value) {
    if (field == HeaderField::ZeroPoint) {
        // The record counts from 0: a stored 0 is shown as 1, a stored 9 as 10.
        return value + 1;
    }
    if (field == HeaderField::CodeRise) {
        const char c = static_cast<char>(value);
        // The length is given because no terminating zero follows c. The view must not outlive
        // this statement, as it points at a local variable.
        return RecordTextToUtf8(std::string_view(&c, 1));
    }
    return value;
}

// A string is taken out as it is, since dump would put quotation marks around it; numbers go
// through dump.
std::string FieldValueText(HeaderField field, unsigned value) {
    const nlohmann::ordered_json shown = FieldValue(field, value);
    return shown.is_string() ? shown.get<std::string>() : shown.dump();
}

std::string Quoted(const std::string& recordText) {
    return "\"" + RecordTextToUtf8(recordText) + "\"";
}

// Positions count from 1 and edges from 0, so position 1 is shown with the degrees of edge 0,
// where it begins. The number is padded to four digits: 7 becomes 0007.
std::string PositionText(uint16_t position, uint16_t positionCount) {
    char text[64];
    std::snprintf(text, sizeof text, "position %04u (%.2f deg)", position,
                  EdgeDegrees(position - 1u, positionCount));
    return text;
}

// The side as the comparison names it.
const char* SideLetter(ProgramSide side) {
    return side == ProgramSide::First ? "A" : "B";
}

// "A x, B y" for the lines of the comparison.
std::string BothValues(const std::string& a, const std::string& b) {
    return "A " + TerminalText(a) + ", B " + TerminalText(b);
}

// Each part adds its own complete lines and adds nothing when it has no differences, so the result
// can be put directly after the heading. The order is header, descriptions, tracks, unlike
// FirstDifference, which looks at tracks before descriptions.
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
        for (const DifferingRun& run : d.runs) {
            std::string line = AreaLineWithDegrees(run.area, c.positionCount);
            // The line is taken to end in its line break, and the side goes in just before that
            // last character. An empty line would make size() - 1 wrap around and insert throw.
            line.insert(line.size() - 1, std::string("   on in ") + SideLetter(run.on));
            text += "  " + line;
        }
    }
    return text;
}

nlohmann::ordered_json HeaderJson(const ProgramComparison& c) {
    // Made an array from the start, so that a comparison without header differences gives [] and
    // not null. The descriptions, tracks and areas below do the same.
    nlohmann::ordered_json header = nlohmann::ordered_json::array();
    for (const HeaderDifference& d : c.header) {
        // The library makes an object of a braced list when every element is a pair that begins
        // with a string; an element of another shape would turn the whole entry into an array.
        header.push_back({{"field", NameOf(d.field).key},
                          {"a", FieldValue(d.field, d.first)},
                          {"b", FieldValue(d.field, d.second)}});
    }
    return header;
}

nlohmann::ordered_json DescriptionsJson(const ProgramComparison& c) {
    nlohmann::ordered_json descriptions = nlohmann::ordered_json::array();
    for (const DescriptionDifference& d : c.descriptions) {
        // No quoting or escaping here: JsonText does that when the value is printed, and doing it
        // twice would change the text.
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
        for (const DifferingRun& run : d.runs) {
            const ActiveArea& area = run.area;
            // The degrees enclose the run: positions 3 to 5 begin at edge 2 and end at edge 5,
            // hence the 1 taken from first but not from last.
            areas.push_back({{"first", area.first},
                             {"last", area.last},
                             {"firstDegrees", EdgeDegrees(area.first - 1u, c.positionCount)},
                             {"lastDegrees", EdgeDegrees(area.last, c.positionCount)},
                             {"on", SideLetter(run.on)}});
        }
        tracks.push_back({{"track", d.track}, {"areas", areas}});
    }
    return tracks;
}

}  // namespace

std::string ComparisonText(const ProgramComparison& comparison, std::string_view nameA,
                           std::string_view nameB) {
    // The names can be paths or ports from the command line, so they are converted for the
    // terminal like the values.
    std::string text = "A: " + TerminalText(nameA) + "\nB: " + TerminalText(nameB) + "\n";
    if (comparison.Equal()) {
        return text + "The programs are equal.\n";
    }
    return text + "The programs differ:\n" + DifferencesText(comparison);
}

nlohmann::ordered_json ComparisonJson(const ProgramComparison& comparison,
                                      const nlohmann::ordered_json& a,
                                      const nlohmann::ordered_json& b) {
    // Every key is present even when the programs are equal; the lists are then empty, and a
    // reader need not test for missing keys.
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
        // A listed track must have at least one run, since front() on an empty list is undefined.
        return "track " + std::to_string(d.track) + " differs at " +
               PositionText(d.runs.front().area.first, comparison.positionCount) + ", on in " +
               std::string(d.runs.front().on == ProgramSide::First ? nameA : nameB);
    }
    if (!comparison.descriptions.empty()) {
        const DescriptionDifference& d = comparison.descriptions.front();
        return "description of track " + std::to_string(d.track) + " " +
               inBoth(Quoted(d.first), Quoted(d.second));
    }
    return {};
}
