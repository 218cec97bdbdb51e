#include "tools/kmrtool/json_writer.h"

#include <cstdio>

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

void JsonWriter::Quoted(std::string_view value) {
    text_ += '"';
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text_ += '\\';
            text_ += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            text_ += escape;
        } else {
            text_ += c;
        }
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
    bool first = true;
    for (const int64_t value : values) {
        text_ += first ? "" : ", ";
        text_ += std::to_string(value);
        first = false;
    }
    text_ += ']';
}
