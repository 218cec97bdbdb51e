// Templates of the device dialogs: transfer, zero point and zero point adjustment.

#include "resources/dialog_styles.h"

namespace {

using enum ControlKind;
using namespace DialogStyles;

// The progress bar is drawn onto the client area between the two controls.
constexpr ControlTemplate SendControls[] = {
    {101, CentredText, "Start: Press any key", 26, 10, 120, 8},
    {102, DefaultPushButton, "START", 65, 54, 40, 14, ButtonStyle},
};

constexpr ControlTemplate NpSendControls[] = {
    {NoControlId, LeftText, "New zero point :", 13, 14, 57, 8},
    {101, Edit, "", 75, 12, 20, 12, EditStyle},
    {1, PushButton, "OK", 10, 41, 44, 14, ButtonStyle},
    {2, PushButton, "Cancel", 61, 41, 44, 14, ButtonStyle},
    {NoControlId, BlackFrame, "", 6, 7, 130, 22},
    {1037, PushButton, "Help", 112, 41, 24, 14, ButtonStyle},
};

// No Cancel button: Esc and the system menu's Close end it.
constexpr ControlTemplate NullJustageControls[] = {
    {NoControlId, GroupBox, "", 15, 1, 112, 28},
    {NoControlId, LeftText, "Zero point:", 19, 13, 76, 8},
    {101, RightText, "1440", 104, 13, 18, 8},
    {2002, DefaultPushButton, "OK", 45, 33, 51, 14, ButtonStyle},
    {1037, PushButton, "Help", 103, 33, 24, 14, ButtonStyle},
};

}  // namespace

namespace DialogTemplates {

// The template asks for the system font; 8 "System" is that font.
constinit const DialogTemplate DLG_SEND{
    "DLG_SEND", "Transmission of data", 50, 50, 172, 74, 8, "System", SendControls};
constinit const DialogTemplate DLG_NPSEND{"DLG_NPSEND", "Zero point adjustment", 50, 50, 142, 62, 8,
                                          "System",     NpSendControls};
constinit const DialogTemplate DLG_NULLJUSTAGE{
    "DLG_NULLJUSTAGE", "Zero point adjustment", 50, 50, 142, 53, 8, "System", NullJustageControls};

}  // namespace DialogTemplates
