// The controls of dialogs and of the "BUTTON" and "SCROLLBAR" classes, on real Qt widgets;
// what the user does with them reaches the parent as WM_COMMAND, WM_HSCROLL or WM_VSCROLL.

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>
#include <cstring>

#include "platform/dialog.h"
#include "platform/internal.h"
#include "resources/images.h"

namespace {

// Paints the frame and rectangle kinds of static control: rectangles are filled, other kinds
// outlined. MakeStatic also falls back to it for a kind it has no widget for, which then shows as
// a grey outline.
class StaticFrame : public QWidget {
  public:
    StaticFrame(ControlKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const bool black = kind_ == ControlKind::BlackFrame || kind_ == ControlKind::BlackRectangle;
        const QColor colour = black ? QColor(0, 0, 0) : QColor(128, 128, 128);
        if (kind_ == ControlKind::GreyRectangle || kind_ == ControlKind::BlackRectangle) {
            painter.fillRect(rect(), colour);
            return;
        }
        painter.setPen(QPen(colour, 0));
        // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height;
        // without the -1 the right and bottom edges would fall outside the widget and be clipped.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

  private:
    ControlKind kind_;
};

bool IsEdit(const Window* c) {
    return c->control == ControlKind::Edit;
}
bool IsList(const Window* c) {
    return c->control == ControlKind::ListBox;
}
bool IsButton(const Window* c) {
    return c->control == ControlKind::PushButton || c->control == ControlKind::DefaultPushButton ||
           c->control == ControlKind::AutoRadioButton || c->control == ControlKind::AutoCheckBox;
}
bool IsScrollBar(const Window* c) {
    return c->control == ControlKind::VerticalScrollBar ||
           c->control == ControlKind::HorizontalScrollBar;
}

// Focus, Enter and Esc of controls.
class ControlEvents : public QObject {
  public:
    // Installed by MakeControl on each control's widget. Focus changes are only reported and still
    // reach Qt, since the filter returns false for them; a key press is swallowed when DialogKey
    // says it used the key.
    bool eventFilter(QObject* object, QEvent* event) override {
        Window* control = WindowOfWidget(qobject_cast<QWidget*>(object));
        if (control == nullptr || control->kind != WindowKind::Control) {
            return false;
        }
        switch (event->type()) {
            case QEvent::FocusIn:
                Focus(control, true);
                return false;
            case QEvent::FocusOut:
                Focus(control, false);
                return false;
            case QEvent::KeyPress: {
                Window* dialog = DialogOf(control);
                return dialog != nullptr &&
                       DialogKey(dialog, static_cast<QKeyEvent*>(event)->key());
            }
            default:
                return false;
        }
    }

