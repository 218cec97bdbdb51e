#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A small writer of indented JSON; the caller keeps the nesting right.
class JsonWriter {
  public:
    void BeginObject(std::string_view key = {});
    void EndObject();
    void BeginArray(std::string_view key = {});
    void EndArray();
    void Number(std::string_view key, int64_t value);
    // value is UTF-8: a record's text is converted before it comes here.
    void String(std::string_view key, std::string_view value);
    // An array of numbers on one line, such as an area [first, last].
    void NumberRow(std::string_view key, std::initializer_list<int64_t> values);

    const std::string& Text() const { return text_; }

  private:
    void Item(std::string_view key);
    void Quoted(std::string_view value);

    std::string text_;
    int depth_ = 0;
    bool first_ = true;
};
