/*
 * Answers the modal services from queues that a test fills beforehand, logs what they were asked,
 * and acts on live controls through Qt. A service first calls its Take function, which logs the
 * request and hands out the oldest queued answer; with the queue empty it reports false and the
 * service opens its real dialog. Queues and logs are globals that last until ResetTestHooks, so an
 * answer left over would reach the next test. The control helpers test Usable before they touch a
 * widget.
 */
#include "platform/test_hooks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <deque>

#include "platform/internal.h"

namespace {

struct FileAnswer {
    std::string path;
};
struct ColourAnswer {
    // With 0, ChooseColor returns 0 and leaves the request's result as it was, whatever colour is
    // queued beside it.
    int ok;
    ColorRef colour;
};

std::deque<int> MessageBoxAnswers;
std::deque<FileAnswer> FileAnswers;
std::deque<ColourAnswer> ColourAnswers;
std::deque<std::function<void(Window*)>> DialogSteps;
std::vector<MessageBoxRecord> MessageBoxes;
std::vector<FileDialogRecord> FileDialogs;
std::vector<ChooseColour> ColourDialogs;
std::vector<unsigned> Beeps;
std::vector<ControlTipRecord> ControlTips;
std::vector<HelpRequest> HelpLog;

// Letters and digits have the same number in both sets ('A' is 65 in each) and pass through
// unchanged. A key whose numbers differ needs a case here.
int QtKey(uintptr_t virtualKey) {
    switch (virtualKey) {
        case VK_RETURN:
            return Qt::Key_Return;
        case VK_ESCAPE:
            return Qt::Key_Escape;
        case VK_TAB:
            return Qt::Key_Tab;
        case VK_F1:
            return Qt::Key_F1;
        default:
            return static_cast<int>(virtualKey);
    }
}

}  // namespace

// Logs before looking at the queue, so a box that is really shown is in the log too. On false,
// answer is untouched. The scripted answer is not checked against the buttons the flags ask for.
bool TakeMessageBoxAnswer(const MessageBoxRecord& record, int* answer) {
    MessageBoxes.push_back(record);
    if (MessageBoxAnswers.empty()) {
        return false;
    }
    *answer = MessageBoxAnswers.front();
    MessageBoxAnswers.pop_front();
    return true;
}

// An empty path sets ok to false, so GetOpenFileName returns 0 and keeps the request's file; a
// path such as "a.txt" is stored there and gives 1.
bool TakeFileDialogAnswer(const FileDialogRecord& record, std::string* path, bool* ok) {
    FileDialogs.push_back(record);
    if (FileAnswers.empty()) {
        return false;
    }
    *path = FileAnswers.front().path;
    *ok = !path->empty();
    FileAnswers.pop_front();
    return true;
}

// The request is copied into the log before ChooseColor stores a colour, so the logged result is
// the value the caller passed in, not the choice.
bool TakeColourAnswer(const ChooseColour& request, ColorRef* colour, bool* ok) {
    ColourDialogs.push_back(request);
    if (ColourAnswers.empty()) {
        return false;
    }
    *colour = ColourAnswers.front().colour;
    *ok = ColourAnswers.front().ok != 0;
    ColourAnswers.pop_front();
    return true;
}

void RecordBeep(unsigned type) {
    Beeps.push_back(type);
}
void RecordControlTip(const ControlTipRecord& record) {
    ControlTips.push_back(record);
}
void RecordHelpRequest(const HelpRequest& request) {
    HelpLog.push_back(request);
}

void RunDialogScript(Window* dialog) {
    if (DialogSteps.empty()) {
        return;
    }
    // Taken off the queue before it runs, because the step may open another dialog, which must
    // find the next step at the front. With two steps queued, the outer dialog gets the first and
    // the inner one the second.
    auto step = std::move(DialogSteps.front());
    DialogSteps.pop_front();
    // Let the dialog become active and its first control take the focus, as for a user.
    QApplication::processEvents();
    step(dialog);
}

void ScriptMessageBoxAnswer(int answer) {
    MessageBoxAnswers.push_back(answer);
}
void ScriptFileDialogAnswer(std::string path) {
    FileAnswers.push_back(FileAnswer{std::move(path)});
}
void ScriptColourAnswer(int ok, ColorRef colour) {
    ColourAnswers.push_back(ColourAnswer{ok, colour});
}
void ScriptDialog(std::function<void(Window* dialog)> step) {
    DialogSteps.push_back(std::move(step));
}

void ResetTestHooks() {
    MessageBoxAnswers.clear();
    FileAnswers.clear();
    ColourAnswers.clear();
    DialogSteps.clear();
    MessageBoxes.clear();
    FileDialogs.clear();
    ColourDialogs.clear();
    Beeps.clear();
    ControlTips.clear();
    // Removes the tip itself, not just its record, or ShownControlTip would still report it to the
    // next test. Does nothing when no tip exists.
    HideFieldTip();
    HelpLog.clear();
}

// This and the other logs are returned as references to the live vectors: they grow with later
// requests and are emptied by a reset, so copy one to compare before and after.
const std::vector<MessageBoxRecord>& MessageBoxLog() {
    return MessageBoxes;
}
const std::vector<FileDialogRecord>& FileDialogLog() {
    return FileDialogs;
}
const std::vector<ChooseColour>& ColourDialogLog() {
    return ColourDialogs;
}
const std::vector<unsigned>& BeepLog() {
    return Beeps;
}
const std::vector<ControlTipRecord>& ControlTipLog() {
    return ControlTips;
}

