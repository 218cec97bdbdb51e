/*
 * Writes a program's track areas and descriptions as a CSV table and reads such a table back into
 * a record. Writing gives one row per area, so a track without areas has no row, not even for its
 * description. Reading splits the text into rows of fields, drops leftover rows, finds the columns
 * by the header and then checks and collects row by row. The first error ends the reading with a
 * message, and the record is replaced only once every row has passed.
 */
#include "files/area_csv.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "files/blank_text.h"
#include "files/record_text.h"
#include "model/areas.h"

namespace {

// The header as written, in this order; reading finds the columns by these names.
constexpr std::array<std::string_view, 6> ColumnNames = {
    "track", "description", "first", "last", "first degrees", "last degrees",
};
// The columns reading takes, by their place in ColumnNames; it ignores the degrees.
enum NamedColumn : std::size_t { TrackColumn, DescriptionColumn, FirstColumn, LastColumn };

constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The cap keeps track numbers within descriptions_, which has MaxTracks entries, whatever
// TrackCount a record holds.
unsigned TableTracks(const ProgramRecord& record) {
    return std::min<unsigned>(record.TrackCount, MaxTracks);
}

// ---- Writing

// The angle of the edge before position index edge; to_chars, since a locale could turn the
// point into the delimiter. Next to semicolons the decimal mark is a comma.
std::string Degrees(unsigned edge, uint16_t positionCount, char delimiter) {
    char text[24];
    const double angle = EdgeDegrees(edge, positionCount);
    const auto end = std::to_chars(text, text + sizeof text, angle, std::chars_format::fixed, 2);
    std::string degrees(text, end.ptr);
    // Between commas the point has to stay, since a decimal comma would split the number into two
    // fields. Between semicolons 12.50 becomes 12,50.
    if (delimiter == ';') {
        std::replace(degrees.begin(), degrees.end(), '.', ',');
    }
    return degrees;
}

// Text with the delimiter, a quote or a line break goes inside quotes, with its own quotes
// doubled; other text is returned as it is. With a semicolon as delimiter, a;b"c becomes "a;b""c",
// which ReadQuoted turns back.
std::string Field(std::string_view text, char delimiter) {
    const char special[] = {delimiter, '"', '\r', '\n'};
    // The view needs its explicit length because special has no terminating NUL.
    if (text.find_first_of(std::string_view(special, sizeof special)) == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

std::string HeaderRow(char delimiter) {
    std::string row;
    for (const std::string_view name : ColumnNames) {
        row += (row.empty() ? "" : std::string(1, delimiter)) + std::string(name);
    }
    return row + std::string(LineEnd);
}

// ---- Splitting the text into rows of fields

struct CsvField {
    std::string text;
    unsigned line;  // where the field starts
    bool quoted;
};

// One row of the table, which spans several lines of text when a quoted field holds line breaks;
// line is where it starts. Once read it has at least one field, as an empty line gives a single
// empty one.
struct CsvRow {
    unsigned line;
    std::vector<CsvField> fields;

    // A quoted empty field counts as a written value, so a line holding just "" is not empty.
    bool IsEmptyLine() const {
        return fields.size() == 1 && !fields[0].quoted && fields[0].text.empty();
    }
    // Only delimiters: what a spreadsheet writes for a row it holds no values in.
    bool IsBlankRow() const {
        // The size test leaves a lone empty field to IsEmptyLine. The two must stay apart, because
        // blank rows are dropped anywhere but empty lines only at the end.
        return fields.size() > 1 &&
               std::all_of(fields.begin(), fields.end(),
                           [](const CsvField& f) { return !f.quoted && f.text.empty(); });
    }
};

// A field's text as an error quotes it: whole when short, else its start and its length, so that
// an oversized field does not make the message as large.
std::string Quoted(std::string_view text) {
    constexpr std::size_t Longest = 40, Kept = 32;
    if (text.size() <= Longest) {
        return "\"" + std::string(text) + "\"";
    }
    // The text has more than 40 bytes here, so text[cut] exists. A two-byte character on bytes 31
    // and 32 moves the cut back to 31 and is left out whole.
    std::size_t cut = Kept;
    // Never in the middle of a UTF-8 character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return "\"" + std::string(text.substr(0, cut)) + "...\" (" + std::to_string(text.size()) +
           " bytes)";
}

// The column is the number of the field in its row, counted from 1, not a character position.
std::string At(unsigned line, std::size_t column) {
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

// CR LF, LF and CR each end a line.
std::size_t LineEndLength(std::string_view text) {
    // The pair is tested first: taken as a lone CR, it would count as two lines.
    if (text.starts_with("\r\n")) {
        return 2;
    }
    return text.starts_with('\r') || text.starts_with('\n') ? 1 : 0;
}

// Works through the text once by cutting rest_ from the front, while line_ counts the line breaks
// passed, those inside quotes included. The fields copy their text, but rest_ is only a view, so
// the caller's text must outlive the splitter.
class CsvSplitter {
  public:
    CsvSplitter(std::string_view text, char delimiter) : rest_(text), delimiter_(delimiter) {}

    // All rows of the text; nothing when its quoting is broken (error says where).
    std::optional<std::vector<CsvRow>> Rows(std::string& error) {
        std::vector<CsvRow> rows;
        // A line break after the last row leaves rest_ empty and ends the loop, so it adds no
        // empty row. Empty text gives no rows at all.
        while (!rest_.empty()) {
            rows.push_back({line_, {}});
            if (!ReadRow(rows.back(), error)) {
                return std::nullopt;
            }
        }
        return rows;
    }

  private:
    bool EndsField() const {
        return rest_.empty() || rest_.front() == delimiter_ || LineEndLength(rest_) != 0;
    }

    bool ReadRow(CsvRow& row, std::string& error) {
        while (true) {
            const std::size_t column = row.fields.size() + 1;
            // The reference is good for this round only, since the next emplace_back may move the
            // fields.
            CsvField& field = row.fields.emplace_back(CsvField{{}, line_, rest_.starts_with('"')});
            if (!(field.quoted ? ReadQuoted(field, column, error)
                               : ReadPlain(field, column, error))) {
                return false;
            }
            if (rest_.empty()) {
                return true;
            }
            // Both readers stop only where EndsField holds, so what is neither the end of the text
            // nor a delimiter must be a line break.
            if (rest_.front() != delimiter_) {
                rest_.remove_prefix(LineEndLength(rest_));
                ++line_;
                return true;
            }
            // The loop goes on even if the text ends right here: a;b; split at semicolons gives
            // three fields, the last one empty.
            rest_.remove_prefix(1);
        }
    }

    bool ReadPlain(CsvField& field, std::size_t column, std::string& error) {
        while (!EndsField()) {
            // Blanks in front of an opening quote also end up here, because ReadRow judges a field
            // by its first character alone. Field puts every text with a quote inside quotes, so
            // its output does not run into this.
            if (rest_.front() == '"') {
                error = At(line_, column) + "a quote inside a field that does not start with one";
                return false;
            }
            field.text += rest_.front();
            rest_.remove_prefix(1);
        }
        return true;
    }

    // A doubled quote stands for one; line breaks inside the quotes belong to the text.
    bool ReadQuoted(CsvField& field, std::size_t column, std::string& error) {
        rest_.remove_prefix(1);
        while (true) {
            if (rest_.empty()) {
                // The line of the opening quote is named, since line_ has moved on to the end of
                // the text by now.
                error = At(field.line, column) + "the quote that opens the field is not closed";
                return false;
            }
            // The pair has to be tested before the single quote, or its first half would close the
            // field. The four characters """" thus stand for a text of one quote.
            if (rest_.starts_with("\"\"")) {
                field.text += '"';
                rest_.remove_prefix(2);
            } else if (rest_.front() == '"') {
                rest_.remove_prefix(1);
                break;
            } else if (const std::size_t end = LineEndLength(rest_); end != 0) {
                // The break is kept as it was written, CR LF as two characters, but counts as one
                // line.
                field.text += rest_.substr(0, end);
                rest_.remove_prefix(end);
                ++line_;
            } else {
                field.text += rest_.front();
                rest_.remove_prefix(1);
            }
        }
        // Even a blank between the closing quote and the delimiter is refused.
        if (!EndsField()) {
            error = At(line_, column) + "characters after the closing quote";
            return false;
        }
        return true;
    }

    std::string_view rest_;
    char delimiter_;
    unsigned line_ = 1;
};

// ---- The header

// Where each named column lies in the rows.
struct Layout {
    std::array<std::optional<std::size_t>, ColumnNames.size()> index;
    // The number of fields in the header, which each row read by TableReader must match exactly.
    std::size_t columns = 0;
};

std::optional<std::size_t> NameIndex(std::string_view name) {
    for (std::size_t n = 0; n < ColumnNames.size(); ++n) {
        if (ColumnNames[n] == name) {
            return n;
        }
    }
    return std::nullopt;
}

// A first line without the delimiter but with the other one was most likely written with the
// other. It is judged by the first line alone, so that the hint holds whatever a later row holds.
std::string DelimiterHint(std::string_view text, char delimiter) {
    const char other = delimiter == ',' ? ';' : ',';
    // Without a line break find_first_of returns npos, and substr then takes the whole text.
    const std::string_view header = text.substr(0, text.find_first_of("\r\n"));
    if (header.find(delimiter) != std::string_view::npos ||
        header.find(other) == std::string_view::npos) {
        return {};
    }
    return std::string(" (is the delimiter '") + other + "'?)";
}

// The columns may stand in any order, and blanks around a name and the case of its letters do not
// matter. Unknown and repeated names are refused, so on success every header field has exactly one
// entry in layout.index; HasEveryColumn relies on that.
std::optional<Layout> ReadHeader(const CsvRow& header, std::string& error) {
    Layout layout;
    layout.columns = header.fields.size();
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const CsvField& field = header.fields[i];
        const std::string name = LowerAscii(std::string(TrimBlanks(field.text)));
        const std::optional<std::size_t> n = NameIndex(name);
        if (!n) {
            error = At(field.line, i + 1) + "unknown column " + Quoted(field.text);
            return std::nullopt;
        }
        if (layout.index[*n]) {
            error = At(field.line, i + 1) + "a second column \"" + name + "\"";
            return std::nullopt;
        }
        layout.index[*n] = i;
    }
    // The description column may be missing, and then the record keeps its descriptions. The
    // degrees are not needed, as the positions alone define an area.
    for (const NamedColumn needed : {TrackColumn, FirstColumn, LastColumn}) {
        if (!layout.index[needed]) {
            error = "line " + std::to_string(header.line) + ": no column \"" +
                    std::string(ColumnNames[needed]) + "\"";
            return std::nullopt;
        }
    }
    return layout;
}

// ---- The rows

std::string OnLine(unsigned line) {
    return "line " + std::to_string(line) + ": ";
}

// A whole number from 1 to largest, blanks around it allowed; what names it in the message.
std::optional<unsigned> ReadNumber(const CsvField& field, std::string_view what, unsigned largest,
                                   std::string& error) {
    const std::string_view digits = TrimBlanks(field.text);
    const std::string named = OnLine(field.line) + std::string(what);
    if (digits.empty()) {
        error = named + " is empty";
        return std::nullopt;
    }
    // Beyond this every number is too large; counting on could overflow.
    constexpr unsigned Ceiling = 1000000;
    unsigned value = 0;
    // Only digits pass, so +5 and 1.5 are refused, while 007 is read as 7.
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            error = named + " " + Quoted(field.text) + " is not a number";
            return std::nullopt;
        }
        // Once at the ceiling the value stays there: 1234567890 ends as 1000000, and no step
        // exceeds 10000009, which fits an unsigned.
        value = std::min(Ceiling, value * 10 + static_cast<unsigned>(c - '0'));
    }
    if (value < 1) {
        error = named + " " + std::string(digits) + " is below 1";
        return std::nullopt;
    }
    if (value > largest) {
        // The message repeats the digits as typed, since value may be the capped number.
        error = named + " " + std::string(digits) + " is beyond " + std::to_string(largest);
        return std::nullopt;
    }
    return value;
}

// The first character of UTF-8 text that Windows-1252 has no byte for, for the message.
std::string UnconvertibleCharacter(std::string_view text) {
    // ReadDescription calls this after the whole text failed to convert. Each character is
    // converted alone until one fails, and that one is named by its code, such as U+4E2D.
    while (!text.empty()) {
        const Utf8Character c = FirstUtf8Character(text);
        if (!c.valid) {
            return "is not UTF-8";
        }
        if (!Utf8ToRecordText(text.substr(0, c.length))) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.codePoint));
            return std::string("has the character ") + code + ", which Windows-1252 lacks";
        }
        text.remove_prefix(c.length);
    }
    // Reached only when each character converts alone although the whole text did not, or when the
    // text is empty.
    return "cannot be converted to Windows-1252";
}