  private:
    static void Focus(Window* control, bool gained) {
        if (IsEdit(control)) {
            // An edit field always reports its focus, a list only when it was made with
            // StyleNotify.
            NotifyParent(control, gained ? EN_SETFOCUS : EN_KILLFOCUS);
        } else if (IsList(control) && control->notify) {
            NotifyParent(control, gained ? LBN_SETFOCUS : LBN_KILLFOCUS);
        }
    }
};

ControlEvents& Events() {
    // Created on first use and never deleted, so the one filter shared by the controls outlives
    // every widget it is installed on.
    static ControlEvents* events = new ControlEvents;
    return *events;
}

QString WithoutMnemonic(QString text) {
    // A doubled ampersand stands for a real one, so it is parked as character 1 while the single
    // marks are removed: "Cut && &Paste" becomes "Cut & Paste".
    text.replace("&&", QString(QChar(0x1)));
    text.remove('&');
    text.replace(QChar(0x1), "&");
    return text;
}

void ScrollNotify(Window* bar, uintptr_t code, int position) {
    if (bar->parent != nullptr) {
        // The low word of lParam carries the position and the high word the bar's handle. The
        // position is cut to 16 bits, so -1 travels as 65535 and the receiver has to read it as
        // signed.
        SendMessage(bar->parent, bar->verticalBar ? WM_VSCROLL : WM_HSCROLL, code,
                    MakeLong(static_cast<uint16_t>(position), bar->handle));
    }
}

// The thumb stays where the program puts it; a range of one value still has working arrows.
void ShowScrollState(Window* bar) {
    auto* scroll = static_cast<QScrollBar*>(bar->widget.data());
    const bool empty = bar->scrollMin >= bar->scrollMax;
    // Without the blocker, setSliderPosition would emit actionTriggered with SliderMove, and the
    // handler in MakeScrollBar would tell the parent of a thumb movement the user never made.
    const QSignalBlocker block(scroll);
    // For a range of 5 to 5 Qt gets 4 to 6 with the thumb at 5, which leaves a step for each
    // arrow. The widened range exists only in the widget; scrollMin and scrollMax keep the
    // program's values.
    scroll->setRange(empty ? bar->scrollMin - 1 : bar->scrollMin,
                     empty ? bar->scrollMin + 1 : bar->scrollMax);
    scroll->setPageStep(1);
    scroll->setSliderPosition(empty ? bar->scrollMin : bar->scrollPos);
    scroll->setValue(empty ? bar->scrollMin : bar->scrollPos);
}

void MakeScrollBar(Window* control, QWidget* parent) {
    control->verticalBar = control->control == ControlKind::VerticalScrollBar;
    auto* bar = new QScrollBar(control->verticalBar ? Qt::Vertical : Qt::Horizontal, parent);
    control->widget = bar;
    // The handlers keep the handle, not the Window pointer, and look it up on each use, because
    // the window may be gone by the time Qt emits the signal. The other controls below do the
    // same.
    const uint16_t handle = control->handle;
    QObject::connect(bar, &QAbstractSlider::actionTriggered, [handle, bar](int action) {
        Window* w = WindowFromHandle(handle);
        if (w == nullptr) {
            return;
        }
        uintptr_t code = SB_ENDSCROLL;
        switch (action) {
            case QAbstractSlider::SliderSingleStepSub:
                code = SB_LINEUP;
                break;
            case QAbstractSlider::SliderSingleStepAdd:
                code = SB_LINEDOWN;
                break;
            case QAbstractSlider::SliderPageStepSub:
                code = SB_PAGEUP;
                break;
            case QAbstractSlider::SliderPageStepAdd:
                code = SB_PAGEDOWN;
                break;
            case QAbstractSlider::SliderMove:
                // While the thumb is dragged the parent gets the position under the mouse, and
                // ShowScrollState is not called, so the thumb stays with the mouse until it is
                // released.
                ScrollNotify(w, SB_THUMBTRACK, bar->sliderPosition());
                return;
            default:
                return;
        }
        // For arrows and page clicks the position sent is the stored one, before any step. The
        // parent works out the new position and sets it through SetScrollPos.
        ScrollNotify(w, code, w->scrollPos);
        // The parent's procedure may have destroyed the bar while it handled the message, so the
        // handle is looked up again before the widget is touched.
        if ((w = WindowFromHandle(handle)) != nullptr) {
            ShowScrollState(w);
            // Qt emits actionTriggered after moving the slider position but before making it the
            // value. Putting the slider position back to the value leaves Qt no step of its own to
            // apply.
            bar->setSliderPosition(bar->value());
        }
    });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, [handle, bar] {
        if (Window* w = WindowFromHandle(handle)) {
            // On release the final position is reported first; ShowScrollState then moves the
            // thumb to scrollPos, so it springs back unless the parent took the position over with
            // SetScrollPos.
            ScrollNotify(w, SB_THUMBPOSITION, bar->sliderPosition());
        }
        if (Window* w = WindowFromHandle(handle)) {
            ShowScrollState(w);
        }
    });
    ShowScrollState(control);
}

void UncheckGroup(Window* radio) {
    if (radio->parent == nullptr) {
        return;
    }
    for (Window* sibling : radio->parent->children) {
        // Only radio buttons with the same radioGroup are cleared, so one dialog can hold several
        // independent groups. setChecked emits no clicked signal, so the siblings send no
        // BN_CLICKED.
        if (sibling != radio && sibling->kind == WindowKind::Control &&
            sibling->control == ControlKind::AutoRadioButton &&
            sibling->radioGroup == radio->radioGroup) {
            static_cast<QAbstractButton*>(sibling->widget.data())->setChecked(false);
        }
    }
}

void MakeButton(Window* control, std::string_view text, QWidget* parent) {
    QAbstractButton* button = nullptr;
    switch (control->control) {
        case ControlKind::AutoRadioButton:
            button = new QRadioButton(FromText(text), parent);
            // Qt's own exclusivity would join all radio buttons of one parent widget into a single
            // group and refuse to uncheck the checked one, which UncheckGroup has to do.
            button->setAutoExclusive(false);
            break;
        case ControlKind::AutoCheckBox:
            button = new QCheckBox(FromText(text), parent);
            break;
        default: {
            auto* push = new QPushButton(FromText(text), parent);
            // With autoDefault on, a push button in a Qt dialog becomes the default when it gets
            // the focus. Here the default mark changes only through the control kind and
            // BM_SETSTYLE.
            push->setAutoDefault(false);
            push->setDefault(control->control == ControlKind::DefaultPushButton);
            button = push;
            break;
        }
    }
    control->widget = button;
    const uint16_t handle = control->handle;
    QObject::connect(button, &QAbstractButton::clicked, [handle, button] {
        Window* w = WindowFromHandle(handle);
        if (w == nullptr) {
            return;
        }
        if (w->control == ControlKind::AutoRadioButton) {
            // Without Qt's exclusivity a click on a checked radio button switches it off, so it is
            // set again. This comes before the notice, so that a parent asking with BM_GETCHECK
            // sees the group already settled.
            button->setChecked(true);
            UncheckGroup(w);
        }
        NotifyParent(w, BN_CLICKED);
    });
}

void MakeEdit(Window* control, std::string_view text, uint32_t style, QWidget* parent) {
    auto* edit = new QLineEdit(FromText(text), parent);
    edit->setReadOnly((style & StyleReadOnly) != 0);
    edit->setFrame(true);
    edit->setMaxLength(32767);
    edit->setTextMargins(0, 0, 0, 0);
    control->widget = edit;
    const uint16_t handle = control->handle;
    const bool upper = (style & StyleUpperCase) != 0;
    // textEdited reports the user's typing but not setText, so the upper-case correction below
    // does not call this handler again. Text set by the program is notified from SetControlText
    // instead.
    QObject::connect(edit, &QLineEdit::textEdited, [handle, edit, upper](const QString& typed) {
        if (upper && typed != typed.toUpper()) {
            // setText puts the cursor at the end; saving and restoring it lets the user type in
            // the middle of the field.
            const int cursor = edit->cursorPosition();
            edit->setText(typed.toUpper());
            edit->setCursorPosition(cursor);
        }
        if (Window* w = WindowFromHandle(handle)) {
            NotifyParent(w, EN_CHANGE);
        }
    });
}

void MakeList(Window* control, uint32_t style, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setSortingEnabled((style & StyleSorted) != 0);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    control->notify = (style & StyleNotify) != 0;
    control->widget = list;
    const uint16_t handle = control->handle;
    // On a click Qt moves the current row before it selects the line; the selection is what
    // the procedure asks for, so it is told once that has changed.
    QObject::connect(list, &QListWidget::itemSelectionChanged, [handle]() {
        Window* w = WindowFromHandle(handle);
        // programmaticChange is on while ListMessage works, so a selection moved by LB_SETCURSEL
        // or lost through LB_RESETCONTENT is not reported as the user's choice.
        if (w != nullptr && w->notify && !w->programmaticChange) {
            NotifyParent(w, LBN_SELCHANGE);
        }
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, [handle](QListWidgetItem*) {
        Window* w = WindowFromHandle(handle);
        if (w != nullptr && w->notify) {
            NotifyParent(w, LBN_DBLCLK);
        }
    });
}

void MakeStatic(Window* control, std::string_view text, QWidget* parent) {
    QWidget* widget = nullptr;
    switch (control->control) {
        case ControlKind::GroupBox:
            widget = new QGroupBox(WithoutMnemonic(FromText(text)), parent);
            break;
        case ControlKind::Icon: {
            auto* label = new QLabel(parent);
            // An unknown icon name leaves an empty label, so the control still exists and can be
            // addressed.
            if (const QImage image = IconImage(text); !image.isNull()) {
                label->setPixmap(QPixmap::fromImage(image));
            }
            widget = label;
            break;
        }
        case ControlKind::LeftText:
        case ControlKind::RightText:
        case ControlKind::CentredText: {
            auto* label = new QLabel(WithoutMnemonic(FromText(text)), parent);
            const Qt::Alignment horizontal =
                control->control == ControlKind::RightText     ? Qt::AlignRight
                : control->control == ControlKind::CentredText ? Qt::AlignHCenter
                                                               : Qt::AlignLeft;
            label->setAlignment(horizontal | Qt::AlignTop);
            label->setWordWrap(true);
            label->setMargin(0);
            label->setIndent(0);
            widget = label;
            break;
        }
        default:
            widget = new StaticFrame(control->control, parent);
            break;
    }
    // Mouse events pass through to whatever lies beneath, so a group box or frame placed over
    // other controls does not catch their clicks.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
    control->widget = widget;
}

// The widget's class decides where the text is kept. Lists and scroll bars have none and give an
// empty string; labels and group boxes return it without the mnemonic marks, which were removed
// when it was set.
QString ControlText(Window* control) {
    QWidget* w = control->widget;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        return edit->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        return button->text();
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        return label->text();
    }
    if (auto* box = qobject_cast<QGroupBox*>(w)) {
        return box->title();
    }
    return QString();
}

void SetControlText(Window* control, const QString& text) {
    QWidget* w = control->widget;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // setText emits no textEdited, so the notice below is the only one. A parent that writes
        // this field while handling EN_CHANGE is notified again from inside that call.
        edit->setText(text.left(edit->maxLength()));
        // A field the program writes notifies as one the user types into.
        NotifyParent(control, EN_CHANGE);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(WithoutMnemonic(text));
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
        box->setTitle(WithoutMnemonic(text));
    }
}

