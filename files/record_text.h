#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "model/program.h"

// The record's texts (descriptions, reserved text, device tag) are bytes in Windows-1252, as the
// files and the controller carry them; a person, Qt and JSON see UTF-8. The model and the files
// keep the bytes: every place where such a text meets a person converts here, and only here.

// The text of record bytes as UTF-8. Windows-1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D
// undefined; each comes out as the C1 control of the same number (U+0081 ...), so that it goes
// back as the same byte and no byte of a file is lost.
std::string RecordTextToUtf8(std::string_view bytes);

// The record bytes of UTF-8 text; nothing when a character has no byte in Windows-1252 (or the
// text is not UTF-8). The C1 controls of the undefined bytes give those bytes back.
std::optional<std::string> Utf8ToRecordText(std::string_view utf8);

// The text of a record's slot, as UTF-8.
template <std::size_t N>
std::string SlotTextToUtf8(const std::array<char, N>& slot) {
    return RecordTextToUtf8(SlotText(slot));
}

// One character of UTF-8 text: its code point and its length in bytes. A byte that does not start
// a well-formed sequence is a character of length 1 that is not valid.
struct Utf8Character {
    char32_t codePoint;
    std::size_t length;
    bool valid;
};
Utf8Character FirstUtf8Character(std::string_view text);

// The first count characters of UTF-8 text.
std::string_view FirstCharacters(std::string_view utf8, std::size_t count);

// A control character that a terminal would act on: C0, DEL or C1.
bool IsControlCharacter(char32_t c);

// UTF-8 text made safe for a terminal: control characters (C0, DEL, C1) and bytes that are not
// UTF-8 as \xHH, a backslash as \\; everything else as it is.
std::string TerminalText(std::string_view text);
