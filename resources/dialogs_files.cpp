// Template of the settings dialog that chooses the serial port.

#include "resources/dialog_styles.h"

namespace {

using enum ControlKind;
using namespace DialogStyles;

constexpr ControlTemplate DueControls[] = {
    {NoControlId, GroupBox, "Serial Interface", 5, 3, 132, 37},
    {101, AutoRadioButton, "COM 1", 21, 16, 36, 11, FirstRadioStyle},
    {102, AutoRadioButton, "COM 2", 21, 27, 34, 10, RadioStyle},
    {105, AutoRadioButton, "COM 3", 77, 15, 36, 12, RadioStyle},
    {106, AutoRadioButton, "COM 4", 77, 27, 36, 10, RadioStyle},
    {1, PushButton, "OK", 17, 49, 40, 14, ButtonStyle | StyleGroup},
    {2, PushButton, "Cancel", 65, 49, 40, 14, ButtonStyle},
    {1037, PushButton, "Help", 113, 49, 24, 14, ButtonStyle},
};

}  // namespace

namespace DialogTemplates {

constinit const DialogTemplate DUE_DLG{"DUE_DLG", "Data transmission", 50, 50, 142, 69, 8,
                                       "System",  DueControls};

}  // namespace DialogTemplates
