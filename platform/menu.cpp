/*
 * Turns the menu template into Qt actions and keeps a map from command number to action. LoadMenu
 * fills the map by walking the template, popups included; the calls that grey, check, query or
 * trigger an item then find its action there. A chosen item goes the other way: its action looks
 * up the window by handle and sends it WM_COMMAND with the command number.
 */
#include "platform/menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <map>

#include "platform/internal.h"
#include "resources/menu.h"

// The actions belong to the menu bar or popup they were made for, so these pointers are good only
// while that widget lives.
struct Menu {
    std::map<int, QAction*> items;
};

namespace {

// Owns the menus until the program ends; holding them by pointer keeps a returned Menu* valid when
// the vector grows.
std::vector<std::unique_ptr<Menu>> Menus;

void AddItems(Menu* menu, QWidget* target, std::span<const MenuItem> items, uint16_t handle) {
    for (const MenuItem& item : items) {
        switch (item.kind) {
            case MenuItemKind::Separator: {
                auto* separator = new QAction(target);
                separator->setSeparator(true);
                target->addAction(separator);
            } break;
            case MenuItemKind::Popup: {
                auto* popup = new QMenu(FromText(item.text), target);
                // Popups fill the same map, so a command is found by number at whatever depth it
                // sits.
                AddItems(menu, popup, item.children, handle);
                target->addAction(popup->menuAction());
                break;
            }
            case MenuItemKind::Command: {
                auto* action = new QAction(FromText(item.text), target);
                // Only a checked item shows its check box; unchecked ones look plain.
                action->setCheckable(item.checked);
                action->setChecked(item.checked);
                action->setEnabled(!item.grayed);
                if (!item.keys.empty()) {
                    // Anywhere in the window, whichever child has the focus.
                    action->setShortcut(QKeySequence(FromText(item.keys)));
                    action->setShortcutContext(Qt::WindowShortcut);
                }
                const int command = item.command;
                QObject::connect(action, &QAction::triggered, [handle, command, action] {
                    // A checked item stays as the program sets it, not as Qt toggles it.
                    if (action->isCheckable()) {
                        // Qt has already toggled the item when this runs, so toggling again
                        // restores the program's state. This comes before the message, or it would
                        // undo a CheckMenuItem call made by the window's handler.
                        action->setChecked(!action->isChecked());
                    }
                    if (Window* w = WindowFromHandle(handle)) {
                        SendMessage(w, WM_COMMAND, static_cast<uintptr_t>(command), 0);
                    }
                });
                target->addAction(action);
                // If a command occurs twice, both items send it, but the map keeps the later one.
                menu->items[command] = action;
                break;
            }
        }
    }
}

QAction* Item(Menu* menu, int command) {
    if (menu == nullptr) {
        return nullptr;
    }
    auto it = menu->items.find(command);
    return it != menu->items.end() ? it->second : nullptr;
}

int State(QAction* action) {
    return (action->isEnabled() ? 0 : static_cast<int>(MF_GRAYED)) |
           (action->isChecked() ? static_cast<int>(MF_CHECKED) : 0);
}

}  // namespace

Menu* LoadMenu(std::string_view name, Window* window, QMenuBar* bar) {
    const MenuTemplate& main = MainMenu();
    if (main.name != name) {
        return nullptr;
    }
    auto menu = std::make_unique<Menu>();
    // The handle is taken by value here, so the window must have its handle before its menu is
    // loaded.
    AddItems(menu.get(), bar, main.items, WindowHandle(window));
    Menus.push_back(std::move(menu));
    return Menus.back().get();
}

Menu* GetMenu(Window* window) {
    return window != nullptr ? window->menu : nullptr;
}

int EnableMenuItem(Menu* menu, int command, unsigned flags) {
    QAction* action = Item(menu, command);
    if (action == nullptr) {
        return -1;
    }
    // Read before the change. Disabling with MF_DISABLED is also reported as MF_GRAYED: on an
    // enabled item the first such call returns 0, the next 1.
    const int previous = State(action) & static_cast<int>(MF_GRAYED);
    action->setEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
    return previous;
}

int CheckMenuItem(Menu* menu, int command, unsigned flags) {
    QAction* action = Item(menu, command);
    if (action == nullptr) {
        return -1;
    }
    const int previous = State(action) & static_cast<int>(MF_CHECKED);
    const bool checked = (flags & MF_CHECKED) != 0;
    action->setCheckable(checked);
    action->setChecked(checked);
    return previous;
}

int GetMenuState(Menu* menu, int command, unsigned flags) {
    (void)flags;
    QAction* action = Item(menu, command);
    return action != nullptr ? State(action) : -1;
}

int TriggerMenuCommand(Menu* menu, int command) {
    QAction* action = Item(menu, command);
    if (action == nullptr || !action->isEnabled()) {
        return 0;
    }
    // The 1 returned says that the item was triggered, not that a window handled the command.
    action->trigger();
    return 1;
}

std::string MenuItemKeyText(Menu* menu, int command) {
    QAction* action = Item(menu, command);
    return action != nullptr ? action->shortcut().toString(QKeySequence::NativeText).toStdString()
                             : std::string();
}