ControlTip ShownControlTip() {
    const QLabel* tip = ShownFieldTip();
    if (tip == nullptr) {
        return {};
    }
    return {tip->text().toStdString(), QRect(tip->mapToGlobal(QPoint(0, 0)), tip->size())};
}
const std::vector<HelpRequest>& HelpRequests() {
    return HelpLog;
}

int ClickControl(Window* control) {
    if (!Usable(control)) {
        return 0;
    }
    auto* button = qobject_cast<QAbstractButton*>(control->widget.data());
    if (button == nullptr || !button->isEnabled()) {
        return 0;
    }
    // The handlers run inside click(), so the answer or step for a modal box or dialog they open
    // must be queued beforehand. They may also destroy the control, which is why it is not used
    // afterwards.
    button->click();
    return 1;
}

int TypeText(Window* control, std::string_view text) {
    if (!Usable(control)) {
        return 0;
    }
    auto* edit = qobject_cast<QLineEdit*>(control->widget.data());
    if (edit == nullptr || !edit->isEnabled() || edit->isReadOnly()) {
        return 0;
    }
    SetFocus(control);
    QApplication::processEvents();
    // Key events, unlike setText, emit textEdited, which also takes away a field's tip. The line
    // edit inserts the event's text, so key code 0 is enough. The result is 1 even if the field
    // refuses a character.
    for (const QChar c : FromText(text)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
    return 1;
}

int PressKey(Window* window, uintptr_t virtualKey) {
    if (!Usable(window)) {
        return 0;
    }
    QWidget* target = window->widget->window()->focusWidget();
    if (target == nullptr) {
        target = window->widget;
    }
    // Carries no text and has no release after it, so it types nothing into a line edit; TypeText
    // does that.
    QKeyEvent press(QEvent::KeyPress, QtKey(virtualKey), Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    return 1;
}

int SelectListItem(Window* listBox, int index) {
    if (!Usable(listBox)) {
        return 0;
    }
    auto* list = qobject_cast<QListWidget*>(listBox->widget.data());
    if (list == nullptr || index < 0 || index >= list->count()) {
        return 0;
    }
    // Choosing the row that is already current emits no change signal.
    list->setCurrentRow(index);
    return 1;
}

int ScrollBarAction(Window* scrollBar, uintptr_t code) {
    if (!Usable(scrollBar)) {
        return 0;
    }
    auto* bar = qobject_cast<QScrollBar*>(scrollBar->widget.data());
    if (bar == nullptr) {
        return 0;
    }
    // The bar's own single and page steps set the distance, and its range limits it; at the end of
    // the range the result is still 1.
    switch (code) {
        case SB_LINEUP:
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return 1;
        case SB_LINEDOWN:
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return 1;
        case SB_PAGEUP:
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            return 1;
        case SB_PAGEDOWN:
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            return 1;
        default:
            return 0;
    }
}

int ChooseMenuItem(Window* window, int command) {
    return Usable(window) ? TriggerMenuCommand(window->menu, command) : 0;
}

std::string MenuItemKeys(Window* window, int command) {
    return Usable(window) ? MenuItemKeyText(window->menu, command) : std::string();
}

int HasDefaultButtonStyle(Window* button) {
    auto* push = Usable(button) ? qobject_cast<QPushButton*>(button->widget.data()) : nullptr;
    return push != nullptr && push->isDefault() ? 1 : 0;
}

Rect ControlGeometry(Window* control) {
    if (!Usable(control)) {
        return Rect{};
    }
    return RectOf(control->frame->geometry());
}

// 0 is also black, so a black result does not prove that the point lies on the surface.
ColorRef SurfacePixel(Window* window, int x, int y) {
    if (!Usable(window) || !MadeSurface(window).valid(x, y)) {
        return 0;
    }
    return FromQColor(window->surface.pixelColor(x, y));
}

QImage SurfaceImage(Window* window) {
    if (!Usable(window)) {
        return QImage();
    }
    // A copy shares the pixels that an open painter would go on drawing into.
    EndSurfacePainting(window);
    return MadeSurface(window);
}

QImage GrabWindow(Window* window) {
    return Usable(window) ? window->frame->grab().toImage() : QImage();
}

QWidget* FrameWidget(Window* window) {
    return Usable(window) ? window->frame.data() : nullptr;
}

int ControlTextFits(Window* control) {
    if (!Usable(control)) {
        return 0;
    }
    QWidget* widget = control->widget;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->text().isEmpty()) {
            return 1;
        }
        if (qobject_cast<QPushButton*>(button) != nullptr) {
            // Push buttons centre their text; the style's minimum width does not matter.
            QString text = button->text();
            // The mnemonic mark is not drawn: "&Open" is measured as "Open". A text 56 pixels wide
            // then needs a button of at least 60.
            text.remove('&');
            return QFontMetrics(button->font()).horizontalAdvance(text) + 4 <= button->width() ? 1
                                                                                               : 0;
        }
        // Check boxes and radio buttons: the 11-pixel indicator, its spacing, then the text.
        return QFontMetrics(button->font()).horizontalAdvance(button->text()) + 14 <=
                       button->width()
                   ? 1
                   : 0;
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty()) {
            return 1;
        }
        // The height of 10000 leaves room for all wrapped lines, so the real need is measured. A
        // single word wider than the label still fails on width. With a needed height of 30 and a
        // leading of 3, a label 26 high passes, as 27 <= 27.
        const QFontMetrics metrics(label->font());
        const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), 10000),
                                                  Qt::TextWordWrap, label->text());
        // The leading below the last line may fall outside.
        return needed.width() <= label->width() &&
                       needed.height() - metrics.leading() <= label->height() + 1
                   ? 1
                   : 0;
    }
    return 1;
}