// Copies text as UTF-8 into a buffer of size bytes, the closing null included, and returns the
// bytes copied without it. "ABCDEF" with a size of 5 gives "ABCD" and 4.
intptr_t CopyOut(const QString& text, uintptr_t size, intptr_t buffer) {
    if (buffer == 0 || size == 0) {
        return 0;
    }
    const QByteArray bytes = text.toUtf8();
    const auto count = std::min<qsizetype>(bytes.size(), static_cast<qsizetype>(size) - 1);
    char* out = reinterpret_cast<char*>(buffer);
    std::memcpy(out, bytes.constData(), static_cast<size_t>(count));
    out[count] = '\0';
    return count;
}

intptr_t ButtonMessage(Window* control, unsigned message, uintptr_t wParam) {
    auto* button = qobject_cast<QAbstractButton*>(control->widget.data());
    if (button == nullptr) {
        return 0;
    }
    switch (message) {
        case BM_GETCHECK:
            return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            // Qt ignores setChecked on a button that is not checkable, as a push button is at
            // first.
            button->setCheckable(true);
            button->setChecked(wParam != BST_UNCHECKED);
            return 0;
        case BM_SETSTYLE:
            if (auto* push = qobject_cast<QPushButton*>(button)) {
                // Only the low four bits are compared; any other button type takes the default
                // mark away.
                push->setDefault((wParam & 0x0F) == BS_DEFPUSHBUTTON);
            }
            return 0;
        default:
            return 0;
    }
}

