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
    const std::size_t at = description.find(upper + ")");
    if (at != std::string::npos) {
        description.insert(at + upper.size(), " " + Lowered(upper));
    }
    return description;
}

// The text a placeholder stands for; false for a name that is none.
bool Value(std::string_view name, const ModelInfo& model, std::string& value) {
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
    const bool negated = !keys.empty() && keys.front() == "not";
    if (negated) {
        keys.erase(keys.begin());
    }
    if (keys.empty()) {
        error = "no model named in {{if" + std::string(condition) + "}}";
        return false;
    }
    bool named = false;
    for (std::string_view key : keys) {
        if (!KnownKey(key)) {
            error = "unknown model \"" + std::string(key) + "\"";
            return false;
        }
        named = named || key == model.key;
    }
    return named != negated;
}

enum class Block { None, Kept, Dropped };

}  // namespace

HelpFill FillHelpTemplate(std::string_view page, const ModelInfo& model) {
    HelpFill fill;
    Block block = Block::None;
    bool elsePassed = false;
    const auto fail = [&fill](std::string error, std::string_view rest, std::string_view page) {
        const std::size_t line =
            1 + static_cast<std::size_t>(std::count(page.begin(), page.end() - rest.size(), '\n'));
        fill.error = "line " + std::to_string(line) + ": " + error;
        fill.text.clear();
        return fill;
    };
    std::string_view rest = page;
    while (!rest.empty()) {
        const std::size_t open = rest.find(Open);
        const std::string_view plain = rest.substr(0, open);
        if (block != Block::Dropped) {
            fill.text += plain;
        }
        if (open == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(open);
        const std::size_t close = rest.find(Close);
        if (close == std::string_view::npos) {
            return fail("\"{{\" without \"}}\"", rest, page);
        }
        const std::string_view mark = rest.substr(Open.size(), close - Open.size());
        std::string error;
        if (mark.starts_with("if ") || mark == "if") {
            if (block != Block::None) {
                return fail("{{if}} inside another {{if}}", rest, page);
            }
            const bool kept = Kept(mark.substr(2), model, error);
            if (!error.empty()) {
                return fail(error, rest, page);
            }
            block = kept ? Block::Kept : Block::Dropped;
            elsePassed = false;
        } else if (mark == "else") {
            if (block == Block::None || elsePassed) {
                return fail("{{else}} outside an {{if}}", rest, page);
            }
            block = block == Block::Kept ? Block::Dropped : Block::Kept;
            elsePassed = true;
        } else if (mark == "end") {
            if (block == Block::None) {
                return fail("{{end}} without {{if}}", rest, page);
            }
            block = Block::None;
        } else {
            std::string value;
            if (!Value(mark, model, value)) {
                return fail("unknown placeholder {{" + std::string(mark) + "}}", rest, page);
            }
            if (block != Block::Dropped) {
                fill.text += value;
            }
        }
        rest.remove_prefix(close + Close.size());
    }
    if (block != Block::None) {
        return fail("{{if}} without {{end}}", rest, page);
    }
    return fill;
}
