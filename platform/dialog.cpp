/*
 * Builds modal dialogs from templates on Qt widgets and runs each one in a nested event loop.
 * DialogBox finds the template; DialogBoxFromTemplate creates the window and its controls, sends
 * WM_INITDIALOG and then blocks until EndDialog has stored a result and quit the loop.
 * DialogWindowProc asks the dialog's own procedure first and supplies defaults for what it leaves
 * unhandled, while DialogKey turns Return and Escape into button commands. The remaining calls
 * reach controls by id. A dialog can be destroyed while its messages run, so its handle is looked
 * up again before the pointer is used.
 */
#include "platform/dialog.h"

#include <QEventLoop>
#include <QFontMetrics>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>

#include "platform/device_context.h"
#include "platform/internal.h"

namespace {

// The face the templates' "System" font stands for, and its size in pixels.
const char* const SystemFace = "DejaVu Sans";
constexpr int SystemFontPixels = 13;

// Rounds half away from zero, as the conversion of dialog units always has.
int MulDiv(int value, int numerator, int denominator) {
    // The product is taken in 64 bits so that it cannot overflow an int. Division truncates
    // towards zero, so half the denominator is added to the magnitude and the sign put back: -7 ×
    // 6 / 4 gives -(42 + 2) / 4 = -11 for -10.5. The denominator must be positive.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}

bool TakesFocus(const Window* control) {
    return (control->style & StyleTabStop) != 0 && (control->style & StyleHidden) == 0 &&
           (control->style & StyleDisabled) == 0;
}

// Takes the first match in the order of the dialog's children. The result is null when no control
// qualifies, so callers must check it before setting the focus.
Window* FirstTabStop(Window* dialog) {
    for (Window* control : dialog->children) {
        if (!control->destroyed && control->kind == WindowKind::Control && TakesFocus(control)) {
            return control;
        }
    }
    return nullptr;
}

// Our dialog font runs a little wider than the one the templates were laid out with, so a
// one-line static text that would wrap grows to its text, away from the side it is aligned to.
void WidenOneLineText(const ControlTemplate& c, const QWidget* widget, QRect& box) {
    if (c.kind != ControlKind::LeftText && c.kind != ControlKind::RightText &&
        c.kind != ControlKind::CentredText) {
        return;
    }
    const QFontMetrics metrics(widget->font());
    // A box with room for two lines can wrap its text and keeps the template's size.
    if (box.height() >= 2 * metrics.lineSpacing()) {
        return;
    }
    QString text = FromText(c.text);
    // The ampersand marks the access key and takes no width on screen.
    text.remove('&');
    const int extra = metrics.horizontalAdvance(text) + 1 - box.width();
    if (extra <= 0) {
        return;
    }
    // The right edge stays put and the left one stops at 0, so the text does not start outside the
    // dialog.
    if (c.kind == ControlKind::RightText) {
        box.setLeft(std::max(0, box.left() - extra));
    } else if (c.kind == ControlKind::CentredText) {
        // An odd surplus is split unevenly but fully: for 5 pixels the left edge moves by 2 and
        // the right edge by 3.
        box.adjust(-extra / 2, 0, extra - extra / 2, 0);
    } else {
        box.setRight(box.right() + extra);
    }
}

void CreateControls(Window* dialog, const DialogTemplate& t, BaseUnits base) {
    int group = 0;
    bool previousWasRadio = false;
    for (const ControlTemplate& c : t.controls) {
        Window* control = NewWindow(WindowKind::Control, dialog, c.id);
        control->style = c.style;
        const bool radio = c.kind == ControlKind::AutoRadioButton;
        // Consecutive radio buttons share a group number; another kind of control between them, or
        // StyleGroup on a button, starts the next. Radio, radio, text, radio get 1, 1, 1, 2: a
        // control that is no radio button just carries the current number.
        if (radio && (!previousWasRadio || (c.style & StyleGroup) != 0)) {
            ++group;
        }
        previousWasRadio = radio;
        control->radioGroup = group;
        MakeControl(control, c.kind, c.text, c.style, dialog->widget);
        const int x = DialogUnitsToPixelsX(c.x, base), y = DialogUnitsToPixelsY(c.y, base);
        int width = DialogUnitsToPixelsX(c.width, base);
        int height = DialogUnitsToPixelsY(c.height, base);
        if (c.kind == ControlKind::Icon) {
            // Icons keep their own size whatever the template gives.
            width = std::max(width, control->widget->sizeHint().width());
            height = std::max(height, control->widget->sizeHint().height());
        }
        QRect box(x, y, width, height);
        // Needs the finished widget, because the text is measured in that widget's font.
        WidenOneLineText(c, control->widget, box);
        PlaceControl(control, box, c.style);
        if (c.kind == ControlKind::GroupBox || c.kind == ControlKind::BlackFrame ||
            c.kind == ControlKind::GreyFrame || c.kind == ControlKind::GreyRectangle ||
            c.kind == ControlKind::BlackRectangle) {
            // Frames and rectangles go beneath their siblings wherever they stand in the template,
            // so they do not cover the controls inside them.
            control->widget->lower();
        }
    }
}

Window* BuildDialog(const DialogTemplate& t, Window* owner, DialogProc proc) {
    Window* dialog = NewWindow(WindowKind::Dialog, owner, 0);
    dialog->templateName = std::string(t.name);
    dialog->proc = proc;
    dialog->hasBackground = true;
    dialog->background = ToQColor(GetSysColor(COLOR_BTNFACE));
    QWidget* widget = MakeSurfaceWidget(dialog, OwnerWidget(owner));
    widget->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    widget->setWindowModality(Qt::ApplicationModal);
    widget->setWindowTitle(FromText(t.caption));
    const QFont font = DialogFont(t.fontName, t.fontPointSize);
    // Set before the controls are created, so that they inherit the font the base units are
    // measured from.
    widget->setFont(font);
    // Small indicators close to their text, as the templates' sizes were made for.
    widget->setStyleSheet(
        "QRadioButton, QCheckBox { spacing: 3px; }"
        "QRadioButton::indicator, QCheckBox::indicator { width: 11px; "
        "height: 11px; }");
    const BaseUnits base = DialogBaseUnits(font);
    // Kept for MapDialogRect, which converts with the same units after the dialog is built.
    dialog->baseX = base.x;
    dialog->baseY = base.y;
    dialog->widget = widget;
    dialog->frame = widget;
    widget->setFixedSize(DialogUnitsToPixelsX(t.width, base), DialogUnitsToPixelsY(t.height, base));
    // The template's position is relative to the owner's widget and is used as a screen position
    // when there is none.
    QPoint origin(DialogUnitsToPixelsX(t.x, base), DialogUnitsToPixelsY(t.y, base));
    if (owner != nullptr && owner->widget != nullptr) {
        origin = owner->widget->mapToGlobal(origin);
    }
    widget->move(origin);
    ResizeSurface(dialog, widget->width(), widget->height());
    InvalidateRect(dialog, nullptr, 1);
    CreateControls(dialog, t, base);
    // The first default push button wins; without one, defaultId keeps its initial value.
    for (const ControlTemplate& c : t.controls) {
        if (c.kind == ControlKind::DefaultPushButton) {
            dialog->defaultId = c.id;
            break;
        }
    }
    return dialog;
}

// Narrows GetDlgItem to real controls: a child window of another kind with this id counts as not
// found.
Window* ControlById(Window* dialog, int id) {
    Window* control = GetDlgItem(dialog, id);
    return control != nullptr && control->kind == WindowKind::Control ? control : nullptr;
}

}  // namespace

BaseUnits DialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Dividing the width of 52 letters by 26 gives twice the average, which adding 1 and halving
    // rounds. A width of 400 gives 15, then 16 / 2 = 8, for an average of about 7.7.
    return BaseUnits{(letters / 26 + 1) / 2, metrics.height()};
}

