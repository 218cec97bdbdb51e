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

constexpr int StartField = 1003;
constexpr int EndField = 1004;
constexpr int ValueField = 1006;
constexpr int AreaList = 1005;
constexpr int NewButton = 2506;
constexpr int DeleteButton = 106;
constexpr int OkButton = 1020;
constexpr int NoCommand = 0;
constexpr unsigned long HelpContext = 24;
constexpr std::string_view AcceptedValues = IsSVariant ? "00...FF" : "0000...FFFF";

// What Enter does. Kept from one opening to the next; none before the first choice.
int DefaultCommand = NoCommand;

void SetDefaultCommand(Window* dialog, int command) {
    DefaultCommand = command;
    MarkDefaultButton(dialog, command, {NewButton, DeleteButton, OkButton});
}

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
    SetDefaultCommand(dialog, DeleteButton);
}

// The table as it now stands goes into the undo copy: an Undo right after changes nothing.
void OnOk(Window* dialog) {
    TakeUndoSnapshot();
    GridInput = GridBoxChecked(dialog);
    EndDialog(dialog, 1);
}

intptr_t OnCommand(Window* dialog, int id, unsigned notification) {
    switch (id) {
        case StartField:
        case EndField:
            SetDefaultCommand(dialog, NewButton);
            return 1;
        case ValueField:
            return 1;
        case AreaList:
            if (notification == LBN_SELCHANGE) {
                OnSelectArea(dialog);
            }
            return 1;
        case IDOK:
        case IDCANCEL:
            return AreaEnterOrCancel(dialog, id, DefaultCommand);
        case NewButton:
        case DeleteButton:
            OnNewOrDelete(dialog, id);
            return 1;
        case OkButton:
            OnOk(dialog);
            return 1;
        case ControlId::GridCheckBox:
            SetFocus(GetDlgItem(dialog, StartField));
            return 1;
        case ControlId::HelpButton:
            ShowHelp(dialog, HelpContext);
            return 1;
        default:
            return TakePositionCommand(dialog, id);
    }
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