// A description in both forms: utf8 is compared between rows and quoted in messages, bytes goes
// into the record, and line lets a later contradiction point back to this row.
struct TrackText {
    std::string utf8;
    std::string bytes;
    unsigned line;
};

// A description as record bytes: one that the slot already holds is taken whatever its length.
std::optional<TrackText> ReadDescription(const CsvField& field, const TrackDescriptionSlot& slot,
                                         std::string& error) {
    const std::string named = OnLine(field.line) + "description " + Quoted(field.text);
    const std::optional<std::string> bytes = Utf8ToRecordText(field.text);
    if (!bytes) {
        error = named + " " + UnconvertibleCharacter(field.text);
        return std::nullopt;
    }
    if (bytes->find('\0') != std::string::npos) {
        error = named + " holds a NUL character";
        return std::nullopt;
    }
    // Without the comparison, a table written from a record whose slot holds a longer text could
    // not be read back into that record.
    if (bytes->size() > DescriptionLength && *bytes != SlotText(slot)) {
        error = named + " is longer than " + std::to_string(DescriptionLength) + " characters";
        return std::nullopt;
    }
    return TrackText{field.text, *bytes, field.line};
}

// One run of positions on a track, with first never after last: AddArea splits an area that wraps,
// so a row yields one or two of these.
struct RowArea {
    unsigned track;
    ActiveArea area;
};