QFont DialogFont(std::string_view fontName, int pointSize) {
    // The point size is ignored here; this face has a fixed pixel size.
    if (fontName.empty() || fontName == "System") {
        QFont font(SystemFace);
        font.setPixelSize(SystemFontPixels);
        return font;
    }
    QFont font(FromText(fontName));
    // Points become pixels at 96 to the inch, so 8 points give 11 pixels. The lower bound is there
    // because Qt accepts only pixel sizes above zero.
    font.setPixelSize(std::max(1, MulDiv(pointSize, 96, 72)));
    return font;
}

int DialogUnitsToPixelsX(int units, BaseUnits base) {
    return MulDiv(units, base.x, 4);
}
int DialogUnitsToPixelsY(int units, BaseUnits base) {
    return MulDiv(units, base.y, 8);
}

int MapDialogRect(Window* dialog, Rect* rect) {
    if (dialog == nullptr || dialog->kind != WindowKind::Dialog || rect == nullptr) {
        return 0;
    }
    // Edges are converted one by one, so a width can differ by a pixel from a converted width.
    // With a base x of 7, edges 1 and 3 become 2 and 5, a width of 3, while 2 units alone become
    // 4.
    const BaseUnits base{dialog->baseX, dialog->baseY};
    *rect = Rect{DialogUnitsToPixelsX(rect->left, base), DialogUnitsToPixelsY(rect->top, base),
                 DialogUnitsToPixelsX(rect->right, base), DialogUnitsToPixelsY(rect->bottom, base)};
    return 1;
}

