#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/window.h"

// What the editing dialogs share: reading their fields, their help, the grid checkbox.

inline constexpr int HelpButtonId = 1037;
inline constexpr int GridCheckBoxId = 1033;
inline constexpr int GridRangeTextId = 1035;

// The text of a field, at most maxChars bytes (a character cut in two is dropped).
std::string FieldText(Window* dialog, int id, std::size_t maxChars = 255);

// The help page of a context, owned by owner.
void ShowHelp(Window* owner, unsigned long context);

// The command id and the notification of a WM_COMMAND.
inline int CommandId(uintptr_t wParam) {
    return static_cast<int>(wParam & 0xFFFF);
}
inline unsigned Notification(intptr_t lParam) {
    return HighWord(lParam);
}

// Checkbox 1033 from GridInput, and the text beside it from GridSize.
void ShowGridInput(Window* dialog);
bool GridBoxChecked(Window* dialog);
