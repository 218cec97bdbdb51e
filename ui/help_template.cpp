/*
 * Turns a help page with {{...}} marks into the page for one model. FillHelpTemplate goes through
 * the page once from left to right, copies the text between the marks, replaces placeholders
 * through Value and lets Kept decide which side of a block stays. The first mark it cannot accept
 * ends the run with an error that names the line and with no text, so a page comes out whole or
 * not at all.
 */
#include "ui/help_template.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

constexpr std::string_view Open = "{{";
constexpr std::string_view Close = "}}";

std::string Lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// "RARIZEZ KMr-PCS (*.KMZ *.kmz)": the description of the model's filter with the lower-case
// pattern that the file dialog lists beside it.
std::string FileType(const ModelInfo& model) {
    std::string description(model.fileFilter.substr(0, model.fileFilter.find('|')));
    const std::string upper = "*." + std::string(model.defaultExtension);
    // The closing bracket is part of the search, so the pattern is added only where the upper-case
    // one ends the list: "(*.KMZ)" becomes "(*.KMZ *.kmz)". A description without that ending
    // stays unchanged.
    const std::size_t at = description.find(upper + ")");
    if (at != std::string::npos) {
        description.insert(at + upper.size(), " " + Lowered(upper));
    }
    return description;
}

// The text a placeholder stands for; false for a name that is none.
bool Value(std::string_view name, const ModelInfo& model, std::string& value) {
    // Names are compared exactly, with case and spaces: "EXT" and "ext" are two placeholders, and
    // "ext " is none.
    if (name == "PROGRAM") {
        value = model.programName;
    } else if (name == "MODEL") {
        value = model.modelName;
    } else if (name == "TRACKS") {
        value = std::to_string(model.trackCount);
    } else if (name == "EXT") {
        value = model.defaultExtension;
    } else if (name == "ext") {
        value = Lowered(model.defaultExtension);
    } else if (name == "FILE_TYPE") {
        value = FileType(model);
    } else if (name == "ABOUT") {
        value = model.aboutText;
    } else {
        return false;
    }
    return true;
}

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start < text.size()) {
        // The limit to text.size() lets the last word end without a space. Runs of spaces and the
        // one left after "if" give no words.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) {
            words.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

bool KnownKey(std::string_view key) {
    for (const ModelInfo& m : Models) {
        if (key == m.key) {
            return true;
        }
    }
    return false;
}

// Whether the text of "if WORDS" is kept for model; error says what is wrong with the words.
bool Kept(std::string_view condition, const ModelInfo& model, std::string& error) {
    std::vector<std::string_view> keys = Words(condition);
    // "not" counts only as the first word; further on it is looked up as a model key and refused.
    const bool negated = !keys.empty() && keys.front() == "not";
    if (negated) {
        keys.erase(keys.begin());
    }
    if (keys.empty()) {
        error = "no model named in {{if" + std::string(condition) + "}}";
        return false;
    }
    bool named = false;
    // The loop goes on after a match, so that a misspelt key is reported whichever model is being
    // filled.
    for (std::string_view key : keys) {
        if (!KnownKey(key)) {
            error = "unknown model \"" + std::string(key) + "\"";
            return false;
        }
        named = named || key == model.key;
    }
    // For "not S" the model S has both flags true and its text is dropped; any other model has
    // only negated true and its text is kept.
    return named != negated;
}

enum class Block { None, Kept, Dropped };

std::string AtLine(std::string_view page, std::size_t at, const std::string& error) {
    const auto line =
        std::count(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    return "line " + std::to_string(line + 1) + ": " + error;
}

}  // namespace

HelpFill FillHelpTemplate(std::string_view page, const ModelInfo& model) {
    std::string text;
    Block block = Block::None;
    bool elsePassed = false;
    const auto fail = [page](std::size_t at, const std::string& error) {
        return HelpFill{std::string(), AtLine(page, at, error)};
    };
    std::size_t at = 0;
    while (at < page.size()) {
        // Without a further mark open becomes page.size(): the rest of the page is copied and the
        // loop ends.
        const std::size_t open = std::min(page.find(Open, at), page.size());
        if (block != Block::Dropped) {
            text += page.substr(at, open - at);
        }
        if (open == page.size()) {
            break;
        }
        const std::size_t close = page.find(Close, open);
        if (close == std::string_view::npos) {
            return fail(open, "\"{{\" without \"}}\"");
        }
        const std::string_view mark = page.substr(open + Open.size(), close - open - Open.size());
        at = close + Close.size();
        bool blockMark = true;
        // A bare "if" is let in here so that Kept can report the missing model, instead of it
        // passing for an unknown placeholder.
        if (mark.starts_with("if ") || mark == "if") {
            if (block != Block::None) {
                return fail(open, "{{if}} inside another {{if}}");
            }
            std::string error;
            const bool kept = Kept(mark.substr(2), model, error);
            // The error decides, not the result, because false is also the proper answer for a
            // dropped block.
            if (!error.empty()) {
                return fail(open, error);
            }
            block = kept ? Block::Kept : Block::Dropped;
            elsePassed = false;
        } else if (mark == "else") {
            if (block == Block::None || elsePassed) {
                return fail(open, "{{else}} outside an {{if}}");
            }
            block = block == Block::Kept ? Block::Dropped : Block::Kept;
            elsePassed = true;
        } else if (mark == "end") {
            if (block == Block::None) {
                return fail(open, "{{end}} without {{if}}");
            }
            block = Block::None;
        } else {
            std::string value;
            // Placeholders are looked up in dropped text too, so a wrong name shows up for every
            // model.
            if (!Value(mark, model, value)) {
                return fail(open, "unknown placeholder {{" + std::string(mark) + "}}");
            }
            if (block != Block::Dropped) {
                text += value;
            }
            blockMark = false;
        }
        // A block's mark on a line of its own leaves no empty line behind.
        const bool lineStart = open == 0 || page[open - 1] == '\n';
        // Only the one line break behind the mark is skipped. "{{if S}}", "A", "{{end}}" and "B"
        // on four lines give "A" and "B" on two for model S, and just "B" for the others.
        // Placeholders keep their line break.
        if (blockMark && lineStart && at < page.size() && page[at] == '\n') {
            ++at;
        }
    }
    if (block != Block::None) {
        return fail(page.size(), "{{if}} without {{end}}");
    }
    return HelpFill{std::move(text), std::string()};
}