intptr_t DialogBoxFromTemplate(const DialogTemplate& t, Window* owner, DialogProc proc) {
    Window* dialog = BuildDialog(t, owner, proc);
    const uint16_t handle = WindowHandle(dialog);
    Window* first = FirstTabStop(dialog);
    const intptr_t focusDefault = SendMessage(dialog, WM_INITDIALOG, WindowHandle(first), 0);
    // The procedure may have destroyed the dialog during WM_INITDIALOG; the pointer must not be
    // used then.
    if (WindowFromHandle(handle) == nullptr) {
        return -1;
    }
    if (focusDefault != 0 && first != nullptr) {
        SetFocus(first);
    }
    // EndDialog may already have been called during WM_INITDIALOG. The dialog is then never shown,
    // and no loop starts that nothing would quit.
    if (!dialog->dialogEnded) {
        QEventLoop loop;
        dialog->modalLoop = &loop;
        dialog->widget->show();
        dialog->widget->activateWindow();
        KeepHelpUsableBeside(dialog->widget);
        // Runs once the loop is turning. It captures the handle, not the pointer, since the dialog
        // may have ended or gone by then.
        QTimer::singleShot(0, [handle] {
            if (Window* d = WindowFromHandle(handle); d != nullptr && !d->dialogEnded) {
                RunDialogScript(d);
            }
        });
        loop.exec();
        if (WindowFromHandle(handle) == nullptr) {
            return -1;
        }
        // The loop is a local object, so the pointer to it must not outlive this block.
        dialog->modalLoop = nullptr;
    }
    // Read before DestroyWindow, which ends the dialog's life.
    const intptr_t result = dialog->dialogResult;
    DestroyWindow(dialog);
    // The owner is active again once its dialog has ended, so that its keys reach it.
    if (QWidget* top = OwnerWidget(owner); top != nullptr && top->isVisible()) {
        top->activateWindow();
    }
    return result;
}

intptr_t DialogBox(std::string_view templateName, Window* owner, DialogProc proc) {
    const DialogTemplate* t = FindDialogTemplate(templateName);
    if (t == nullptr || proc == nullptr) {
        return -1;
    }
    return DialogBoxFromTemplate(*t, owner, proc);
}

// Only marks, hides and stops the dialog; DialogBoxFromTemplate destroys it after reading the
// result, so the procedure can go on using it after this call. A second call returns 0 and leaves
// the first result standing.
int EndDialog(Window* dialog, intptr_t result) {
    if (dialog == nullptr || dialog->kind != WindowKind::Dialog || dialog->dialogEnded) {
        return 0;
    }
    dialog->dialogEnded = true;
    dialog->dialogResult = result;
    dialog->widget->hide();
    // There is no loop yet when the call comes from WM_INITDIALOG.
    if (dialog->modalLoop != nullptr) {
        dialog->modalLoop->quit();
    }
    return 1;
}

intptr_t DialogWindowProc(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
    const intptr_t handled = dialog->proc(dialog, message, wParam, lParam);
    // Defaults apply only to a message left unhandled by a dialog that still exists.
    if (handled != 0 || dialog->destroyed) {
        return handled;
    }
    switch (message) {
        case WM_PAINT:
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_SYSCOMMAND:
            return DefWindowProc(dialog, message, wParam, lParam);
        // Closing is turned into a press of Cancel, sent even when there is no such button. The
        // dialog stays open unless its procedure answers IDCANCEL with EndDialog.
        case WM_CLOSE: {
            Window* cancel = GetDlgItem(dialog, IDCANCEL);
            SendMessage(dialog, WM_COMMAND, IDCANCEL, MakeLong(WindowHandle(cancel), BN_CLICKED));
            return 0;
        }
        case DM_GETDEFID:
            return MakeLong(static_cast<uint16_t>(dialog->defaultId), 0x534B);
        case DM_SETDEFID:
            // Changes the button that DialogKey presses for Return.
            dialog->defaultId = static_cast<int>(wParam);
            return 1;
        default:
            return 0;
    }
}

