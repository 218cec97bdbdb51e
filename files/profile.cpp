#include "files/profile.h"

#include "files/atomic_save.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "files/blank_text.h"
#include "files/regular_file.h"

namespace {

struct Line {
    std::string text;    // without its line ending
    std::string ending;  // "\n", "\r\n", "\r", or empty for a last line without one
};

using Lines = std::vector<Line>;

// Where a section lies: its header line and the index one past its last line.
struct SectionSpan {
    std::size_t header;
    std::size_t end;
};

#ifdef _WIN32
constexpr std::string_view NewFileLineEnding = "\r\n";
#else
constexpr std::string_view NewFileLineEnding = "\n";
#endif

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::string TooLarge(std::uintmax_t size) {
    return "larger than 1 MB: " + std::to_string(size) + " bytes";
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != text.npos;
}

// A line ends at LF, CRLF or a lone CR. The writer refuses every CR and LF in what it writes, so
// whatever it writes reads back the same, and the lines it keeps keep their own endings.
Lines SplitLines(std::string_view text) {
    Lines lines;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        if (end == text.npos) {
            lines.push_back({std::string(text), ""});
            break;
        }
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        const std::size_t endingLength = crlf ? 2 : 1;
        lines.push_back(
            {std::string(text.substr(0, end)), std::string(text.substr(end, endingLength))});
        text.remove_prefix(end + endingLength);
    }
    return lines;
}

std::string JoinLines(const Lines& lines) {
    std::string text;
    for (const Line& line : lines) {
        text += line.text;
        text += line.ending;
    }
    return text;
}

std::optional<std::string_view> SectionNameOf(std::string_view line) {
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '[') {
        return std::nullopt;
    }
    line.remove_prefix(1);
    return TrimBlanks(line.substr(0, line.find(']')));
}

std::optional<std::string_view> KeyNameOf(std::string_view line) {
    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed.front() == '[' || trimmed.front() == ';') {
        return std::nullopt;
    }
    const std::size_t equals = trimmed.find('=');
    if (equals == trimmed.npos) {
        return std::nullopt;
    }
    return TrimBlanks(trimmed.substr(0, equals));
}

std::string_view ValueOf(std::string_view line) {
    std::string_view value = TrimBlanks(line.substr(line.find('=') + 1));
    const bool quoted = value.size() >= 2 && value.front() == value.back() &&
                        (value.front() == '"' || value.front() == '\'');
    if (quoted) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

std::optional<SectionSpan> FindSection(const Lines& lines, std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = SectionNameOf(lines[i].text);
        if (!name || !SameName(*name, section)) {
            continue;
        }
        std::size_t end = i + 1;
        while (end < lines.size() && !SectionNameOf(lines[end].text)) {
            ++end;
        }
        return SectionSpan{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> FindKey(const Lines& lines, SectionSpan span, std::string_view key) {
    for (std::size_t i = span.header + 1; i < span.end; ++i) {
        const auto name = KeyNameOf(lines[i].text);
        if (name && SameName(*name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

std::string CutTo(std::string_view text, std::size_t maxChars) {
    return std::string(text.substr(0, maxChars));
}

bool ValidNames(std::string_view section, std::string_view key, std::string_view value) {
    if (section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value)) {
        return false;
    }
    return section.find(']') == section.npos && key.find('=') == key.npos && key.front() != '[' &&
           key.front() != ';';
}

std::string LineEndingOf(const Lines& lines) {
    for (const Line& line : lines) {
        if (!line.ending.empty()) {
            return line.ending;
        }
    }
    return std::string(NewFileLineEnding);
}

// A line appended after a last line without an ending needs one there first.
void EndLastLine(Lines& lines, std::size_t upTo, const std::string& ending) {
    if (upTo > 0 && lines[upTo - 1].ending.empty()) {
        lines[upTo - 1].ending = ending;
    }
}

void PutKey(Lines& lines, std::string_view section, std::string_view key, std::string_view value) {
    const std::string ending = LineEndingOf(lines);
    const std::string keyLine = std::string(key) + "=" + std::string(value);
    const auto span = FindSection(lines, section);
    if (!span) {
        EndLastLine(lines, lines.size(), ending);
        if (!lines.empty() && !TrimBlanks(lines.back().text).empty()) {
            lines.push_back({"", ending});
        }
        lines.push_back({"[" + std::string(section) + "]", ending});
        lines.push_back({keyLine, ending});
        return;
    }
    if (const auto found = FindKey(lines, *span, key)) {
        const std::string_view fileKey = *KeyNameOf(lines[*found].text);
        lines[*found].text = std::string(fileKey) + "=" + std::string(value);
        return;
    }
    std::size_t after = span->end;
    while (after > span->header + 1 && TrimBlanks(lines[after - 1].text).empty()) {
        --after;
    }
    EndLastLine(lines, after, ending);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after), Line{keyLine, ending});
}

}  // namespace

std::string ProfileValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view defaultValue, std::size_t maxChars) {
    const Lines lines = SplitLines(text);
    const auto span = FindSection(lines, TrimBlanks(section));
    if (!span) {
        return CutTo(defaultValue, maxChars);
    }
    const auto found = FindKey(lines, *span, TrimBlanks(key));
    if (!found) {
        return CutTo(defaultValue, maxChars);
    }
    return CutTo(ValueOf(lines[*found].text), maxChars);
}

std::optional<std::string> ProfileWithValue(std::string_view text, std::string_view section,
                                            std::string_view key, std::string_view value) {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    if (!ValidNames(section, key, value)) {
        return std::nullopt;
    }
    Lines lines = SplitLines(text);
    PutKey(lines, section, key, value);
    return JoinLines(lines);
}

bool ParseProfileBytes(std::span<const uint8_t> bytes, std::string& text, std::string& reason) {
    text.clear();
    if (bytes.size() > LargestProfileSize) {
        reason = TooLarge(bytes.size());
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool ReadProfileFile(const std::string& path, std::string& text, std::string& reason) {
    text.clear();
    // One byte beyond the limit tells a file that grew past it while it was read.
    std::vector<uint8_t> bytes;
    std::uintmax_t size = 0;
    const int error = ReadRegularFile(path, LargestProfileSize + 1, bytes, &size);
    if (error == ENOENT) {
        return true;
    }
    if (error != 0) {
        reason = ReadFailureReason(error);
        return false;
    }
    if (size > LargestProfileSize) {
        reason = TooLarge(size);
        return false;
    }
    return ParseProfileBytes(bytes, text, reason);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t maxChars,
                                    const std::string& path) {
    std::string text;
    std::string reason;
    if (!ReadProfileFile(path, text, reason)) {
        return CutTo(defaultValue, maxChars);
    }
    return ProfileValue(text, section, key, defaultValue, maxChars);
}

int WritePrivateProfileString(std::string_view section, std::string_view key,
                              std::string_view value, const std::string& path) {
    // The names are checked before the file is read, so a refused write never touches it.
    if (!ProfileWithValue("", section, key, value)) {
        return 0;
    }
    std::string text;
    std::string reason;
    if (!ReadProfileFile(path, text, reason)) {
        return 0;
    }
    const std::optional<std::string> written = ProfileWithValue(text, section, key, value);
    return written && SaveFileAtomically(path, *written) ? 1 : 0;
}
