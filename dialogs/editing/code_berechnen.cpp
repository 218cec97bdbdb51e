#include "dialogs/editing/dialog_common.h"
#include "dialogs/editing/dialogs.h"
#include "dialogs/editing/refusals.h"
#include "model/code_calc.h"
#include "model/program.h"
#include "platform/dialog.h"
#include "platform/services.h"
#include "resources/ids.h"
#include "resources/strings.h"

// "DLG_CODEBERECHNEN": a Gray, binary, BCD or strobe code onto adjacent tracks.

namespace {

constexpr int StartTrackField = 1004;
constexpr int ResolutionField = 1032;
constexpr int WidthField = 1033;
constexpr int GrayButton = 1028;
constexpr int BinaryButton = 1029;
constexpr int BcdButton = 1030;
constexpr int StrobeButton = 1031;
constexpr int LeftButton = 1039;
constexpr int CenteredButton = 1040;
constexpr int HiddenGridBox = 1034;  // kept hidden; it carries GridInput through unchanged
constexpr unsigned long HelpContext = 29;

intptr_t OnInitDialog(Window* dialog) {
    const CodeSettings fields = CodeFieldsAtOpening(CodeCalculationSettings);
    SetDlgItemInt(dialog, StartTrackField, fields.startTrackIndex, 0);
    SetDlgItemInt(dialog, ResolutionField, fields.resolution, 0);
    SetDlgItemInt(dialog, WidthField, fields.positionWidth, 0);
    CheckRadioButton(dialog, GrayButton, StrobeButton, GrayButton);
    CheckRadioButton(dialog, LeftButton, CenteredButton, LeftButton);
    CheckDlgButton(dialog, HiddenGridBox, GridInput ? BST_CHECKED : BST_UNCHECKED);
    return 1;
}

CodeType CheckedCodeType(Window* dialog) {
    if (IsDlgButtonChecked(dialog, BinaryButton) == BST_CHECKED) {
        return CodeType::Binary;
    }
    if (IsDlgButtonChecked(dialog, BcdButton) == BST_CHECKED) {
        return CodeType::Bcd;
    }
    if (IsDlgButtonChecked(dialog, StrobeButton) == BST_CHECKED) {
        return CodeType::Strobe;
    }
    return CodeType::Gray;
}

// The tip at the field that a test failed at; the tests before it have passed.
void TellRefused(Window* dialog, CodeCheck check, const CodeSettings& settings) {
    const int positions = Program.PositionCount;
    switch (check) {
        case CodeCheck::ResolutionAbovePositions:
        case CodeCheck::ResolutionZero:
            TellRefusal(dialog, ResolutionField, "at most one step per position", {{1, positions}});
            return;
        case CodeCheck::StartTrackOutOfRange:
            TellRefusal(dialog, StartTrackField, "a track of the program",
                        {{1, Program.TrackCount}});
            return;
        case CodeCheck::WidthAboveStep:
            TellRefusal(dialog, WidthField, "the width fits into one step",
                        {{0, positions / settings.resolution}});
            return;
        case CodeCheck::OddGrayResolution:
        case CodeCheck::Ok:
            return;
    }
}

// The numbers are kept even when a test fails. An odd Gray resolution is told in a message box,
// the other failures by the tip at their field.
void OnOk(Window* dialog) {
    CodeCalculationSettings =
        ReadCodeFields(FieldText(dialog, StartTrackField), FieldText(dialog, ResolutionField),
                       FieldText(dialog, WidthField));
    const PulsePlacement placement = IsDlgButtonChecked(dialog, CenteredButton) == BST_CHECKED
                                         ? PulsePlacement::Centered
                                         : PulsePlacement::Left;
    const CodeCheck check =
        CalculateCode(CodeCalculationSettings, CheckedCodeType(dialog), placement);
    if (check == CodeCheck::OddGrayResolution) {
        MessageBeep(MB_ICONASTERISK);
        MessageBox(dialog, StringText(StringId::OddGrayText), StringText(StringId::TipCaption),
                   MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (check != CodeCheck::Ok) {
        TellRefused(dialog, check, CodeCalculationSettings);
        return;
    }
    GridInput = IsDlgButtonChecked(dialog, HiddenGridBox) == BST_CHECKED;
    EndDialog(dialog, 1);
}

constexpr OkCancelHelp Buttons{OnOk, HelpContext};

}  // namespace

intptr_t CODEBERECHNENDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
    (void)lParam;
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(dialog);
        case WM_COMMAND:
            return OkCancelHelpCommand(dialog, CommandId(wParam), Buttons);
        default:
            return 0;
    }
}
