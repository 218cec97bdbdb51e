#include "model/number_text.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

int32_t StandardDecimal(std::string_view text, std::size_t maxChars) {
    text = text.substr(0, maxChars);
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\v' || text[i] == '\f')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value < INT32_MAX) {
            value = value * 10 + (text[i] - '0');
        }
    }
    if (value > INT32_MAX) {
        value = INT32_MAX;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

uint16_t HexWordValue(std::string_view text, std::size_t maxChars) {
    if (maxChars > 4) {
        maxChars = 4;
    }
    text = text.substr(0, maxChars);
    uint16_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t padding = 4 - text.size();
        const char c = i < padding ? '0' : text[i - padding];
        const auto code = static_cast<unsigned char>(c);
        const unsigned digit = code > '9' ? code - 55u : code - 48u;
        value = static_cast<uint16_t>(value * 16u + digit);
    }
    return value;
}

uint16_t WholeFieldValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    const std::size_t digitsStart = i;
    int32_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT16_MAX + 1) {
            return 0;
        }
    }
    const bool hasDigits = i > digitsStart;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    if (!hasDigits || i < text.size()) {
        return 0;
    }
    value = negative ? -value : value;
    if (value > INT16_MAX) {
        return 0;
    }
    return static_cast<uint16_t>(value);
}
