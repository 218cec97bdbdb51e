/*
 * Runs modal dialogs from two small templates without a user and checks geometry, keys,
 * notifications, control state and tips. A test hands a step to ScriptDialog and then opens the
 * box; the step acts on the controls and closes the dialog through EndDialog, whose value becomes
 * the result of the call. The probe procedure appends command and scroll messages to the shared
 * Log, which steps clear right before the action they study. The fixture resets the hooks, Log and
 * InitDone before each test, so nothing carries over from one to the next.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <QTest>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/services.h"
#include "platform/test_hooks.h"
#include "platform/window.h"
#include "resources/dialog_template.h"

namespace {

// One message as the procedure received it, cut down to what the tests compare. The defaulted
// equality covers all three members and serves both EXPECT_EQ and std::count.
struct Notification {
    unsigned message;
    int id;         // control id, or the scroll code for scroll messages
    unsigned code;  // notification code, or the scroll bar's handle
    bool operator==(const Notification&) const = default;
};
// googletest prints through this operator when a comparison fails. It has to stay in the namespace
// of Notification to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Notification& n) {
    return out << "{" << n.message << " " << n.id << " " << n.code << "}";
}
// Global because a dialog procedure is a plain function and has no other way to hand its records
// to the test.
std::vector<Notification> Log;
bool InitDone = false;

// Commands arrive in the 16-bit Windows packing: wParam holds the control id alone and the high
// word of lParam the notification code. Scroll messages have the scroll code in wParam and the
// bar's handle in that high word.
intptr_t PROBEDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_INITDIALOG:
            InitDone = true;
            return 1;
        case WM_COMMAND:
            Log.push_back({message, static_cast<int>(wParam), HighWord(lParam)});
            // No control in the templates has id 99, so this branch runs only when a test sends
            // the command itself.
            if (wParam == 99) {
                EndDialog(dialog, 42);
            }
            return 1;
        case WM_VSCROLL:
        case WM_HSCROLL:
            Log.push_back({message, static_cast<int>(wParam), HighWord(lParam)});
            return 1;
        default:
            return 0;
    }
}

// The tests rely on these ids and on their order. Edit 100 is the first tab stop and so gets the
// focus at the start, and 104 opens the radio group that 105 belongs to. The label has no id of
// its own, so the tests cannot address it.
const ControlTemplate ProbeControls[] = {
    {NoControlId, ControlKind::LeftText, "Start :", 4, 4, 30, 8},
    {100, ControlKind::Edit, "", 40, 2, 30, 12, StyleTabStop | StyleBorder},
    {101, ControlKind::Edit, "", 40, 18, 30, 12, StyleTabStop | StyleUpperCase},
    {102, ControlKind::ListBox, "", 4, 34, 60, 40, StyleNotify},
    {103, ControlKind::AutoCheckBox, "Grid", 80, 2, 40, 10, StyleTabStop},
    {104, ControlKind::AutoRadioButton, "One", 80, 14, 40, 10, StyleGroup | StyleTabStop},
    {105, ControlKind::AutoRadioButton, "Two", 80, 26, 40, 10},
    {106, ControlKind::PushButton, "&New", 80, 40, 40, 14, StyleTabStop},
    {107, ControlKind::VerticalScrollBar, "", 72, 2, 9, 12},
    {1, ControlKind::DefaultPushButton, "OK", 80, 58, 40, 14, StyleTabStop},
    {2, ControlKind::PushButton, "Cancel", 80, 74, 40, 14, StyleTabStop},
};
// The size of 130 by 92 units is repeated in the geometry test; change both together.
const DialogTemplate Probe{"PROBE_DLG", "Probe", 10, 10, 130, 92, 8, "System", ProbeControls};

// Deliberately holds no default button and no control with id 1, to show what Enter does then.
const ControlTemplate NoDefaultControls[] = {
    {100, ControlKind::Edit, "", 4, 4, 30, 12, StyleTabStop},
    {2, ControlKind::PushButton, "Cancel", 4, 20, 40, 14, StyleTabStop},
};
const DialogTemplate NoDefault{"NODEFAULT_DLG", "No default",     0, 0, 60, 40, 8,
                               "System",        NoDefaultControls};

class DialogTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetTestHooks();
        Log.clear();
        InitDone = false;
    }
    // Runs the template with the probe procedure; step drives it and ends it.
    intptr_t Run(const DialogTemplate& t, std::function<void(Window*)> step) {
        // The step must be handed over before the box opens, since the next call returns only with
        // the value that the step, or the procedure it triggers, gives to EndDialog.
        ScriptDialog(std::move(step));
        return DialogBoxFromTemplate(t, nullptr, PROBEDLGPROC);
    }
};

TEST(DialogUnits, RoundHalvesAwayFromZero) {
    struct Case {
        int units, base, x, y;
    };
    // Horizontal units are quarters of the base and vertical ones eighths. 10 units at base 7 give
    // 70 / 4 = 17.5, so 18, and 70 / 8 = 8.75, so 9. The case of 3 at base 6 tells the rounding
    // from half-to-even: 18 / 4 = 4.5 must become 5, not 4.
    const Case cases[] = {{10, 7, 18, 9}, {3, 6, 5, 2}, {4, 7, 7, 4},      {13, 15, 49, 24},
                          {1, 12, 3, 2},  {0, 9, 0, 0}, {202, 7, 354, 177}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.units << " du at base " << c.base);
        EXPECT_EQ(DialogUnitsToPixelsX(c.units, BaseUnits{c.base, c.base}), c.x);
        EXPECT_EQ(DialogUnitsToPixelsY(c.units, BaseUnits{c.base, c.base}), c.y);
    }
}

TEST(DialogUnits, BaseUnitsOfTheDialogFontAreItsRoundedLetterWidthAndHeight) {
    const QFont font = DialogFont("System", 8);
    const QFontMetrics metrics(font);
    double letters = 0;
    for (char c = 'a'; c <= 'z'; ++c) {
        // Subtracting 32 turns an ASCII lower case letter into its capital, so the sum covers 52
        // letters.
        letters += metrics.horizontalAdvance(QChar(c)) + metrics.horizontalAdvance(QChar(c - 32));
    }
    const BaseUnits base = DialogBaseUnits(font);
    // Rounding to a whole number moves the average by at most one half; the tiny extra absorbs
    // floating point error.
    EXPECT_NEAR(base.x, letters / 52.0, 0.5 + 1e-9);
    EXPECT_EQ(base.y, metrics.height());
    EXPECT_GE(base.x, 5);  // a readable size, not a degenerate font
    EXPECT_GE(base.y, 12);
}

TEST_F(DialogTest, ControlsSitWhereTheTemplatePutsThem) {
    const BaseUnits base = DialogBaseUnits(DialogFont("System", 8));
    Run(Probe, [base](Window* d) {
        for (const ControlTemplate& c : ProbeControls) {
            if (c.id == NoControlId) {
                continue;
            }
            SCOPED_TRACE(c.id);
            const Rect g = ControlGeometry(GetDlgItem(d, c.id));
            EXPECT_EQ(g.left, DialogUnitsToPixelsX(c.x, base));
            EXPECT_EQ(g.top, DialogUnitsToPixelsY(c.y, base));
            // Width and height are converted on their own, not as the difference of two converted
            // edges. With a vertical base of 13, top 2 and height 10 give a height of 16.25, so
            // 16, while the edges 3 and 20 would give 17.
            EXPECT_EQ(g.right - g.left, DialogUnitsToPixelsX(c.width, base));
            EXPECT_EQ(g.bottom - g.top, DialogUnitsToPixelsY(c.height, base));
        }
        Rect client;
        GetClientRect(d, &client);
        EXPECT_EQ(client.right, DialogUnitsToPixelsX(130, base));
        EXPECT_EQ(client.bottom, DialogUnitsToPixelsY(92, base));
        EndDialog(d, 0);
    });
}

TEST_F(DialogTest, EndDialogValueIsTheResult) {
    // The procedure answers command 99 with EndDialog and 42, so this also shows that a sent
    // message reaches it.
    EXPECT_EQ(Run(Probe, [](Window* d) { SendMessage(d, WM_COMMAND, 99, 0); }), 42);
    EXPECT_TRUE(InitDone);
    EXPECT_EQ(DialogBox("NO_SUCH_TEMPLATE", nullptr, PROBEDLGPROC), -1);
}

TEST_F(DialogTest, EnterSendsTheDefaultButtonEscSendsCancel) {
    struct Case {
        const DialogTemplate* t;
        int setDefault;  // 0: keep the template's
        uintptr_t key;
        int expectedId;
    };
    // Enter presses the current default button, and DM_SETDEFID can move that to 106. Without any
    // default it still sends id 1, although NoDefault has no such control, and Esc sends 2 in both
    // templates.
    const Case cases[] = {{&Probe, 0, VK_RETURN, 1},
                          {&Probe, 106, VK_RETURN, 106},
                          {&Probe, 0, VK_ESCAPE, 2},
                          {&NoDefault, 0, VK_RETURN, 1},
                          {&NoDefault, 0, VK_ESCAPE, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.t->name << " default " << c.setDefault << " key " << c.key);
        Log.clear();
        Run(*c.t, [&c](Window* d) {
            if (c.setDefault != 0) {
                SendMessage(d, DM_SETDEFID, static_cast<uintptr_t>(c.setDefault), 0);
            }
            // Drops what opening the dialog and changing the default have logged, leaving only the
            // effects of the key.
            Log.clear();
            SetFocus(GetDlgItem(d, 100));  // Enter from inside an edit field
            PressKey(d, c.key);
            EndDialog(d, 0);
        });
        std::vector<int> commands;
        // Setting the focus may log edit notifications, so only clicks are collected. Keeping them
        // all in a list makes a command that is sent twice fail as well.
        for (const Notification& n : Log) {
            if (n.message == WM_COMMAND && n.code == BN_CLICKED) {
                commands.push_back(n.id);
            }
        }
        EXPECT_EQ(commands, std::vector<int>{c.expectedId});
    }
}

TEST_F(DialogTest, FirstTabStopTakesTheFocusAndNotifies) {
    Run(Probe, [](Window* d) {
        EXPECT_EQ(GetFocus(), GetDlgItem(d, 100));
        EndDialog(d, 0);
    });
    // The focus notification comes while the dialog opens, before the step runs, so this step must
    // not clear Log.
    ASSERT_FALSE(Log.empty());
    EXPECT_EQ(Log.front(), (Notification{WM_COMMAND, 100, EN_SETFOCUS}));
}

TEST_F(DialogTest, EveryNotificationKindReachesTheProcedure) {
    struct Case {
        const char* action;
        std::function<void(Window*)> act;
        std::vector<Notification> expected;
    };
    // Order and number both count. Typing "ab" first moves the focus from 100 to 101 and then
    // reports one change per character, while text set by the program reports a single change and
    // no focus move. Emptying edit 100 reports a change even though it was empty already.
    // Selecting a line by message stays silent; only a selection made as the user would make it is
    // reported.
    const Case cases[] = {
        {"click push button",
         [](Window* d) { ClickControl(GetDlgItem(d, 106)); },
         {{WM_COMMAND, 106, BN_CLICKED}}},
        {"click check box",
         [](Window* d) { ClickControl(GetDlgItem(d, 103)); },
         {{WM_COMMAND, 103, BN_CLICKED}}},
        {"click radio button",
         [](Window* d) { ClickControl(GetDlgItem(d, 105)); },
         {{WM_COMMAND, 105, BN_CLICKED}}},
        {"type into the second edit",
         [](Window* d) { TypeText(GetDlgItem(d, 101), "ab"); },
         {{WM_COMMAND, 100, EN_KILLFOCUS},
          {WM_COMMAND, 101, EN_SETFOCUS},
          {WM_COMMAND, 101, EN_CHANGE},
          {WM_COMMAND, 101, EN_CHANGE}}},
        {"program writes the edit",
         [](Window* d) { SetDlgItemText(d, 101, "12"); },
         {{WM_COMMAND, 101, EN_CHANGE}}},
        {"program empties the edit",
         [](Window* d) { SetDlgItemText(d, 100, ""); },
         {{WM_COMMAND, 100, EN_CHANGE}}},
        {"select a line",
         [](Window* d) {
             SendDlgItemMessage(d, 102, LB_ADDSTRING, 0, reinterpret_cast<intptr_t>("one"));
             SendDlgItemMessage(d, 102, LB_ADDSTRING, 0, reinterpret_cast<intptr_t>("two"));
             SelectListItem(GetDlgItem(d, 102), 1);
         },
         {{WM_COMMAND, 102, LBN_SELCHANGE}}},
        {"program selects a line: no notification",
         [](Window* d) {
             SendDlgItemMessage(d, 102, LB_ADDSTRING, 0, reinterpret_cast<intptr_t>("one"));
             SendDlgItemMessage(d, 102, LB_SETCURSEL, 0, 0);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        std::vector<Notification> seen;
        Run(Probe, [&c, &seen](Window* d) {
            Log.clear();
            c.act(d);
            // Copied before EndDialog, so that anything logged while the dialog closes is not
            // compared.
            seen = Log;
            EndDialog(d, 0);
        });
        EXPECT_EQ(seen, c.expected);
    }
}

// What the procedure reads when it is told that the selection changed.
intptr_t SelectionWhenTold = -2;

// Asks for the selection from inside the notification, where a list that notified before updating
// itself would still give the old line. Everything is then passed on, so Log is filled as usual.
intptr_t SELECTIONDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_COMMAND && wParam == 102 && HighWord(lParam) == LBN_SELCHANGE) {
        SelectionWhenTold = SendDlgItemMessage(dialog, 102, LB_GETCURSEL, 0, 0);
    }
    return PROBEDLGPROC(dialog, message, wParam, lParam);
}

TEST_F(DialogTest, ClickOnAListLineNotifiesWithThatLineSelected) {
    // -2 is neither a line index nor LB_ERR, so it survives only if the procedure was not told at
    // all.
    SelectionWhenTold = -2;
    ScriptDialog([](Window* d) {
        for (const char* line : {"one", "two", "three"}) {
            SendDlgItemMessage(d, 102, LB_ADDSTRING, 0, reinterpret_cast<intptr_t>(line));
        }
        auto* list = qobject_cast<QListWidget*>(ClientWidget(GetDlgItem(d, 102)));
        ASSERT_NE(list, nullptr);
        Log.clear();
        // visualItemRect is in viewport coordinates, which is why the click goes to the viewport
        // and not to the list widget. Item 2 is the third line, the index expected at the end.
        const QPoint line = list->visualItemRect(list->item(2)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, line);
        // The click also moves the focus into the list; the selection is told once.
        EXPECT_EQ(std::count(Log.begin(), Log.end(), Notification{WM_COMMAND, 102, LBN_SELCHANGE}),
                  1);
        EndDialog(d, 0);
    });
    // Opened directly instead of through Run, which would install the plain probe procedure.
    DialogBoxFromTemplate(Probe, nullptr, SELECTIONDLGPROC);
    EXPECT_EQ(SelectionWhenTold, 2);
}

TEST_F(DialogTest, SpinArrowsSendVerticalScrollWithTheBarsHandle) {
    Run(Probe, [](Window* d) {
        Log.clear();
        Window* bar = GetDlgItem(d, 107);
        // Scroll messages carry no control id, so the handle is what tells a procedure which bar
        // was used.
        const unsigned handle = WindowHandle(bar);
        ScrollBarAction(bar, SB_LINEUP);
        ScrollBarAction(bar, SB_LINEDOWN);
        ScrollBarAction(bar, SB_LINEUP);
        EXPECT_EQ(Log, (std::vector<Notification>{{WM_VSCROLL, SB_LINEUP, handle},
                                                  {WM_VSCROLL, SB_LINEDOWN, handle},
                                                  {WM_VSCROLL, SB_LINEUP, handle}}));
        EndDialog(d, 0);
    });
}

TEST_F(DialogTest, ControlStatesAndTexts) {
    Run(Probe, [](Window* d) {
        // Edit 101 has the upper case style: the letters change as they are typed and the digit
        // stays.
        TypeText(GetDlgItem(d, 101), "abc1");
        char text[8];
        EXPECT_EQ(GetDlgItemText(d, 101, text, 8), 4);
        EXPECT_STREQ(text, "ABC1");
        EXPECT_EQ(GetDlgItemText(d, 101, text, 3), 2);  // at most size − 1 characters
        EXPECT_STREQ(text, "AB");

        CheckRadioButton(d, 104, 105, 104);
        EXPECT_EQ(IsDlgButtonChecked(d, 104), BST_CHECKED);
        // Both buttons are in the group opened by 104, so checking one clears the other.
        ClickControl(GetDlgItem(d, 105));
        EXPECT_EQ(IsDlgButtonChecked(d, 104), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(d, 105), BST_CHECKED);
        ClickControl(GetDlgItem(d, 105));  // an auto radio button stays checked
        EXPECT_EQ(IsDlgButtonChecked(d, 105), BST_CHECKED);
        // The program can clear a radio button where a click cannot, which leaves the group with
        // none checked.
        CheckDlgButton(d, 105, BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(d, 105), BST_UNCHECKED);

        ClickControl(GetDlgItem(d, 103));
        EXPECT_EQ(IsDlgButtonChecked(d, 103), BST_CHECKED);

        // Hands the default look from button 1 to 106 with one message to each; the last argument
        // asks for a redraw.
        SendDlgItemMessage(d, 106, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
        SendDlgItemMessage(d, 1, BM_SETSTYLE, BS_PUSHBUTTON, 1);
        EXPECT_EQ(HasDefaultButtonStyle(GetDlgItem(d, 106)), 1);
        EXPECT_EQ(HasDefaultButtonStyle(GetDlgItem(d, 1)), 0);

        struct IntCase {
            const char* text;
            int isSigned, value, translated;
        };
        // The whole text must be a number, blanks around it aside: "12ab" gives 0, not 12. A minus
        // sign is refused when the call asks for an unsigned value. Since failure also returns 0,
        // only the translated flag tells it from a real zero.
        const IntCase ints[] = {{" 12 ", 1, 12, 1}, {"-5", 1, -5, 1}, {"-5", 0, 0, 0},
                                {"12ab", 1, 0, 0},  {"", 1, 0, 0},    {"65535", 0, 65535, 1}};
        for (const IntCase& c : ints) {
            SCOPED_TRACE(c.text);
            SetDlgItemText(d, 100, c.text);
            // Starts at a value no case expects, so a call that leaves the flag untouched fails.
            int translated = -1;
            EXPECT_EQ(GetDlgItemInt(d, 100, &translated, c.isSigned), c.value);
            EXPECT_EQ(translated, c.translated);
        }

        Window* list = GetDlgItem(d, 102);
        for (const char* line : {"  0001   -   0010", "  0020   -   0030"}) {
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<intptr_t>(line));
        }
        EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 2);
        // Adding lines selects none of them.
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
        SelectListItem(list, 1);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
        char line[32];
        // The count leaves out the terminating zero: 2 + 4 + 3 + 1 + 3 + 4 = 17 characters.
        EXPECT_EQ(SendMessage(list, LB_GETTEXT, 1, reinterpret_cast<intptr_t>(line)), 17);
        EXPECT_STREQ(line, "  0020   -   0030");
        // Only indexes 0 and 1 exist, so 5 must be reported as an error.
        EXPECT_EQ(SendMessage(list, LB_GETTEXT, 5, reinterpret_cast<intptr_t>(line)), LB_ERR);
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
        EndDialog(d, 0);
    });
}

TEST_F(DialogTest, DialogsNest) {
    ScriptDialog([](Window* outer) {
        // The inner step is handed over while the outer one is running, just before the inner box
        // opens. That box must return 7 to the outer step, which then goes on and ends its own
        // dialog with 8.
        ScriptDialog([](Window* inner) { EndDialog(inner, 7); });
        EXPECT_EQ(DialogBoxFromTemplate(NoDefault, outer, PROBEDLGPROC), 7);
        EndDialog(outer, 8);
    });
    EXPECT_EQ(DialogBoxFromTemplate(Probe, nullptr, PROBEDLGPROC), 8);
}

// Polls while events are processed and returns as soon as the tip's text is empty, giving up with
// false after two seconds. This allows for a tip that does not vanish at once.
bool TipGone() {
    return QTest::qWaitFor([] { return ShownControlTip().text.empty(); }, 2000);
}

TEST_F(DialogTest, ATipAtAControlShowsBelowItUntilTheFieldIsEditedOrTheDialogEnds) {
    QRect field, tip;
    std::string text;
    bool goneOnEdit = false, keptOnOtherField = false;
    // Positions and texts are gathered into locals while the dialog is open and judged after it
    // has closed.
    Run(Probe, [&](Window* dialog) {
        ShowDlgItemTip(dialog, 100, "1...4096");
        const ControlTip shown = ShownControlTip();
        QWidget* edit = ClientWidget(GetDlgItem(dialog, 100));
        // Converted to screen coordinates to be comparable with the tip's place.
        field = QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size());
        tip = shown.place;
        text = shown.text;
        TypeText(GetDlgItem(dialog, 100), "5");
        goneOnEdit = TipGone();
        ShowDlgItemTip(dialog, 100, "1...16");
        SetDlgItemText(dialog, 101, "7");  // another field: not the one it is about
        // Gives a tip that wrongly reacts to the other field time to disappear before it is looked
        // at.
        QTest::qWait(400);
        keptOnOtherField = !ShownControlTip().text.empty();
        ShowDlgItemTip(dialog, 555, "no such control");
        EndDialog(dialog, 1);
    });
    EXPECT_EQ(text, "1...4096");
    // The tip may start at most 40 pixels below the field, with its left edge between the field's
    // left side and its middle.
    EXPECT_GE(tip.top(), field.bottom());
    EXPECT_LE(tip.top(), field.bottom() + 40);
    EXPECT_GE(tip.left(), field.left());
    EXPECT_LE(tip.left(), field.center().x());
    EXPECT_TRUE(goneOnEdit);
    EXPECT_TRUE(keptOnOtherField);
    EXPECT_TRUE(TipGone());  // with its dialog
    // One entry per ShowDlgItemTip call, in order, including the one for id 555, which no control
    // has.
    ASSERT_EQ(ControlTipLog().size(), 3u);
    EXPECT_EQ(ControlTipLog()[0].id, 100);
    EXPECT_EQ(ControlTipLog()[0].text, "1...4096");
    EXPECT_EQ(ControlTipLog()[2].id, 555);
    // The log outlives the dialog and is emptied only by the reset, which SetUp also relies on
    // between tests.
    ResetTestHooks();
    EXPECT_TRUE(ControlTipLog().empty());
}

}  // namespace
