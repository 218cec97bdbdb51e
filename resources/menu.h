#pragma once

#include <span>
#include <string_view>

// The main menu as data: a tree of items, "&" marking the access key.

enum class MenuItemKind { Command, Popup, Separator };

struct MenuItem {
    MenuItemKind kind;
    int command;  // the command number of a Command; 0 otherwise
    std::string_view text;
    std::span<const MenuItem> children;  // items of a Popup
    bool checked = false;                // initial state
    bool grayed = false;                 // initial state
    std::string_view keys;               // the key that chooses it, shown beside it ("Ctrl+N")
};

struct MenuTemplate {
    std::string_view name;  // "HAUPTMENU"
    std::span<const MenuItem> items;
};

const MenuTemplate& MainMenu();
