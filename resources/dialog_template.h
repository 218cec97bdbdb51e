#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Dialog templates as data: every place and size is in dialog units, as the tables give them.
// Texts are UTF-8.

enum class ControlKind {
    PushButton,
    DefaultPushButton,
    AutoRadioButton,
    AutoCheckBox,
    Edit,
    ListBox,
    LeftText,
    RightText,
    CentredText,
    GroupBox,
    BlackFrame,
    GreyFrame,
    GreyRectangle,
    BlackRectangle,
    Icon,
    VerticalScrollBar,
    HorizontalScrollBar,
};

// Style bits beyond the kind; several may be combined.
enum ControlStyle : uint32_t {
    StyleNone = 0,
    StyleReadOnly = 1u << 0,
    StyleDisabled = 1u << 1,
    StyleUpperCase = 1u << 2,  // edits: typed letters become upper case
    StyleNotify = 1u << 3,     // list boxes: selection notifications
    StyleTabStop = 1u << 4,
    StyleGroup = 1u << 5,        // first control of a group (radio buttons)
    StyleAutoHScroll = 1u << 6,  // edits: scroll horizontally
    StyleHidden = 1u << 7,
    StyleSorted = 1u << 8,  // list boxes
    StyleBorder = 1u << 9,
    StyleMultiline = 1u << 10,
    StyleUseTabStops = 1u << 11,  // list boxes: tab characters in a line expand to columns
};

inline constexpr int NoControlId = -1;  // static texts and frames without an id

struct ControlTemplate {
    int id;
    ControlKind kind;
    std::string_view text;  // for icons: the icon's resource name
    int x, y, width, height;
    uint32_t style = StyleNone;
};

struct DialogTemplate {
    std::string_view name;  // "DLG_NOCKENEDIT", "DUE_DLG", ...
    std::string_view caption;
    int x, y, width, height;
    int fontPointSize;  // the templates use 8 "System"
    std::string_view fontName;
    std::span<const ControlTemplate> controls;
};

// The template of that name, or nullptr.
const DialogTemplate* FindDialogTemplate(std::string_view name);
// Every template, for tests that open them all.
std::span<const DialogTemplate* const> AllDialogTemplates();
