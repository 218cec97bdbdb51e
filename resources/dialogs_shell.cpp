// Templates of the shell's own dialogs: the About box and the monitor option.

#include "resources/dialog_styles.h"

namespace {

using enum ControlKind;
using namespace DialogStyles;

// An icon control takes the size of its image; 16 x 16 units hold a 32-pixel icon at the base
// units of the system font.
constexpr ControlTemplate AboutControls[] = {
    {1, DefaultPushButton, "OK", 70, 85, 38, 14, ButtonStyle},
    {NoControlId, Icon, "ICON_1", 156, 10, 16, 16},
    {NoControlId, Icon, "ICON_2", 7, 11, 16, 16},
    {NoControlId, BlackFrame, "", 4, 6, 172, 73},
    // The S model's line; every model's editor puts its own in when the box opens.
    {103, CentredText, "ZADAREZ - graphic editor for KMr-PCS", 11, 34, 157, 8},
    {101, CentredText, "", 64, 46, 50, 8},
    {102, CentredText, "", 32, 57, 115, 8},
    {NoControlId, CentredText, "Electronic cam controllers", 54, 9, 72, 18},
};

constexpr ControlTemplate MonitorOptionControls[] = {
    {NoControlId, GroupBox, "", 5, 0, 168, 31},
    {1019, AutoCheckBox, "Display KMr-monitor when starting program", 12, 9, 157, 17,
     CheckBoxStyle},
    {1, DefaultPushButton, "OK", 53, 37, 40, 14, ButtonStyle},
    {2, PushButton, "Cancel", 101, 37, 40, 14, ButtonStyle},
    {1037, PushButton, "Help", 149, 37, 24, 14, ButtonStyle},
};

}  // namespace

namespace DialogTemplates {

constinit const DialogTemplate ABOUT{"ABOUT", "Info", 50, 50, 179, 105, 8, "System", AboutControls};
constinit const DialogTemplate KMRMONITOR_DLG{
    "KMRMONITOR_DLG", "KMr-Monitor", 50, 50, 177, 56, 8, "System", MonitorOptionControls};

}  // namespace DialogTemplates
