/*
 * Checks the two readers of typed numbers, one decimal and one hexadecimal, with texts cut to a
 * maximum length and with characters that are not digits.
 */
#include "model/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(StandardDecimal, ReadsLikeTheDialogFields) {
    struct Case {
        const char* text;
        std::size_t maxChars;
        int32_t expected;
    };
    // The cut comes before blanks and sign are read, and both count towards it: four characters of
    // -4096 leave -409, and four blanks before the 9 leave 0. Reading stops at the first character
    // that is no digit.
    const Case cases[] = {
        {"", 4, 0},          {"abc", 4, 0},
        {"0", 4, 0},         {"42", 4, 42},
        {"  12", 4, 12},     {"\t7", 4, 7},
        {"-5", 4, -5},       {"+7", 4, 7},
        {"-", 4, 0},         {"- 5", 4, 0},
        {"--5", 4, 0},       {"12a3", 4, 12},
        {"1 2", 4, 1},       {"12345", 4, 1234},
        {"  123", 4, 12},    {"    9", 4, 0},
        {"-4096", 4, -409},  {"4096", 4, 4096},
        {"123", 2, 12},      {"9", 0, 0},
        {"65535", 5, 65535}, {"2147483647", 10, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" max " << c.maxChars);
        EXPECT_EQ(StandardDecimal(c.text, c.maxChars), c.expected);
    }
}

TEST(HexWordValue, PadsOnTheLeftAndWrapsOtherCharacters) {
    struct Case {
        const char* text;
        std::size_t maxChars;
        uint16_t expected;
    };
    // Characters up to 9 count as their code less 48 and later ones as their code less 55, so a
    // blank is -16 and G is 16. ZZZZ is 35 * 0x1111 = 152915, which wraps to 21843. At most four
    // characters are read, even when maxChars is 9.
    const Case cases[] = {
        {"", 4, 0x0000},
        {"F", 4, 15},
        {"81", 4, 0x0081},
        {"00FF", 4, 0x00FF},
        {"FFFF", 4, 0xFFFF},
        {"1234", 4, 0x1234},
        {"ABCD", 4, 0xABCD},
        {"123", 2, 0x0012},
        {"81", 2, 0x0081},
        {"12345", 4, 0x1234},
        {"12345", 9, 0x1234},
        {"F", 0, 0},
        // Lower case is not a hex digit here: the field makes it upper case before.
        {"f", 4, 'f' - 55},
        // Any character counts by its code, wrapping at 16 bits.
        {"G", 4, 16},
        {"00G0", 4, 0x0100},
        {"ZZZZ", 4, 21843},
        {" 1", 4, 0xFF01},
        {":", 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" max " << c.maxChars);
        EXPECT_EQ(HexWordValue(c.text, c.maxChars), c.expected);
    }
}

}  // namespace
