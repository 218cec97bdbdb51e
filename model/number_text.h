#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// How the dialogs read numbers typed into their fields.

// Which characters may stand before a number: the fields' blanks, or all of C's white space.
enum class Blanks : uint8_t { SpaceAndTab, WhiteSpace };

// A decimal number at the start of text: blanks, an optional sign, then the digits up to the
// first non-digit. The readers below and the colours of the settings file are built on it.
struct DecimalNumber {
    bool negative = false;
    std::size_t digits = 0;  // 0: no number
    std::size_t end = 0;     // the index after the digits (after the blanks and sign without)
    uint32_t low = 0;        // the digits' value, wrapped at 32 bits
    uint64_t value = 0;      // the digits' value; once past 32 bits it stops growing
};
DecimalNumber ReadDecimal(std::string_view text, Blanks blanks);

// The whole text as a signed 16-bit integer, blanks around it allowed; anything else gives 0.
// Taken as unsigned 16 bits, so "-1" reads as 65535.
uint16_t WholeFieldValue(std::string_view text);

// The first maxChars characters of text read as a decimal integer: leading blanks, an optional
// sign, then digits up to the first non-digit; text without a number gives 0.
int32_t StandardDecimal(std::string_view text, std::size_t maxChars);

// The first maxChars (at most 4) characters of text as a hexadecimal track word: padded on the
// left with '0' to four characters; each character's digit is its code minus 55 above '9', else
// minus 48, so other characters are not refused; the sum wraps at 16 bits.
uint16_t HexWordValue(std::string_view text, std::size_t maxChars);
