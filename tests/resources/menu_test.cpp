#include "resources/menu.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>

namespace {

void CollectCommands(std::span<const MenuItem> items, std::multiset<int>& commands) {
    for (const MenuItem& item : items) {
        if (item.kind == MenuItemKind::Command) {
            commands.insert(item.command);
        }
        CollectCommands(item.children, commands);
    }
}

// The letter after the single "&", upper case; 0 when the text has none or more than one.
char AccessKey(std::string_view text) {
    const size_t amp = text.find('&');
    if (amp == std::string_view::npos || amp + 1 >= text.size() ||
        text.find('&', amp + 1) != std::string_view::npos) {
        return 0;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[amp + 1])));
}

void CheckItems(std::span<const MenuItem> items, const std::string& path) {
    std::set<char> keys;
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        SCOPED_TRACE(path + " / " + std::string(item.text) + " #" + std::to_string(i));
        EXPECT_FALSE(item.checked);
        EXPECT_FALSE(item.grayed);
        if (item.kind == MenuItemKind::Separator) {
            EXPECT_TRUE(item.text.empty());
            EXPECT_EQ(item.command, 0);
            EXPECT_TRUE(item.children.empty());
            EXPECT_NE(i, 0u) << "separator first";
            EXPECT_NE(i + 1, items.size()) << "separator last";
            EXPECT_TRUE(i == 0 || items[i - 1].kind != MenuItemKind::Separator);
            continue;
        }
        const char key = AccessKey(item.text);
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(key))) << "no single access key";
        EXPECT_TRUE(keys.insert(key).second) << "access key used twice: " << key;
        if (item.kind == MenuItemKind::Popup) {
            EXPECT_EQ(item.command, 0);
            EXPECT_FALSE(item.children.empty());
            CheckItems(item.children, path + " / " + std::string(item.text));
        } else {
            EXPECT_GT(item.command, 0);
            EXPECT_TRUE(item.children.empty());
        }
    }
}

TEST(MainMenu, IsNamedAndHasOnlyPopupsAtTheTop) {
    const MenuTemplate& menu = MainMenu();
    EXPECT_EQ(menu.name, "HAUPTMENU");
    ASSERT_FALSE(menu.items.empty());
    for (const MenuItem& item : menu.items) {
        SCOPED_TRACE(item.text);
        EXPECT_EQ(item.kind, MenuItemKind::Popup);
    }
}

TEST(MainMenu, HoldsEveryListedCommandOnce) {
    const std::multiset<int> expected = {2506, 1101, 1102, 1104, 1107, 103, 1520, 1604, 1525,
                                         1526, 104,  116,  113,  108,  114, 1601, 1602, 1203,
                                         1201, 1401, 111,  112,  105,  106, 107};
    std::multiset<int> commands;
    CollectCommands(MainMenu().items, commands);
    EXPECT_EQ(commands, expected);
    // Handled by the main window, but without an item in this build's menu.
    for (int command : {109, 110, 1603}) {
        EXPECT_EQ(commands.count(command), 0u) << command;
    }
}

TEST(MainMenu, ItemsAreWellFormedWithDistinctAccessKeys) {
    CheckItems(MainMenu().items, "HAUPTMENU");
}

}  // namespace
