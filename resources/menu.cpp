#include "resources/menu.h"

namespace {

constexpr MenuItem Command(int command, std::string_view text, std::string_view keys = {}) {
    return {MenuItemKind::Command, command, text, {}, false, false, keys};
}

constexpr MenuItem Popup(std::string_view text, std::span<const MenuItem> children) {
    return {MenuItemKind::Popup, 0, text, children, false, false, {}};
}

constexpr MenuItem Separator{MenuItemKind::Separator, 0, "", {}, false, false, {}};

constexpr MenuItem FileItems[] = {
    Command(2506, "&New", "Ctrl+N"),
    Command(1101, "&Load...", "Ctrl+O"),
    Command(1102, "&Save", "Ctrl+S"),
    Command(1104, "Save &as...", "Ctrl+Shift+S"),
    Separator,
    Command(1107, "Program &end", "Ctrl+Q"),
};

constexpr MenuItem EditItems[] = {
    Command(103, "&Undo", "Ctrl+Z"),
    Separator,
    Command(1520, "&Code rise direction..."),
    Command(1604, "&Zero point..."),
    Separator,
    Command(1525, "&Edit tracks..."),
    Command(1526, "C&opy tracks..."),
    Command(104, "&Move tracks..."),
    Command(116, "&Invert tracks..."),
    Command(113, "&Repeat area..."),
    Separator,
    Command(108, "&Grid..."),
    Command(114, "C&alculate code..."),
};

constexpr MenuItem DeviceItems[] = {
    Command(1601, "&Send data"),
    Command(1602, "&Receive data"),
};

constexpr MenuItem ViewItems[] = {
    Command(1203, "&All"),
    Command(1201, "&Range..."),
};

constexpr MenuItem ColourItems[] = {
    Command(111, "&Track on"),
    Command(112, "Track &off"),
};

constexpr MenuItem OptionItems[] = {
    Command(1401, "&Data transmission..."),
    Popup("&Colours...", ColourItems),
};

constexpr MenuItem HelpItems[] = {
    Command(105, "&Contents", "F1"),
    Command(106, "&Search..."),
    Separator,
    Command(107, "&Info..."),
};

// Commands 109, 110 and 1603 are handled by the main window but have no item in this menu.
constexpr MenuItem MainItems[] = {
    Popup("&File", FileItems), Popup("&Edit", EditItems),      Popup("&KMr", DeviceItems),
    Popup("&View", ViewItems), Popup("&Options", OptionItems), Popup("&Help", HelpItems),
};

}  // namespace

const MenuTemplate& MainMenu() {
    static constexpr MenuTemplate menu{"HAUPTMENU", MainItems};
    return menu;
}