// Read checks a row and collects its areas and description without touching the record; Result
// then builds a changed copy. Result is meant for after the last successful Read, as a refused row
// leaves the collection incomplete. The record and the layout are held by reference and must
// outlive the reader.
class TableReader {
  public:
    TableReader(const ProgramRecord& record, const Layout& layout)
        : record_(record), layout_(layout) {}

    bool Read(const CsvRow& row, std::string& error) {
        // This check comes first because the lookups below index the fields without a bounds
        // check. The three columns dereferenced below are there because ReadHeader refuses a
        // header without them.
        if (!HasEveryColumn(row, error)) {
            return false;
        }
        const auto field = [&row](std::size_t index) -> const CsvField& {
            return row.fields[index];
        };
        const std::optional<unsigned> track =
            ReadNumber(field(*layout_.index[TrackColumn]), "track", TableTracks(record_), error);
        if (!track) {
            return false;
        }
        const unsigned positions = ProgramPositions(record_.PositionCount);
        const std::optional<unsigned> first =
            ReadNumber(field(*layout_.index[FirstColumn]), "first position", positions, error);
        if (!first) {
            return false;
        }
        const std::optional<unsigned> last =
            ReadNumber(field(*layout_.index[LastColumn]), "last position", positions, error);
        if (!last) {
            return false;
        }
        if (const std::optional<std::size_t> d = layout_.index[DescriptionColumn];
            d && !TakeDescription(*track, field(*d), error)) {
            return false;
        }
        AddArea(*track, static_cast<uint16_t>(*first), static_cast<uint16_t>(*last), positions);
        return true;
    }