intptr_t EditMessage(Window* control, unsigned message, uintptr_t wParam, intptr_t lParam) {
    auto* edit = static_cast<QLineEdit*>(control->widget.data());
    switch (message) {
        case EM_GETSEL: {
            // Start in the low word, the position after the selection in the high word.
            const int start =
                edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
            // With characters 1 and 2 of "12345" selected, start is 1 and end 3. Without a
            // selection both words hold the cursor position.
            const int end = edit->hasSelectedText()
                                ? start + static_cast<int>(edit->selectedText().size())
                                : start;
            return MakeLong(static_cast<uint16_t>(start), static_cast<uint16_t>(end));
        }
        case EM_SETSEL: {
            const int length = static_cast<int>(edit->text().size());
            const int start = std::clamp<int>(static_cast<int16_t>(LowWord(lParam)), 0, length);
            // The words are read as signed, so a high word of 0xFFFF is -1 and means the end of
            // the text: low word 0 with high word 0xFFFF selects everything.
            const int16_t endValue = static_cast<int16_t>(HighWord(lParam));
            const int end = endValue < 0 ? length : std::min<int>(endValue, length);
            // An end before the start gives a length of 0, not a backward selection.
            edit->setSelection(start, std::max(end - start, 0));
            return 1;
        }
        case EM_LIMITTEXT:
            // 0 restores the limit that MakeEdit set.
            edit->setMaxLength(wParam == 0 ? 32767 : static_cast<int>(wParam));
            return 0;
        default:
            return 0;
    }
}

