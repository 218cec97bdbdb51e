/*
 * Builds the main menu at compile time as a tree of constant tables and hands out its root. Small
 * helpers fill the item records, arrays of these form the submenus, and a popup refers to its
 * array through a span. A span owns nothing, so the arrays have static storage and must be defined
 * above the popup that uses them.
 */
#include "resources/menu.h"

#include "resources/ids.h"

namespace {

constexpr MenuItem Command(int command, std::string_view text, std::string_view keys = {}) {
    return {MenuItemKind::Command, command, text, {}, false, false, keys};
}

// The children must outlive the item, so pass a named array rather than a temporary. The command
// is 0, so tell popups by their kind.
constexpr MenuItem Popup(std::string_view text, std::span<const MenuItem> children) {
    return {MenuItemKind::Popup, 0, text, children, false, false, {}};
}

constexpr MenuItem Separator{MenuItemKind::Separator, 0, "", {}, false, false, {}};

constexpr MenuItem FileItems[] = {
    Command(MenuCommand::New, "&New", "Ctrl+N"),
    Command(MenuCommand::Load, "&Load...", "Ctrl+O"),
    Command(MenuCommand::Save, "&Save", "Ctrl+S"),
    Command(MenuCommand::SaveAs, "Save &as...", "Ctrl+Shift+S"),
    Separator,
    Command(MenuCommand::ProgramEnd, "Program &end", "Ctrl+Q"),
};

// Access keys are distinct within this list: Code rise has C, so Copy marks o and Calculate marks
// a.
constexpr MenuItem EditItems[] = {
    Command(MenuCommand::Undo, "&Undo", "Ctrl+Z"),
    Separator,
    Command(MenuCommand::CodeRise, "&Code rise direction..."),
    Command(MenuCommand::ZeroPoint, "&Zero point..."),
    Separator,
    Command(MenuCommand::EditTracks, "&Edit tracks..."),
    Command(MenuCommand::CopyTracks, "C&opy tracks..."),
    Command(MenuCommand::MoveTracks, "&Move tracks..."),
    Command(MenuCommand::InvertTracks, "&Invert tracks..."),
    Command(MenuCommand::RepeatArea, "&Repeat area..."),
    Separator,
    Command(MenuCommand::Grid, "&Grid..."),
    Command(MenuCommand::CalculateCode, "C&alculate code..."),
};

constexpr MenuItem DeviceItems[] = {
    Command(MenuCommand::SendData, "&Send data"),
    Command(MenuCommand::ReceiveData, "&Receive data"),
};

constexpr MenuItem ViewItems[] = {
    Command(MenuCommand::ViewAll, "&All"),
    Command(MenuCommand::ViewRange, "&Range..."),
};

constexpr MenuItem ColourItems[] = {
    Command(MenuCommand::SetTrackColour, "&Track on"),
    Command(MenuCommand::ClearedTrackColour, "Track &off"),
};

// Colours nests a second level, so code that walks the tree must descend through popups inside
// popups.
constexpr MenuItem OptionItems[] = {
    Command(MenuCommand::DataTransmission, "&Data transmission..."),
    Popup("&Colours...", ColourItems),
};

constexpr MenuItem HelpItems[] = {
    Command(MenuCommand::HelpContents, "&Contents", "F1"),
    Command(MenuCommand::HelpSearch, "&Search..."),
    Separator,
    Command(MenuCommand::About, "&Info..."),
};

// Commands 109, 110 and 1603 are handled by the main window but have no item in this menu.
constexpr MenuItem MainItems[] = {
    Popup("&File", FileItems), Popup("&Edit", EditItems),      Popup("&KMr", DeviceItems),
    Popup("&View", ViewItems), Popup("&Options", OptionItems), Popup("&Help", HelpItems),
};

}  // namespace

// The local constant has static storage, so the reference stays valid and repeated calls return
// the same object.
const MenuTemplate& MainMenu() {
    static constexpr MenuTemplate menu{"HAUPTMENU", MainItems};
    return menu;
}