    // The record with the table's tracks and descriptions.
    ProgramRecord Result() const {
        ProgramRecord result = record_;
        const std::size_t positions = ProgramPositions(record_.PositionCount);
        // All clearing comes before any setting, so the table replaces the old areas instead of
        // adding to them, and a track without rows ends with none. Tracks above TableTracks are
        // not cleared.
        for (unsigned n = 1; n <= TableTracks(record_); ++n) {
            ClearArea(n, {1, static_cast<uint16_t>(positions)}, result.TrackTable);
        }
        for (const RowArea& a : areas_) {
            SetArea(a.track, a.area, result.TrackTable);
        }
        for (unsigned n = 1; n <= MaxTracks; ++n) {
            const std::optional<TrackText>& text = descriptions_[n - 1];
            // A track without rows has no entry and keeps its description, while an empty
            // description field in a row replaces the old text. A slot that already holds the same
            // text is not rewritten.
            if (text && text->bytes != SlotText(result.TrackDescription[n - 1])) {
                SetSlotText(result.TrackDescription[n - 1], text->bytes);
            }
        }
        return result;
    }

  private:
    bool HasEveryColumn(const CsvRow& row, std::string& error) const {
        const std::size_t count = row.fields.size();
        if (count < layout_.columns) {
            // The count of fields is also the index of the first missing one. With the header
            // track;first;last and the row 3;10 the count is 2, which belongs to "last", reported
            // as column 3.
            const auto named = std::find(layout_.index.begin(), layout_.index.end(), count);
            error = OnLine(row.line) + "column " + std::to_string(count + 1) + " (\"" +
                    std::string(ColumnNames[named - layout_.index.begin()]) + "\") is missing";
            return false;
        }
        if (count > layout_.columns) {
            error = At(row.fields[layout_.columns].line, layout_.columns + 1) +
                    "beyond the header's " + std::to_string(layout_.columns) + " columns";
            return false;
        }
        return true;
    }

    bool TakeDescription(unsigned track, const CsvField& field, std::string& error) {
        std::optional<TrackText> text =
            ReadDescription(field, record_.TrackDescription[track - 1], error);
        if (!text) {
            return false;
        }
        std::optional<TrackText>& taken = descriptions_[track - 1];
        // Each row of a track repeats its description, and two different ones would leave open
        // which to store. The texts are compared as typed, so blanks and case count, and an empty
        // field contradicts a filled one.
        if (taken && taken->utf8 != text->utf8) {
            error = OnLine(field.line) + "description " + Quoted(text->utf8) + " of track " +
                    std::to_string(track) + " differs from " + Quoted(taken->utf8) + " on line " +
                    std::to_string(taken->line);
            return false;
        }
        if (!taken) {
            taken = std::move(text);
        }
        return true;
    }

