#include "files/record_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every byte but the terminator comes back from its text unchanged, the five bytes that
// Windows-1252 leaves undefined as well.
TEST(RecordTextTest, EveryByteSurvivesTheWayToTextAndBack) {
    for (int byte = 0x01; byte <= 0xFF; ++byte) {
        SCOPED_TRACE(byte);
        const std::string bytes(1, static_cast<char>(byte));
        const std::string text = RecordTextToUtf8(bytes);
        EXPECT_TRUE(FirstUtf8Character(text).valid);
        EXPECT_EQ(FirstUtf8Character(text).length, text.size());
        EXPECT_EQ(Utf8ToRecordText(text), bytes);
    }
}

TEST(RecordTextTest, BytesAreWindows1252AndTheUndefinedOnesTheirC1Controls) {
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"D\xFCse", "Düse"}, {"\x80", "€"},      {"\x9F", "Ÿ"},      {"\x8A\x9A", "Šš"},
        {"\xA0", "\u00A0"},  {"\xFF", "ÿ"},      {"\x81", "\u0081"}, {"\x8D", "\u008D"},
        {"\x8F", "\u008F"},  {"\x90", "\u0090"}, {"\x9D", "\u009D"}, {"\x1B[31m", "\x1B[31m"},
        {"B1", "B1"},        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RecordTextToUtf8(c.bytes), c.text);
        EXPECT_EQ(Utf8ToRecordText(c.text), c.bytes);
    }
}

TEST(RecordTextTest, ACharacterWithoutAByteIsRefused) {
    const char* refused[] = {
        "Ω",           // Greek, not in Windows-1252
        "Düse Ω",      // anywhere in the text
        "\u0080",      // 0x80 is the euro sign, so its C1 control has no byte
        "\u009F",      // and neither has this one
        "\U0001F600",  // beyond the basic plane
        "\xFC",        // not UTF-8 at all
        "D\xC3",       // a sequence cut short
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Utf8ToRecordText(text), std::nullopt);
    }
}

TEST(RecordTextTest, CharactersAreCountedNotBytes) {
    EXPECT_EQ(FirstCharacters("Düsenkopf", 7), "Düsenko");
    EXPECT_EQ(FirstCharacters("äöüäöüäö", 7), "äöüäöüä");
    EXPECT_EQ(FirstCharacters("€€", 7), "€€");
    EXPECT_EQ(FirstCharacters("Ten chars!", 7), "Ten cha");
    EXPECT_EQ(FirstCharacters("ab\xFF\xFFxyz", 4), "ab\xFF\xFF");  // a bad byte is one
    EXPECT_EQ(FirstCharacters("", 7), "");
}

TEST(RecordTextTest, MalformedSequencesAreOneInvalidByte) {
    const char* malformed[] = {
        "\xC0\x80",          // overlong NUL
        "\xE0\x80\xAF",      // overlong slash
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xE2\x82",          // cut short
        "\x80",              // a continuation alone
    };
    for (const char* text : malformed) {
        SCOPED_TRACE(text);
        const Utf8Character c = FirstUtf8Character(text);
        EXPECT_FALSE(c.valid);
        EXPECT_EQ(c.length, 1u);
    }
    const Utf8Character euro = FirstUtf8Character("€");
    EXPECT_TRUE(euro.valid);
    EXPECT_EQ(euro.codePoint, U'€');
    EXPECT_EQ(euro.length, 3u);
}

TEST(RecordTextTest, TerminalTextShowsControlsAsEscapes) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"\x1B[31mRed", "\\x1B[31mRed"},
        {"a\tb\r\n", "a\\x09b\\x0D\\x0A"},
        {"\x7F", "\\x7F"},
        {"\u0080", "\\x80"},  // both ends of the C1 controls
        {"\u009F", "\\x9F"},
        {"\u009B2J", "\\x9B2J"},  // the 8-bit CSI
        {"\x9B", "\\x9B"},        // not UTF-8
        {"C:\\dir", "C:\\\\dir"},
        {"Düsen€", "Düsen€"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TerminalText(c.text), c.shown);
    }
}

}  // namespace