// Answers the LB_ messages. Each case must leave by break: an early return would skip the reset of
// programmaticChange, and the list would no longer report selections to its parent.
intptr_t ListMessage(Window* control, unsigned message, uintptr_t wParam, intptr_t lParam) {
    auto* list = static_cast<QListWidget*>(control->widget.data());
    // Counted before the message takes effect; a case that changes the list has to ask again, as
    // LB_DELETESTRING does.
    const int count = list->count();
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    control->programmaticChange = true;
    intptr_t result = LB_ERR;
    switch (message) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING: {
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(lParam));
            // An insert index outside 0 to count appends the line, as LB_ADDSTRING does.
            const int at =
                message == LB_INSERTSTRING && index >= 0 && index <= count ? index : count;
            list->insertItem(at, text);
            // A sorted list chooses the row itself, so the index is found again by the text; among
            // equal lines it is that of the first. An unsorted list answers with the row asked
            // for.
            result = list->row(list->findItems(text, Qt::MatchExactly).value(0));
            result = list->isSortingEnabled() ? result : at;
            break;
        }
        case LB_DELETESTRING:
            if (index >= 0 && index < count) {
                // takeItem hands the item over to the caller, so it must be deleted here. The
                // answer is the number of lines left.
                delete list->takeItem(index);
                result = list->count();
            }
            break;
        case LB_RESETCONTENT:
            list->clear();
            result = 0;
            break;
        case LB_SETCURSEL:
            // An index outside the list, such as -1, removes the selection and is answered with
            // LB_ERR.
            list->setCurrentRow(index >= 0 && index < count ? index : -1);
            result = index >= 0 && index < count ? index : LB_ERR;
            break;
        case LB_GETCURSEL:
            // Qt can have a current row that is not selected, so the current row counts only when
            // its item is selected as well.
            result = list->currentRow() >= 0 && list->currentItem() != nullptr &&
                             list->currentItem()->isSelected()
                         ? list->currentRow()
                         : LB_ERR;
            break;
        case LB_GETTEXT:
            if (index >= 0 && index < count && lParam != 0) {
                const QByteArray bytes = list->item(index)->text().toUtf8();
                // The message carries no buffer size: the caller must provide the bytes
                // LB_GETTEXTLEN reports plus one for the null, which the + 1 copies too.
                std::memcpy(reinterpret_cast<char*>(lParam), bytes.constData(),
                            static_cast<size_t>(bytes.size()) + 1);
                result = bytes.size();
            }
            break;
        case LB_GETTEXTLEN:
            if (index >= 0 && index < count) {
                // Counted in UTF-8 bytes, the unit LB_GETTEXT copies, not in characters.
                result = list->item(index)->text().toUtf8().size();
            }
            break;
        case LB_GETCOUNT:
            result = count;
            break;
        default:
            result = 0;
            break;
    }
    control->programmaticChange = false;
    return result;
}

}  // namespace

// Returns a null image when the name is unknown or the resource holds fewer pixels than its width
// and height call for, since QImage would read past the end of them.
QImage IconImage(std::string_view name) {
    const ImageResource* icon = FindIcon(name);
    if (icon == nullptr || icon->pixels.size() < static_cast<size_t>(icon->width) *
                                                     static_cast<size_t>(icon->height)) {
        return QImage();
    }
    // This constructor only borrows the pixel memory; copy() gives the result memory of its own.
    return QImage(reinterpret_cast<const uchar*>(icon->pixels.data()), icon->width, icon->height,
                  icon->width * 4, QImage::Format_ARGB32)
        .copy();
}

void NotifyParent(Window* control, unsigned code) {
    // Qt can still deliver events such as a loss of focus while a widget is being taken down; a
    // control marked destroyed no longer reports them.
    if (control->parent != nullptr && !control->destroyed) {
        // wParam is the control's id alone, and lParam holds the handle in its low word and the
        // code in its high word. This is the 16-bit Windows layout; Win32 puts the code into
        // wParam.
        SendMessage(control->parent, WM_COMMAND, static_cast<uintptr_t>(control->id),
                    MakeLong(control->handle, static_cast<uint16_t>(code)));
    }
}

// The search starts with the window itself, so a dialog is its own answer, and with nested dialogs
// the innermost one is found.
Window* DialogOf(Window* window) {
    for (Window* w = window; w != nullptr; w = w->parent) {
        if (w->kind == WindowKind::Dialog) {
            return w;
        }
    }
    return nullptr;
}

