#pragma once

#include "platform/window.h"

// The menu of a window, built from the menu template its class names.

inline constexpr unsigned MF_BYCOMMAND = 0x0000;
inline constexpr unsigned MF_ENABLED = 0x0000;
inline constexpr unsigned MF_GRAYED = 0x0001;
inline constexpr unsigned MF_DISABLED = 0x0002;
inline constexpr unsigned MF_UNCHECKED = 0x0000;
inline constexpr unsigned MF_CHECKED = 0x0008;

Menu* GetMenu(Window* window);
// Both return the item's previous state, or −1 when the menu has no such command.
int EnableMenuItem(Menu* menu, int command, unsigned flags);
int CheckMenuItem(Menu* menu, int command, unsigned flags);
// MF_GRAYED and MF_CHECKED of the item, or −1.
int GetMenuState(Menu* menu, int command, unsigned flags);
