/*
 * Turns typed text into numbers. ReadDecimal scans the decimal forms and reports sign, digit
 * count, value and stopping point; StandardDecimal clamps that result and ignores what follows the
 * digits, while WholeFieldValue refuses trailing text and values beyond 16 bits. HexWordValue
 * works apart from them, on four-character words.
 */
#include "model/number_text.h"

#include <algorithm>

namespace {

bool IsBlank(char c, Blanks blanks) {
    if (c == ' ' || c == '\t') {
        return true;
    }
    return blanks == Blanks::WhiteSpace && (c == '\n' || c == '\r' || c == '\v' || c == '\f');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t SkipBlanks(std::string_view text, std::size_t i, Blanks blanks) {
    while (i < text.size() && IsBlank(text[i], blanks)) {
        ++i;
    }
    return i;
}

}  // namespace

DecimalNumber ReadDecimal(std::string_view text, Blanks blanks) {
    DecimalNumber number;
    std::size_t i = SkipBlanks(text, 0, blanks);
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        number.negative = text[i] == '-';
        ++i;
    }
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        const auto digit = static_cast<uint32_t>(text[i] - '0');
        number.low = number.low * 10u + digit;
        // Growth stops once the value has passed 32 bits, at 42949672959 at most, so the 64-bit
        // sum cannot overflow however many digits follow, and the readers' range checks still see
        // a number that is too large.
        if (number.value <= UINT32_MAX) {
            number.value = number.value * 10u + digit;
        }
        ++number.digits;
    }
    number.end = i;
    return number;
}

int32_t StandardDecimal(std::string_view text, std::size_t maxChars) {
    const DecimalNumber number = ReadDecimal(text.substr(0, maxChars), Blanks::WhiteSpace);
    // Clamped before the sign is applied, so the negation cannot overflow; the lowest result is
    // -2147483647.
    const auto value = static_cast<int32_t>(std::min<uint64_t>(number.value, INT32_MAX));
    return number.negative ? -value : value;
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
        // "1F" has padding 2 and gives the digits 0, 0, 1 and 70 - 55 = 15, together 31.
        const unsigned digit = code > '9' ? code - 55u : code - 48u;
        value = static_cast<uint16_t>(value * 16u + digit);
    }
    return value;
}

uint16_t WholeFieldValue(std::string_view text) {
    const DecimalNumber number = ReadDecimal(text, Blanks::SpaceAndTab);
    const bool whole = SkipBlanks(text, number.end, Blanks::SpaceAndTab) == text.size();
    // The negative side reaches one further: "-32768" passes and returns 32768, while "32768"
    // gives 0.
    const uint64_t limit = number.negative ? uint64_t{INT16_MAX} + 1 : uint64_t{INT16_MAX};
    if (number.digits == 0 || !whole || number.value > limit) {
        return 0;
    }
    const auto value = static_cast<int32_t>(number.value);
    return static_cast<uint16_t>(number.negative ? -value : value);
}
