#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/editing/dialog_common.h"
#include "dialogs/editing/dialogs.h"
#include "dialogs/editing/refusals.h"
#include "files/record_text.h"
#include "model/areas.h"
#include "model/grid.h"
#include "model/program.h"
#include "platform/dialog.h"
#include "platform/services.h"

// "DLG_NOCKENEDIT": the active areas of the SelectedTrack, set and cleared live in the track
// table; Cancel puts back the table of the opening.

namespace {

constexpr int StartField = ControlId::AreaStartField;
constexpr int EndField = ControlId::AreaEndField;
constexpr int AreaList = ControlId::AreaList;
constexpr int TrackField = 102;
constexpr int DescriptionField = 2501;
constexpr int NewButton = ControlId::AreaNewButton;
constexpr int OkButton = ControlId::AreaOkButton;
constexpr unsigned long HelpContext = 24;

// What Enter does; its button is drawn as the default one.
int DefaultCommand = OkButton;
// The areas as the list shows them, for the selected line.
std::vector<ActiveArea> ListedAreas;

// The dialogs take a SelectedTrack of 0 as track 1.
unsigned EditedTrack() {
    return std::clamp<unsigned>(Program.SelectedTrack, 1, MaxTracks);
}

void FillAreaList(Window* dialog) {
    SendDlgItemMessage(dialog, AreaList, LB_RESETCONTENT, 0, 0);
    ListedAreas = ListAreas(EditedTrack());
    const Units units = EntryUnits(dialog);
    for (const ActiveArea& area : ListedAreas) {
        const std::string line = AreaLineText(area, units);
        SendDlgItemMessage(dialog, AreaList, LB_ADDSTRING, 0,
                           reinterpret_cast<intptr_t>(line.c_str()));
    }
}

intptr_t OnInitDialog(Window* dialog) {
    SetDlgItemInt(dialog, TrackField, Program.SelectedTrack, 0);
    SetDlgItemText(dialog, DescriptionField,
                   SlotTextToUtf8(Program.TrackDescription[EditedTrack() - 1]));
    KeepOpeningTable();
    SetAreaDefaultCommand(dialog, DefaultCommand, OkButton);
    ShowGridInput(dialog);
    FillAreaList(dialog);
    SetUpTakePosition(dialog);
    SetFocus(GetDlgItem(dialog, StartField));
    return 0;
}

// New and Delete: an invalid range changes nothing and is told only by the tip at its field.
void OnNewOrDelete(Window* dialog, int command) {
    const Units units = EntryUnits(dialog);
    const std::string start = FieldText(dialog, StartField, RangeFieldLength);
    const std::string end = FieldText(dialog, EndField, RangeFieldLength);
    const std::optional<ActiveArea> range = ReadRange(start, end, units);
    if (!range) {
        TellRefusedRange(dialog, StartField, EndField, start, end);
        return;
    }
    if (command == NewButton) {
        SetArea(EditedTrack(), *range);
    } else {
        ClearArea(EditedTrack(), *range);
    }
    FillAreaList(dialog);
    SetDlgItemText(dialog, StartField, "");
    SetDlgItemText(dialog, EndField, "");
    SetFocus(GetDlgItem(dialog, StartField));
}

void OnSelectArea(Window* dialog) {
    const intptr_t line = SendDlgItemMessage(dialog, AreaList, LB_GETCURSEL, 0, 0);
    if (line < 0 || static_cast<std::size_t>(line) >= ListedAreas.size()) {
        return;
    }
    const RangeFields fields =
        AreaSelectionFields(ListedAreas[static_cast<std::size_t>(line)], EntryUnits(dialog));
    SetDlgItemText(dialog, StartField, fields.start);
    SetDlgItemText(dialog, EndField, fields.end);
    SetAreaDefaultCommand(dialog, DefaultCommand, ControlId::AreaDeleteButton);
}

// The description's first characters as record bytes; nothing when one of them has no byte.
std::optional<std::string> DescriptionBytes(Window* dialog) {
    return Utf8ToRecordText(
        FirstCharacters(FieldText(dialog, DescriptionField), DescriptionLength));
}

// The first character of a description that has no byte in the record's texts; empty when
// there is none.
std::string FirstUnstorable(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 1;
        while (at + length < text.size() &&
               (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80) {
            ++length;
        }
        const std::string character = text.substr(at, length);
        if (!Utf8ToRecordText(character)) {
            return character;
        }
        at += length;
    }
    return {};
}

// A description that cannot be stored keeps the dialog open with the field to mend; the tip
// names the character and says what the record holds, where no beep is heard.
void RefuseDescription(Window* dialog) {
    MessageBeep(0);
    const std::string typed = FieldText(dialog, DescriptionField);
    const std::string character =
        FirstUnstorable(std::string(FirstCharacters(typed, DescriptionLength)));
    ShowDlgItemTip(dialog, DescriptionField,
                   (character.empty() ? std::string("The text") : character) +
                       " cannot be stored: only Western European letters");
    Window* field = GetDlgItem(dialog, DescriptionField);
    SetFocus(field);
    SendMessage(field, EM_SETSEL, 0, MakeLong(0, 0xFFFF));
}

// The table as it now stands goes into the undo copy: an Undo right after changes nothing.
void OnOk(Window* dialog) {
    const std::optional<std::string> description = DescriptionBytes(dialog);
    if (!description) {
        RefuseDescription(dialog);
        return;
    }
    TakeUndoSnapshot();
    SetSlotText(Program.TrackDescription[EditedTrack() - 1], *description);
    GridInput = GridBoxChecked(dialog);
    EndDialog(dialog, 1);
}

constexpr AreaDialog Area{&DefaultCommand, OnNewOrDelete, OnSelectArea, OnOk, HelpContext};

intptr_t OnCommand(Window* dialog, int id, unsigned notification) {
    if (id == DescriptionField) {
        SetAreaDefaultCommand(dialog, DefaultCommand, OkButton);
        return 1;
    }
    return AreaDialogCommand(dialog, id, notification, Area);
}

}  // namespace

intptr_t NOCKENEDITDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(dialog);
        case WM_COMMAND:
            return OnCommand(dialog, CommandId(wParam), Notification(lParam));
        default:
            return 0;
    }
}