    // An area across the end of the revolution is the run to the end and the run from the start.
    void AddArea(unsigned track, uint16_t first, uint16_t last, unsigned positions) {
        // With 360 positions, first 350 and last 10 become 350...360 and 1...10. Equal ends mean a
        // single position, not a whole revolution.
        if (last >= first) {
            areas_.push_back({track, {first, last}});
            return;
        }
        areas_.push_back({track, {first, static_cast<uint16_t>(positions)}});
        areas_.push_back({track, {1, last}});
    }

    const ProgramRecord& record_;
    const Layout& layout_;
    std::vector<RowArea> areas_;
    // Indexed by track number minus 1; empty for a track whose description no row has given.
    std::array<std::optional<TrackText>, MaxTracks> descriptions_;
};

// Empty lines after the last row are what editors and spreadsheets often leave, and blank rows
// what spreadsheets leave anywhere.
void DropLeftovers(std::vector<CsvRow>& rows) {
    // Blank rows go first, since one at the very end would hide the empty lines before it from the
    // loop below.
    std::erase_if(rows, [](const CsvRow& row) { return row.IsBlankRow(); });
    while (!rows.empty() && rows.back().IsEmptyLine()) {
        rows.pop_back();
    }
}

// Runs the stages of reading in order. Whichever stage fails returns with its message in
// read.error and the record as it was.
AreaTableRead ReadRows(std::string_view text, ProgramRecord& record, char d) {
    AreaTableRead read;
    std::optional<std::vector<CsvRow>> rows = CsvSplitter(text, d).Rows(read.error);
    if (!rows) {
        return read;
    }
    DropLeftovers(*rows);
    if (rows->empty()) {
        read.error = "line 1: no header row";
        return read;
    }
    // An empty line above the header is not dropped; it is taken as the header and refused for its
    // unknown column name.
    const std::optional<Layout> layout = ReadHeader(rows->front(), read.error);
    if (!layout) {
        return read;
    }
    TableReader table(record, *layout);
    for (std::size_t i = 1; i < rows->size(); ++i) {
        const CsvRow& row = (*rows)[i];
        // HasEveryColumn would refuse such a line too, as a header has at least three columns, but
        // with a message about a missing column.
        if (row.IsEmptyLine()) {
            read.error = OnLine(row.line) + "an empty line inside the table";
            return read;
        }
        if (!table.Read(row, read.error)) {
            return read;
        }
    }
    // Result finishes its copy before the assignment overwrites the record that table still refers
    // to.
    record = table.Result();
    return read;
}

}  // namespace

std::string AreaTableCsv(const ProgramRecord& record, CsvDelimiter delimiter,
                         CsvByteOrderMark mark) {
    // The enumerators of CsvDelimiter have the delimiter characters themselves as values.
    const char d = static_cast<char>(delimiter);
    std::string text = mark == CsvByteOrderMark::With ? std::string(ByteOrderMark) : std::string();
    text += HeaderRow(d);
    for (unsigned n = 1; n <= TableTracks(record); ++n) {
        const std::string description = Field(SlotTextToUtf8(record.TrackDescription[n - 1]), d);
        for (const ActiveArea& area : ListAreas(n, record.TrackTable, record.PositionCount)) {
            // An area runs from the edge before its first position to the edge after its last:
            // 1...90 is written with the angles of edges 0 and 90.
            text += std::to_string(n) + d + description + d + std::to_string(area.first) + d +
                    std::to_string(area.last) + d +
                    Degrees(area.first - 1u, record.PositionCount, d) + d +
                    Degrees(area.last, record.PositionCount, d) + std::string(LineEnd);
        }
    }
    return text;
}

AreaTableRead ReadAreaTableCsv(std::string_view text, ProgramRecord& record,
                               CsvDelimiter delimiter) {
    const char d = static_cast<char>(delimiter);
    // Left in place, the mark would become part of the first column's name, which would then be
    // unknown.
    if (text.starts_with(ByteOrderMark)) {
        text.remove_prefix(ByteOrderMark.size());
    }
    AreaTableRead read = ReadRows(text, record, d);
    if (!read.ok()) {
        // The hint is added whatever the error was, as a wrong delimiter can show up as an unknown
        // column or as broken quoting.
        read.error += DelimiterHint(text, d);
    }
    return read;
}
