#pragma once

#include <string_view>

// Texts of the string table loaded into one of five slots. By convention slot 1 holds the text
// of a message box and slot 2 its caption.

inline constexpr int TextSlotCount = 5;
inline constexpr int TextSlotSize = 256;

// Loads string id into slot (1 to TextSlotCount), at most TextSlotSize − 1 characters, and
// returns the slot's text, valid until the same slot is loaded again. An unknown id leaves the
// slot empty; a slot out of range loads nothing and gives an empty text.
std::string_view LoadText(int id, int slot);
