#include <algorithm>

#include "dialogs/editing/dialog_common.h"
#include "dialogs/editing/dialogs.h"
#include "dialogs/editing/refusals.h"
#include "model/number_text.h"
#include "model/program.h"
#include "platform/dialog.h"

// "DLG_BEREICH": the viewing range by its first and last position; a view holds at least 10
// positions and may wrap past the last position to the first.

namespace {

constexpr int StartField = 101;
constexpr int EndField = 102;
constexpr std::size_t FieldLength = 4;
constexpr int MinimumView = 10;
constexpr std::string_view ViewRule = "a view holds at least 10 positions";
constexpr unsigned long HelpContext = 36;

intptr_t OnInitDialog(Window* dialog) {
    const int n = Program.PositionCount == 0 ? 1 : Program.PositionCount;
    int end = ViewRange.first + ViewRange.count;
    if (end > n) {
        end -= n;
    }
    SetDlgItemInt(dialog, StartField, ViewRange.first % n + 1, 1);
    SetDlgItemInt(dialog, EndField, end, 1);
    return 1;
}

// The Start values that take a view to End e, which is 0..N or else not yet a position.
std::string AcceptedStarts(uint16_t e) {
    const int n = Program.PositionCount;
    if (e > n) {
        return AcceptedText({{1, n}});
    }
    const int shortest = MinimumView - 1;
    return AcceptedText({{1, e - shortest}, {e + 1, std::min(n, e + n - shortest)}});
}

// The End values that take a view from Start index s, which is below N. End 0 is taken as well,
// as the same view as End N.
std::string AcceptedEnds(uint16_t s) {
    const int n = Program.PositionCount;
    return AcceptedText({{std::max(1, s - n + MinimumView), s}, {s + MinimumView, n}});
}

// The tip comes after the focus: a change of focus would take it away.
void Refuse(Window* dialog, int field, uint16_t s, uint16_t e) {
    Window* control = GetDlgItem(dialog, field);
    SetFocus(control);
    SendMessage(control, EM_SETSEL, 0, MakeLong(0, 0xFFFF));
    TellRefusal(dialog, field, ViewRule, field == StartField ? AcceptedStarts(e) : AcceptedEnds(s));
}

// The field that a range fails at, or 0. Start 0 (or empty) reads as 65535 and fails.
int FailingField(uint16_t s, uint16_t e) {
    const int n = Program.PositionCount;
    if (s >= n) {
        return StartField;
    }
    if (e > n) {
        return EndField;
    }
    if (s < e) {
        return e - s < MinimumView ? StartField : 0;
    }
    return s - e > n - MinimumView ? StartField : 0;
}

void OnOk(Window* dialog) {
    const auto s = static_cast<uint16_t>(
        StandardDecimal(FieldText(dialog, StartField, FieldLength), FieldLength) - 1);
    const auto e = static_cast<uint16_t>(
        StandardDecimal(FieldText(dialog, EndField, FieldLength), FieldLength));
    if (const int field = FailingField(s, e); field != 0) {
        Refuse(dialog, field, s, e);
        return;
    }
    ViewRange.first = s;
    ViewRange.count = static_cast<uint16_t>(s < e ? e - s : Program.PositionCount - s + e);
    RedrawDiagramAndStatus();
    EndDialog(dialog, 1);
}

constexpr OkCancelHelp Buttons{OnOk, HelpContext, HelpOwner::Parent};

}  // namespace

intptr_t BEREICHDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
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
