/*
 * Builds indented JSON by appending to one string. Each value starts in Item, which writes the
 * separator, the indentation and the key; the caller's method then adds the value itself. depth_
 * and first_ carry the state between calls. One first_ serves all levels, because closing an
 * object or array sets it to false: its parent then holds at least that item.
 */
#include "tools/kmrtool/json_writer.h"

#include <cstdio>

#include "files/record_text.h"

// At depth 0 nothing goes before the value, so the text starts with the root. An empty key writes
// no name, as array elements and the root need.
void JsonWriter::Item(std::string_view key) {
    if (depth_ > 0) {
        text_ += first_ ? "\n" : ",\n";
        text_.append(static_cast<std::size_t>(2 * depth_), ' ');
    }
    first_ = false;
    if (!key.empty()) {
        Quoted(key);
        text_ += ": ";
    }
}

// Control characters (C1 too, which some terminals act on) as \u escapes; a byte that is not
// UTF-8 as the replacement character, since JSON has no way to carry it.
void JsonWriter::Quoted(std::string_view value) {
    text_ += '"';
    while (!value.empty()) {
        const Utf8Character c = FirstUtf8Character(value);
        if (!c.valid) {
            text_ += "\\ufffd";
        } else if (c.codePoint == '"' || c.codePoint == '\\') {
            text_ += '\\';
            text_ += static_cast<char>(c.codePoint);
        } else if (IsControlCharacter(c.codePoint)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c.codePoint));
            text_ += escape;
        } else {
            text_.append(value.substr(0, c.length));
        }
        value.remove_prefix(c.length);
    }
    text_ += '"';
}

void JsonWriter::BeginObject(std::string_view key) {
    Item(key);
    text_ += '{';
    ++depth_;
    first_ = true;
}

void JsonWriter::EndObject() {
    // Lowered before the indentation is written, so the brace lines up with the line that opened
    // it. If first_ is still true nothing was added, and the result is {} on one line.
    --depth_;
    if (!first_) {
        text_ += '\n';
        text_.append(static_cast<std::size_t>(2 * depth_), ' ');
    }
    text_ += '}';
    first_ = false;
}

void JsonWriter::BeginArray(std::string_view key) {
    Item(key);
    text_ += '[';
    ++depth_;
    first_ = true;
}

void JsonWriter::EndArray() {
    --depth_;
    if (!first_) {
        text_ += '\n';
        text_.append(static_cast<std::size_t>(2 * depth_), ' ');
    }
    text_ += ']';
    first_ = false;
}

void JsonWriter::Number(std::string_view key, int64_t value) {
    Item(key);
    text_ += std::to_string(value);
}

void JsonWriter::String(std::string_view key, std::string_view value) {
    Item(key);
    Quoted(value);
}

void JsonWriter::NumberRow(std::string_view key, std::initializer_list<int64_t> values) {
    Item(key);
    text_ += '[';
    // The elements do not pass through Item, so they stay on one line, as in [0, 99], and need a
    // flag of their own.
    bool first = true;
    for (const int64_t value : values) {
        text_ += first ? "" : ", ";
        text_ += std::to_string(value);
        first = false;
    }
    text_ += ']';
}
