#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWindow>
#include <string>

#include "platform/dialog.h"
#include "platform/test_hooks.h"
#include "tests/ui/started_editor.h"
#include "ui/windows.h"

// A refused entry as a user meets it in the started editor: keys and clicks through Qt, the tip
// beside the field, gone again when the field is edited or the dialog closes.

namespace {

using RefusalTipEditorTest = StartedEditor;

QWindow* WindowOf(Window* dialog) {
    return FrameWidget(dialog)->window()->windowHandle();
}

void Keys(Window* dialog, std::string_view text) {
    for (char c : text) {
        QTest::keyClick(WindowOf(dialog), c);
    }
    QApplication::processEvents();
}

void Key(Window* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(WindowOf(dialog), key, modifiers);
    QApplication::processEvents();
}

void MouseClick(Window* dialog, int id) {
    QWidget* button = ClientWidget(GetDlgItem(dialog, id));
    QWidget* top = button->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(top, button->rect().center()));
    QApplication::processEvents();
}

std::string ShownTip() {
    return ShownControlTip().text;
}

// Once the tip shows, the events of the click that was refused are all handled, so that a tip
// still shown then has outlasted it.
bool TipShown() {
    const bool shown = QTest::qWaitFor([] { return !ShownControlTip().text.empty(); }, 5000);
    QApplication::processEvents();
    return shown;
}

bool TipGone() {
    return QTest::qWaitFor([] { return ShownControlTip().text.empty(); }, 2000);
}

// The tip's window just below the field, starting at its left part.
bool TipBesideField(Window* dialog, int id) {
    QWidget* field = ClientWidget(GetDlgItem(dialog, id));
    const ControlTip shown = ShownControlTip();
    if (shown.text.empty()) {
        return false;
    }
    const QRect tip = shown.place;
    const QRect at(field->mapToGlobal(QPoint(0, 0)), field->size());
    return tip.top() >= at.bottom() && tip.top() <= at.bottom() + 40 && tip.left() >= at.left() &&
           tip.left() <= at.left() + at.width() / 2;
}

TEST_F(RefusalTipEditorTest, AnAreaRangeRefusedByEnterIsToldSilentlyBesideItsField) {
    std::string tip;
    bool beside = false, focusInEnd = false;
    ScriptDialog([&](Window* dialog) {
        Keys(dialog, "0");  // the dialog opens with the focus in Start
        Key(dialog, Qt::Key_Tab);
        Keys(dialog, "10");
        Key(dialog, Qt::Key_Return);
        tip = ShownTip();
        beside = TipBesideField(dialog, 1003);
        focusInEnd = GetFocus() == GetDlgItem(dialog, 1004);
        Key(dialog, Qt::Key_Escape);
    });
    SendMessage(ButtonBarWindow, WM_COMMAND, 1237, 0);
    EXPECT_EQ(tip, "Start is a position, not after End: 1...10");
    EXPECT_TRUE(beside);
    EXPECT_TRUE(focusInEnd);
    EXPECT_TRUE(BeepLog().empty());
    EXPECT_TRUE(TipGone());  // with its dialog
}

// The tip appears under the pointer of the click that was refused; it must outlast that click
// and go with the next one.
TEST_F(RefusalTipEditorTest, AnAreaRefusedByAClickOnNewIsToldUntilTheNextClick) {
    std::string tip;
    bool goneOnClick = false;
    ScriptDialog([&](Window* dialog) {
        Keys(dialog, "5000");
        Key(dialog, Qt::Key_Tab);
        Keys(dialog, "6000");
        MouseClick(dialog, 2506);  // New
        EXPECT_TRUE(TipShown());
        tip = ShownTip();
        MouseClick(dialog, 1005);  // the area list
        goneOnClick = TipGone();
        Key(dialog, Qt::Key_Escape);
    });
    SendMessage(ButtonBarWindow, WM_COMMAND, 1237, 0);
    EXPECT_EQ(tip, "Start is a position: 1...4096");
    EXPECT_TRUE(goneOnClick);
}

