#include <string>

#include "dialogs/editing/dialog_common.h"
#include "dialogs/editing/dialogs.h"
#include "dialogs/editing/refusals.h"
#include "model/areas.h"
#include "model/grid.h"
#include "model/program.h"
#include "model/value_areas.h"
#include "model/variant.h"
#include "platform/dialog.h"

// "DLG_NOCKENEDITALLE": runs of whole track words, written live over all tracks of a range;
// Cancel puts back the table of the opening.

namespace {

constexpr int StartField = ControlId::AreaStartField;
constexpr int EndField = ControlId::AreaEndField;
constexpr int ValueField = 1006;
constexpr int AreaList = ControlId::AreaList;
constexpr int NewButton = ControlId::AreaNewButton;
constexpr int NoCommand = 0;
constexpr unsigned long HelpContext = 24;
constexpr std::string_view AcceptedValues = IsSVariant ? "00...FF" : "0000...FFFF";

// What Enter does. Kept from one opening to the next; none before the first choice.
int DefaultCommand = NoCommand;

// The positions of the lines are always absolute, whatever the checkbox says.
void FillAreaList(Window* dialog) {
    SendDlgItemMessage(dialog, AreaList, LB_RESETCONTENT, 0, 0);
    for (const ValueArea& area : ListValueAreas()) {
        const std::string line = ValueAreaLineText(area);
        SendDlgItemMessage(dialog, AreaList, LB_ADDSTRING, 0,
                           reinterpret_cast<intptr_t>(line.c_str()));
    }
}

intptr_t OnInitDialog(Window* dialog) {
    KeepOpeningTable();
    FillAreaList(dialog);
    ShowGridInput(dialog);
    SetUpTakePosition(dialog);
    SetFocus(GetDlgItem(dialog, StartField));
    return 0;
}

// An invalid range, or a value that is not hexadecimal, changes nothing and is told only by the
// tip at its field.
void OnNewOrDelete(Window* dialog, int command) {
    const std::string start = FieldText(dialog, StartField, RangeFieldLength);
    const std::string end = FieldText(dialog, EndField, RangeFieldLength);
    const std::optional<ActiveArea> range = ReadRange(start, end, EntryUnits(dialog));
    const std::string value = FieldText(dialog, ValueField, ValueFieldLength);
    if (!range) {
        TellRefusedRange(dialog, StartField, EndField, start, end);
        return;
    }
    if (command == NewButton && !ValueFieldIsHex(value)) {
        TellRefusal(dialog, ValueField, "hexadecimal digits, one bit per track", AcceptedValues);
        return;
    }
    if (command == NewButton) {
        FillRange(*range, ReadValueField(value));
    } else {
        ClearRange(*range);
    }
    FillAreaList(dialog);
    SetDlgItemText(dialog, StartField, "");
    SetDlgItemText(dialog, EndField, "");
    SetDlgItemText(dialog, ValueField, "");
    SetFocus(GetDlgItem(dialog, StartField));
}

void OnSelectArea(Window* dialog) {
    const intptr_t line = SendDlgItemMessage(dialog, AreaList, LB_GETCURSEL, 0, 0);
    if (line < 0) {
        return;
    }
    const intptr_t length =
        SendDlgItemMessage(dialog, AreaList, LB_GETTEXTLEN, static_cast<uintptr_t>(line), 0);
    if (length < 0) {
        return;
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendDlgItemMessage(dialog, AreaList, LB_GETTEXT, static_cast<uintptr_t>(line),
                       reinterpret_cast<intptr_t>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    const ValueAreaFields fields = ValueLineFields(text, EntryUnits(dialog));
    SetDlgItemText(dialog, StartField, fields.start);
    SetDlgItemText(dialog, EndField, fields.end);
    SetDlgItemText(dialog, ValueField, fields.value);
    SetAreaDefaultCommand(dialog, DefaultCommand, ControlId::AreaDeleteButton);
}

// The table as it now stands goes into the undo copy: an Undo right after changes nothing.
void OnOk(Window* dialog) {
    TakeUndoSnapshot();
    GridInput = GridBoxChecked(dialog);
    EndDialog(dialog, 1);
}

constexpr AreaDialog Area{&DefaultCommand, OnNewOrDelete, OnSelectArea, OnOk, HelpContext};

intptr_t OnCommand(Window* dialog, int id, unsigned notification) {
    return id == ValueField ? 1 : AreaDialogCommand(dialog, id, notification, Area);
}

}  // namespace

intptr_t NOCKENEDITALLEDLGPROC(Window* dialog, unsigned message, uintptr_t wParam,
                               intptr_t lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(dialog);
        case WM_COMMAND:
            return OnCommand(dialog, CommandId(wParam), Notification(lParam));
        default:
            return 0;
    }
}
