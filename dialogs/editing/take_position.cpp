// The "Take position" buttons of the area dialogs: the controller's position as the entry of
// Start or End.

#include "dialogs/editing/dialog_common.h"
#include "model/grid.h"
#include "model/program.h"
#include "platform/dialog.h"
#include "platform/services.h"

namespace {

constexpr int StartField = ControlId::AreaStartField;
constexpr int EndField = ControlId::AreaEndField;

ControllerPositionSource PositionSource = nullptr;

struct TakeButton {
    int button;
    int field;
    const char* key;
    const char* tip;
};
constexpr TakeButton TakeButtons[] = {
    {ControlId::TakeStartButton, StartField, "Ctrl+1",
     "Take the controller's position as Start (Ctrl+1)"},
    {ControlId::TakeEndButton, EndField, "Ctrl+2",
     "Take the controller's position as End (Ctrl+2)"},
};

// The entry that stands for the program index: its position from 1, or its grid step.
int EntryOf(uint16_t index, Units units) {
    return units == Units::GridSteps ? GridMap[index] : index + 1;
}

}  // namespace

void SetControllerPositionSource(ControllerPositionSource source) {
    PositionSource = source;
}

void SetUpTakePosition(Window* dialog) {
    for (const TakeButton& b : TakeButtons) {
        SetDlgItemKey(dialog, b.button, b.key, b.tip);
    }
}

intptr_t TakePositionCommand(Window* dialog, int id) {
    for (const TakeButton& b : TakeButtons) {
        if (b.button != id) {
            continue;
        }
        const std::optional<uint16_t> p =
            PositionSource != nullptr ? PositionSource() : std::nullopt;
        if (!p || Program.PositionCount == 0) {
            ShowDlgItemTip(dialog, b.button, "The controller does not answer: no position taken");
            return 1;
        }
        // The shaft's position in this program's terms, as a send would store it.
        const auto index = static_cast<uint16_t>(DeviceIndex(*p) % Program.PositionCount);
        SetDlgItemInt(dialog, b.field, EntryOf(index, EntryUnits(dialog)), 0);
        SetFocus(GetDlgItem(dialog, b.field));
        return 1;
    }
    return 0;
}
