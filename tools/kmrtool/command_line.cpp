/*
 * Writes kmrtool's messages to standard error and lays out JSON as text. BadArguments and Note
 * pass their text through TerminalText before it is printed; Failed prints through Note and adds
 * the status. JsonText starts the recursive Append at depth 0. Append lays out filled objects and
 * arrays itself, sends keys and strings through AppendQuoted and leaves the rest, empty containers
 * included, to the library's dump.
 */
#include "tools/kmrtool/command_line.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "files/record_text.h"

int BadArguments(std::string_view command, std::string_view reason) {
    std::fprintf(stderr, "kmrtool %s: %s\n", TerminalText(command).c_str(),
                 TerminalText(reason).c_str());
    return StatusBadArguments;
}

int Failed(std::string_view line) {
    Note(line);
    return StatusFailed;
}

void Note(std::string_view line) {
    std::fprintf(stderr, "kmrtool: %s\n", TerminalText(line).c_str());
}

// The overload with an error_code reports a failure as false instead of throwing, so an output
// that does not exist yet counts as another file.
bool IsSameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

namespace {

// Control characters (C1 too, which some terminals act on) as \u escapes; a byte that is not
// UTF-8 as the replacement character, since JSON has no way to carry it.
void AppendQuoted(std::string_view value, std::string& text) {
    text += '"';
    while (!value.empty()) {
        const Utf8Character c = FirstUtf8Character(value);
        if (!c.valid) {
            text += "\\ufffd";
        } else if (c.codePoint == '"' || c.codePoint == '\\') {
            text += '\\';
            text += static_cast<char>(c.codePoint);
        } else if (IsControlCharacter(c.codePoint)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c.codePoint));
            text += escape;
        } else {
            text.append(value.substr(0, c.length));
        }
        // The loop ends only if the length is at least 1, for an invalid byte too.
        value.remove_prefix(c.length);
    }
    text += '"';
}

bool IsNumberRow(const nlohmann::ordered_json& value) {
    return value.is_array() && !value.empty() &&
           std::all_of(value.begin(), value.end(),
                       [](const nlohmann::ordered_json& item) { return item.is_number(); });
}

// The caller has already indented the line on which value starts, so only the lines after it are
// indented here. At depth 0, an object with key a and the array 1, 2 gives an opening brace, then
// two spaces with "a": [1, 2], then the closing brace without indentation.
void Append(const nlohmann::ordered_json& value, int depth, std::string& text) {
    const std::string inner(2 * (depth + 1), ' ');
    const std::string closing(2 * depth, ' ');
    if (IsNumberRow(value)) {
        text += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            text += (i == 0 ? "" : ", ") + value[i].dump();
        }
        text += ']';
    } else if (value.is_object() && !value.empty()) {
        text += "{\n";
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            text += (first ? "" : ",\n") + inner;
            AppendQuoted(key, text);
            text += ": ";
            Append(item, depth + 1, text);
            first = false;
        }
        text += "\n" + closing + "}";
    } else if (value.is_array() && !value.empty()) {
        text += "[\n";
        for (std::size_t i = 0; i < value.size(); ++i) {
            text += (i == 0 ? "" : ",\n") + inner;
            Append(value[i], depth + 1, text);
        }
        text += "\n" + closing + "]";
    } else if (value.is_string()) {
        AppendQuoted(value.get_ref<const std::string&>(), text);
    } else {
        text += value.dump();
    }
}

}  // namespace

std::string JsonText(const nlohmann::ordered_json& value) {
    std::string text;
    Append(value, 0, text);
    return text + "\n";
}
