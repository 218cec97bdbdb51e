#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// How the dialogs read numbers typed into their fields.

// The whole text as a signed 16-bit integer, blanks around it allowed; anything else gives 0.
// Taken as unsigned 16 bits, so "-1" reads as 65535.
uint16_t WholeFieldValue(std::string_view text);

// The first maxChars characters of text read as a decimal integer: leading blanks, an optional
// sign, then digits up to the first non-digit; text without a number gives 0.
int32_t StandardDecimal(std::string_view text, std::size_t maxChars);

// The whole text as a signed 16-bit integer, blanks around it allowed; anything else gives 0.
// Taken as unsigned 16 bits, so "-1" reads as 65535.
uint16_t WholeFieldValue(std::string_view text);

// The first maxChars (at most 4) characters of text as a hexadecimal track word: padded on the
// left with '0' to four characters; each character's digit is its code minus 55 above '9', else
// minus 48, so other characters are not refused; the sum wraps at 16 bits.
uint16_t HexWordValue(std::string_view text, std::size_t maxChars);
