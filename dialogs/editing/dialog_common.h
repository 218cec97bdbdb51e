#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "model/grid.h"
#include "platform/window.h"
#include "resources/ids.h"

// What the editing dialogs share: reading their fields, their help, the grid checkbox.

// The text of a field, at most maxChars bytes (a character cut in two is dropped).
std::string FieldText(Window* dialog, int id, std::size_t maxChars = 255);

// The help page of a context, owned by owner.
void ShowHelp(Window* owner, unsigned long context);

// Whose help window the Help button opens: the dialog's own, or its owner's.
enum class HelpOwner { Dialog, Parent };

// A dialog whose only buttons are OK, Cancel and Help. OK is the dialog's own step and ends it
// when it succeeds; Cancel ends it at once with cancelResult.
struct OkCancelHelp {
    void (*onOk)(Window* dialog);
    unsigned long helpContext;
    HelpOwner helpOwner = HelpOwner::Dialog;
    intptr_t cancelResult = 1;
};

// The button of command id; 0 for any other command.
intptr_t OkCancelHelpCommand(Window* dialog, int id, const OkCancelHelp& buttons);

// An arrow beside a track field: the track in it one up or down. 0 for any other scroll code.
intptr_t SpinTrackField(Window* dialog, int field, uintptr_t code);

// The command id and the notification of a WM_COMMAND.
inline int CommandId(uintptr_t wParam) {
    return static_cast<int>(wParam & 0xFFFF);
}
inline unsigned Notification(intptr_t lParam) {
    return HighWord(lParam);
}

// Checkbox 1033 from GridInput, and the text beside it from GridSize.
void ShowGridInput(Window* dialog);
bool GridBoxChecked(Window* dialog);
// The units the entries are read in: grid steps while the grid box is checked.
Units EntryUnits(Window* dialog);

// The area dialogs edit the table live; the copy of the opening lets Cancel put it back.
void KeepOpeningTable();
// What an area dialog does itself with the commands both have (ControlId::Area...).
struct AreaDialog {
    int* defaultCommand;  // what Enter presses; 0: nothing
    void (*newOrDelete)(Window* dialog, int command);
    void (*selectArea)(Window* dialog);  // a line of the list was chosen
    void (*ok)(Window* dialog);
    unsigned long helpContext;
};
// The command that Enter presses from now on; its button is drawn as the default one.
void SetAreaDefaultCommand(Window* dialog, int& defaultCommand, int command);
// The commands both area dialogs have: typing in Start or End makes New the default; Enter
// presses the default button; Cancel puts the table of the opening back and ends the dialog
// with 1; the grid box sends the focus back to Start; Help, and the take-position buttons.
// 0 for any other command.
intptr_t AreaDialogCommand(Window* dialog, int id, unsigned notification, const AreaDialog& area);

// Teach-in in the area dialogs: a button beside Start and End puts the controller's current
// position into the field, counted as the dialog counts (positions, or grid steps while the
// grid box is checked); the buttons are ControlId::TakeStartButton and TakeEndButton. The
// position comes from outside the model: the shell names the source.
// The controller's device position (0 to 4095), or nullopt when it does not answer.
using ControllerPositionSource = std::optional<uint16_t> (*)();
void SetControllerPositionSource(ControllerPositionSource source);
// The keys and tips of both buttons, when the dialog opens.
void SetUpTakePosition(Window* dialog);
// The button's command: the field filled and focused, or a tip at the button when the
// controller gives no position. 0 for any other command.
intptr_t TakePositionCommand(Window* dialog, int id);

// The radio button checked from first to custom and its count: the fixed count of its place, or
// the number in customField, 0 when that is 0 or above maxCount. id 0 when none is checked.
struct CountChoice {
    int id;
    uint16_t count;
};
CountChoice CheckedCount(Window* dialog, int first, int custom, int customField,
                         std::span<const uint16_t> counts, uint16_t maxCount);