TEST_F(RefusalTipEditorTest, ADescriptionWithoutAByteIsToldBesideItsFieldWithItsBeep) {
    std::string tip;
    std::size_t beeps = 0;
    bool beside = false, focusInField = false;
    ScriptDialog([&](Window* dialog) {
        MouseClick(dialog, 2501);
        Key(dialog, Qt::Key_A, Qt::ControlModifier);
        // A key of a keyboard layout that has the letter: Qt's own key event with its text.
        QTest::sendKeyEvent(QTest::Click, ClientWidget(GetDlgItem(dialog, 2501)), Qt::Key_unknown,
                            QString::fromUtf8("\u03A9"), Qt::NoModifier);
        QApplication::processEvents();
        MouseClick(dialog, 1020);  // OK
        EXPECT_TRUE(TipShown());
        tip = ShownTip();
        beside = TipBesideField(dialog, 2501);
        beeps = BeepLog().size();
        focusInField = GetFocus() == GetDlgItem(dialog, 2501);
        Key(dialog, Qt::Key_Escape);
    });
    SendMessage(ButtonBarWindow, WM_COMMAND, 1237, 0);
    EXPECT_EQ(tip, "\u03A9 cannot be stored: only Western European letters");
    EXPECT_TRUE(beside);
    EXPECT_EQ(beeps, 1u);
    EXPECT_TRUE(focusInField);
    EXPECT_EQ(SlotText(Program.TrackDescription[0]), "B1");
}

TEST_F(RefusalTipEditorTest, ATrackRefusedWithItsBeepIsToldUntilTheFieldIsEdited) {
    std::string tip;
    std::size_t beeps = 0;
    bool focusKept = false, goneOnEdit = false, closed = false;
    ScriptDialog([&](Window* dialog) {
        Key(dialog, Qt::Key_A, Qt::ControlModifier);
        Keys(dialog, "0");
        Key(dialog, Qt::Key_Return);
        tip = ShownTip();
        beeps = BeepLog().size();
        focusKept = GetFocus() == GetDlgItem(dialog, 104);
        Key(dialog, Qt::Key_Backspace);
        Keys(dialog, "3");
        goneOnEdit = TipGone();
        Key(dialog, Qt::Key_Return);
        closed = IsWindowVisible(dialog) == 0;
        if (!closed) {
            Key(dialog, Qt::Key_Escape);
        }
    });
    Program.TrackTable[0] = 0x0004;
    ChooseMenuItem(MainWindow, 1526);
    EXPECT_EQ(tip, "a track number: 1...16");
    EXPECT_EQ(beeps, 1u);
    EXPECT_TRUE(focusKept);
    EXPECT_TRUE(goneOnEdit);
    EXPECT_TRUE(closed);
    EXPECT_EQ(Program.TrackTable[0], 0x0006);  // track 3 copied onto track 2
}

TEST_F(RefusalTipEditorTest, AViewRangeRefusedByAClickOnOkIsToldAtTheFieldThatTakesTheFocus) {
    std::string tip;
    bool focusInStart = false, beside = false;
    ScriptDialog([&](Window* dialog) {
        SetDlgItemText(dialog, 101, "100");
        SetDlgItemText(dialog, 102, "105");
        MouseClick(dialog, IDOK);
        tip = ShownTip();
        beside = TipBesideField(dialog, 101);
        focusInStart = GetFocus() == GetDlgItem(dialog, 101);
        MouseClick(dialog, IDCANCEL);
    });
    ChooseMenuItem(MainWindow, 1201);
    EXPECT_EQ(tip, "a view holds at least 10 positions: 1...96, 106...4096");
    EXPECT_TRUE(beside);
    EXPECT_TRUE(focusInStart);
    EXPECT_TRUE(BeepLog().empty());
    EXPECT_TRUE(TipGone());
}

}  // namespace