// Returns true when the key is used up. A disabled button swallows its key without a command,
// while an id with no button still sends one, so Escape works in a dialog without Cancel.
bool DialogKey(Window* dialog, int qtKey) {
    int id = 0;
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) {
        id = dialog->defaultId;
    } else if (qtKey == Qt::Key_Escape) {
        id = IDCANCEL;
    } else {
        return false;
    }
    Window* button = GetDlgItem(dialog, id);
    if (button != nullptr && !IsWindowEnabled(button)) {
        return true;
    }
    SendMessage(dialog, WM_COMMAND, static_cast<uintptr_t>(id),
                MakeLong(WindowHandle(button), BN_CLICKED));
    return true;
}

int GetDlgItemText(Window* dialog, int id, char* buffer, int size) {
    Window* control = GetDlgItem(dialog, id);
    if (control == nullptr) {
        // Leaves an empty string, which GetDlgItemInt relies on: it parses its buffer without
        // checking that the control was found.
        if (buffer != nullptr && size > 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    return GetWindowText(control, buffer, size);
}

int SetDlgItemText(Window* dialog, int id, std::string_view text) {
    Window* control = GetDlgItem(dialog, id);
    if (control == nullptr) {
        return 0;
    }
    SetWindowText(control, text);
    return 1;
}

int GetDlgItemInt(Window* dialog, int id, int* translated, int isSigned) {
    char buffer[64];
    GetDlgItemText(dialog, id, buffer, static_cast<int>(sizeof buffer));
    const char* p = buffer;
    while (*p == ' ') {
        ++p;
    }
    bool negative = false;
    // In unsigned mode a sign is not skipped, so "-5" has no digits at its start and fails.
    if (isSigned != 0 && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    int digits = 0;
    // Stopping once the value passes 32 bits keeps it far from overflowing, however long the text.
    // The value is then above every limit below, so the number is refused.
    while (*p >= '0' && *p <= '9' && value <= 0xFFFFFFFFLL) {
        value = value * 10 + (*p - '0');
        ++p;
        ++digits;
    }
    while (*p == ' ') {
        ++p;
    }
    // The negative range reaches one further: "-2147483648" is accepted, "2147483648" only when
    // unsigned.
    const long long limit = isSigned != 0 ? (negative ? 2147483648LL : 2147483647LL) : 4294967295LL;
    const bool ok = digits > 0 && *p == '\0' && value <= limit;
    // The result 0 also stands for a valid "0", so only this flag tells failure apart.
    if (translated != nullptr) {
        *translated = ok ? 1 : 0;
    }
    if (!ok) {
        return 0;
    }
    // Unsigned values above 2147483647 come back as negative ints with the same bits: 4294967295
    // as -1.
    return static_cast<int>(negative ? -value : value);
}

int SetDlgItemInt(Window* dialog, int id, int value, int isSigned) {
    // Unsigned mode writes the same bits as a positive number, so -1 becomes "4294967295".
    const std::string text =
        isSigned != 0 ? std::to_string(value) : std::to_string(static_cast<unsigned>(value));
    return SetDlgItemText(dialog, id, text);
}

int CheckDlgButton(Window* dialog, int id, unsigned check) {
    Window* control = ControlById(dialog, id);
    if (control == nullptr) {
        return 0;
    }
    SendMessage(control, BM_SETCHECK, check, 0);
    return 1;
}

unsigned IsDlgButtonChecked(Window* dialog, int id) {
    Window* control = ControlById(dialog, id);
    // A missing control reads as unchecked.
    return control != nullptr ? static_cast<unsigned>(SendMessage(control, BM_GETCHECK, 0, 0)) : 0;
}

// Works on the id range, both ends included, and not on radioGroup. A checkId outside the range
// clears every button in it.
int CheckRadioButton(Window* dialog, int firstId, int lastId, int checkId) {
    if (dialog == nullptr) {
        return 0;
    }
    for (Window* control : dialog->children) {
        if (control->kind == WindowKind::Control && control->id >= firstId &&
            control->id <= lastId) {
            SendMessage(control, BM_SETCHECK, control->id == checkId ? BST_CHECKED : BST_UNCHECKED,
                        0);
        }
    }
    return 1;
}

intptr_t SendDlgItemMessage(Window* dialog, int id, unsigned message, uintptr_t wParam,
                            intptr_t lParam) {
    // Accepts a child of any kind, unlike ControlById. A result of 0 may be the answer or mean
    // that there is no such child.
    Window* control = GetDlgItem(dialog, id);
    return control != nullptr ? SendMessage(control, message, wParam, lParam) : 0;
}