// Creates the Qt widget for a control. The control's handle must be set beforehand, because the
// signal handlers capture it here. The initial text goes straight into the widget and sends the
// parent no EN_CHANGE.
void MakeControl(Window* control, ControlKind kind, std::string_view text, uint32_t style,
                 QWidget* parentWidget) {
    // Stored before the widget is made, since the Make functions read the kind from the control to
    // choose the class or orientation.
    control->control = kind;
    switch (kind) {
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton:
        case ControlKind::AutoRadioButton:
        case ControlKind::AutoCheckBox:
            MakeButton(control, text, parentWidget);
            break;
        case ControlKind::Edit:
            MakeEdit(control, text, style, parentWidget);
            break;
        case ControlKind::ListBox:
            MakeList(control, style, parentWidget);
            break;
        case ControlKind::VerticalScrollBar:
        case ControlKind::HorizontalScrollBar:
            MakeScrollBar(control, parentWidget);
            break;
        default:
            // Any kind without a case above becomes a static that takes neither mouse nor focus,
            // so a new interactive kind needs its own case.
            MakeStatic(control, text, parentWidget);
            break;
    }
    control->frame = control->widget;
    control->widget->installEventFilter(&Events());
    if ((style & StyleDisabled) != 0) {
        control->widget->setEnabled(false);
    }
}

// Needs the widget that MakeControl creates, so it must be called after it.
void PlaceControl(Window* control, const QRect& box, uint32_t style) {
    control->widget->setGeometry(box);
    // Hidden explicitly, or Qt shows the control together with its dialog.
    control->widget->setVisible((style & StyleHidden) == 0);
}

// Text messages are answered for every kind before the kind is looked at; the rest goes to the
// button, edit or list handler. Scroll bars answer 0 here, as their range and position go through
// the functions below.
intptr_t ControlProc(Window* control, unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_SETTEXT:
            SetControlText(control, lParam != 0
                                        ? QString::fromUtf8(reinterpret_cast<const char*>(lParam))
                                        : QString());
            return 1;
        case WM_GETTEXT:
            return CopyOut(ControlText(control), wParam, lParam);
        case WM_GETTEXTLENGTH:
            // In UTF-8 bytes without the null, so a buffer one byte larger takes the whole text
            // from WM_GETTEXT.
            return ControlText(control).toUtf8().size();
        default:
            break;
    }
    if (IsButton(control)) {
        return ButtonMessage(control, message, wParam);
    }
    if (IsEdit(control)) {
        return EditMessage(control, message, wParam, lParam);
    }
    if (IsList(control)) {
        return ListMessage(control, message, wParam, lParam);
    }
    return 0;
}

int SetScrollRange(Window* scrollBar, int bar, int minimum, int maximum, int redraw) {
    (void)redraw;
    if (scrollBar == nullptr || bar != SB_CTL || scrollBar->kind != WindowKind::Control ||
        !IsScrollBar(scrollBar)) {
        return 0;
    }
    scrollBar->scrollMin = minimum;
    scrollBar->scrollMax = maximum;
    // std::clamp needs its upper bound at or above the lower one. A range given as 10 to 5 is
    // treated as the single position 10.
    scrollBar->scrollPos = std::clamp(scrollBar->scrollPos, minimum, std::max(minimum, maximum));
    ShowScrollState(scrollBar);
    return 1;
}

int SetScrollPos(Window* scrollBar, int bar, int position, int redraw) {
    (void)redraw;
    if (scrollBar == nullptr || bar != SB_CTL || scrollBar->kind != WindowKind::Control ||
        !IsScrollBar(scrollBar)) {
        return 0;
    }
    // Returned as the answer. A refused call gives 0, which looks the same as a previous position
    // of 0.
    const int previous = scrollBar->scrollPos;
    scrollBar->scrollPos = std::clamp(position, scrollBar->scrollMin,
                                      std::max(scrollBar->scrollMin, scrollBar->scrollMax));
    // The widget changes with its signals blocked, so a parent may call this while handling
    // WM_VSCROLL or WM_HSCROLL without being sent another.
    ShowScrollState(scrollBar);
    return previous;
}

int GetScrollPos(Window* scrollBar, int bar) {
    // Gives the stored position, not the widget's: during a drag it stays the same until the
    // parent calls SetScrollPos.
    return scrollBar != nullptr && bar == SB_CTL ? scrollBar->scrollPos : 0;
}
