#include "dialogs/editing/dialog_common.h"

#include <algorithm>
#include <vector>

#include "dialogs/editing/dialogs.h"
#include "model/number_text.h"
#include "model/program.h"
#include "model/track_op_fields.h"
#include "platform/dialog.h"
#include "platform/services.h"
#include "resources/ids.h"
#include "resources/strings.h"

namespace {

// By handle, so that a window gone with the main window is recognised without touching it.
uint16_t DiagramHandle = 0;
uint16_t StatusHandle = 0;

// A UTF-8 sequence cut by the length limit would leave a broken character behind.
void DropCutCharacter(std::string& text) {
    std::size_t start = text.size();
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
        --start;
    }
    if (start == 0) {
        return;
    }
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    if (lead < 0x80) {
        return;
    }
    const std::size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (text.size() - (start - 1) < needed) {
        text.resize(start - 1);
    }
}

}  // namespace

void SetEditorWindows(Window* diagram, Window* status) {
    DiagramHandle = diagram != nullptr ? WindowHandle(diagram) : 0;
    StatusHandle = status != nullptr ? WindowHandle(status) : 0;
}

void RedrawDiagramAndStatus() {
    for (const uint16_t handle : {DiagramHandle, StatusHandle}) {
        if (Window* window = handle != 0 ? WindowFromHandle(handle) : nullptr) {
            InvalidateRect(window, nullptr, 0);
            UpdateWindow(window);
        }
    }
}

void InvalidateDiagram() {
    if (Window* diagram = DiagramHandle != 0 ? WindowFromHandle(DiagramHandle) : nullptr) {
        InvalidateRect(diagram, nullptr, 0);
    }
}

std::string FieldText(Window* dialog, int id, std::size_t maxChars) {
    std::vector<char> buffer(maxChars + 1, '\0');
    GetDlgItemText(dialog, id, buffer.data(), static_cast<int>(buffer.size()));
    std::string text(buffer.data());
    DropCutCharacter(text);
    return text;
}

void ShowHelp(Window* owner, unsigned long context) {
    WinHelp(owner, StringText(StringId::HelpFileName), HELP_CONTEXT, context);
}

intptr_t OkCancelHelpCommand(Window* dialog, int id, const OkCancelHelp& buttons) {
    switch (id) {
        case IDOK:
            buttons.onOk(dialog);
            return 1;
        case IDCANCEL:
            EndDialog(dialog, buttons.cancelResult);
            return 1;
        case ControlId::HelpButton:
            ShowHelp(buttons.helpOwner == HelpOwner::Parent ? GetParent(dialog) : dialog,
                     buttons.helpContext);
            return 1;
        default:
            return 0;
    }
}

intptr_t SpinTrackField(Window* dialog, int field, uintptr_t code) {
    if (code != SB_LINEUP && code != SB_LINEDOWN) {
        return 0;
    }
    const uint8_t track =
        TrackFieldValue(FieldText(dialog, field, SpinTrackFieldLength), SpinTrackFieldLength);
    SetDlgItemInt(dialog, field,
                  SpinTrack(track, code == SB_LINEUP ? SpinDirection::Up : SpinDirection::Down), 0);
    return 1;
}

void ShowGridInput(Window* dialog) {
    CheckDlgButton(dialog, ControlId::GridCheckBox, GridInput ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(dialog, ControlId::GridRangeText, GridRangeText(Program.GridSize));
}

bool GridBoxChecked(Window* dialog) {
    return IsDlgButtonChecked(dialog, ControlId::GridCheckBox) == BST_CHECKED;
}

Units EntryUnits(Window* dialog) {
    return GridBoxChecked(dialog) ? Units::GridSteps : Units::Positions;
}

void KeepOpeningTable() {
    std::copy_n(Program.TrackTable.begin(), ProgramPositions(), ScratchTable.begin());
}

void SetAreaDefaultCommand(Window* dialog, int& defaultCommand, int command) {
    defaultCommand = command;
    for (const int id :
         {ControlId::AreaNewButton, ControlId::AreaDeleteButton, ControlId::AreaOkButton}) {
        SendDlgItemMessage(dialog, id, BM_SETSTYLE,
                           id == command ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, 1);
    }
}

intptr_t AreaDialogCommand(Window* dialog, int id, unsigned notification, const AreaDialog& area) {
    switch (id) {
        case ControlId::AreaStartField:
        case ControlId::AreaEndField:
            SetAreaDefaultCommand(dialog, *area.defaultCommand, ControlId::AreaNewButton);
            return 1;
        case ControlId::AreaList:
            if (notification == LBN_SELCHANGE) {
                area.selectArea(dialog);
            }
            return 1;
        case IDOK:
            if (const int command = *area.defaultCommand; command != 0) {
                PostMessage(dialog, WM_COMMAND, static_cast<uintptr_t>(command),
                            MakeLong(WindowHandle(GetDlgItem(dialog, command)), BN_CLICKED));
            }
            return 1;
        case IDCANCEL:
            std::copy_n(ScratchTable.begin(), ProgramPositions(), Program.TrackTable.begin());
            EndDialog(dialog, 1);
            return 1;
        case ControlId::AreaNewButton:
        case ControlId::AreaDeleteButton:
            area.newOrDelete(dialog, id);
            return 1;
        case ControlId::AreaOkButton:
            area.ok(dialog);
            return 1;
        case ControlId::GridCheckBox:
            SetFocus(GetDlgItem(dialog, ControlId::AreaStartField));
            return 1;
        case ControlId::HelpButton:
            ShowHelp(dialog, area.helpContext);
            return 1;
        default:
            return TakePositionCommand(dialog, id);
    }
}

CountChoice CheckedCount(Window* dialog, int first, int custom, int customField,
                         std::span<const uint16_t> counts, uint16_t maxCount) {
    for (int id = first; id <= custom; ++id) {
        if (IsDlgButtonChecked(dialog, id) != BST_CHECKED) {
            continue;
        }
        if (id != custom) {
            return {id, counts[static_cast<std::size_t>(id - first)]};
        }
        const uint16_t number = WholeFieldValue(FieldText(dialog, customField));
        return {id, number <= maxCount ? number : uint16_t{0}};
    }
    return {0, 0};
}
