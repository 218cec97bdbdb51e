// Template of the settings dialog that chooses the serial port.

#include "resources/dialog_styles.h"

namespace {

using enum ControlKind;
using namespace DialogStyles;

// Beside each port's radio button the device it stands for, which the user may change there.
constexpr uint32_t DeviceFieldStyle = EditStyle | StyleAutoHScroll;

constexpr ControlTemplate DueControls[] = {
    {NoControlId, GroupBox, "Serial Interface", 5, 3, 172, 68},
    {101, AutoRadioButton, "COM 1", 13, 16, 36, 11, FirstRadioStyle},
    {102, AutoRadioButton, "COM 2", 13, 30, 36, 11, RadioStyle},
    {105, AutoRadioButton, "COM 3", 13, 44, 36, 11, RadioStyle},
    {106, AutoRadioButton, "COM 4", 13, 58, 36, 11, RadioStyle},
    {111, Edit, "", 52, 15, 120, 12, DeviceFieldStyle | StyleGroup},
    {112, Edit, "", 52, 29, 120, 12, DeviceFieldStyle},
    {115, Edit, "", 52, 43, 120, 12, DeviceFieldStyle},
    {116, Edit, "", 52, 57, 120, 12, DeviceFieldStyle},
    {NoControlId, LeftText,
     "/dev/ttyUSB0, simulator, tcp://HOST:PORT or "
     "rfc2217://HOST:PORT",
     8, 74, 169, 16},
    {1, PushButton, "OK", 38, 94, 40, 14, ButtonStyle | StyleGroup},
    {2, PushButton, "Cancel", 86, 94, 40, 14, ButtonStyle},
    {1037, PushButton, "Help", 153, 94, 24, 14, ButtonStyle},
};

}  // namespace

namespace DialogTemplates {

constinit const DialogTemplate DUE_DLG{"DUE_DLG", "Data transmission", 50, 50, 182, 113, 8,
                                       "System",  DueControls};

}  // namespace DialogTemplates
