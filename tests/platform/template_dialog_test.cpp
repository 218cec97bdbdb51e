/*
 * Opens modal dialogs from their templates and works them as a user would. ScriptDialog takes a
 * function that receives the dialog window while DialogBox is running; it inspects or operates the
 * controls and then has the dialog closed, and DialogBox returns the value given to EndDialog.
 * PLAINDLGPROC serves where only the layout matters, while AREADLGPROC reacts to fields, list and
 * buttons so that a whole sequence of input can be followed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dialog.h"
#include "platform/test_hooks.h"
#include "resources/dialog_template.h"

namespace {

// Answering 1 to WM_INITDIALOG leaves the initial focus to the dialog manager; 0 marks everything
// else as not handled.
intptr_t PLAINDLGPROC(Window*, unsigned message, uintptr_t, intptr_t) {
    return message == WM_INITDIALOG ? 1 : 0;
}

// A small area dialog procedure over the real template: New adds the range typed into Start
// and End, a selected line goes back into the fields, the fields make New the default button.
int NewCount = 0;

// Gives one button the default style and takes it from the other two, so that there is never more
// than one default among them.
void MakeDefault(Window* dialog, int id) {
    for (int button : {2506, 106, 1020}) {
        SendDlgItemMessage(dialog, button, BM_SETSTYLE,
                           button == id ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, 1);
    }
}

intptr_t AREADLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_INITDIALOG) {
        SetDlgItemText(dialog, 102, "3");
        MakeDefault(dialog, 1020);
        return 1;
    }
    if (message != WM_COMMAND) {
        return 0;
    }
    // The notification code travels in the high word of lParam, while wParam holds just the
    // control's id.
    const unsigned code = HighWord(lParam);
    switch (wParam) {
        // Any notification from either field counts, including the one for gaining the focus. That
        // is why 2506 is already the default when the dialog opens, although initialisation chose
        // 1020.
        case 1003:
        case 1004:
            MakeDefault(dialog, 2506);
            return 1;
        case 2506: {
            // Room for four digits and the terminating zero.
            char first[5], last[5];
            GetDlgItemText(dialog, 1003, first, 5);
            GetDlgItemText(dialog, 1004, last, 5);
            char line[32];
            // Pads each number to four digits: 5 and 90 give "  0005   -   0090". The first number
            // then starts at offset 2 and the second at 13, which the code for 1005 relies on.
            std::snprintf(line, sizeof line, "  %.4i   -   %.4i", std::atoi(first),
                          std::atoi(last));
            SendDlgItemMessage(dialog, 1005, LB_ADDSTRING, 0, reinterpret_cast<intptr_t>(line));
            SetDlgItemText(dialog, 1003, "");
            SetDlgItemText(dialog, 1004, "");
            SetFocus(GetDlgItem(dialog, 1003));
            ++NewCount;
            return 1;
        }
        case 1005:
            if (code == LBN_SELCHANGE) {
                char line[32];
                const auto index = SendDlgItemMessage(dialog, 1005, LB_GETCURSEL, 0, 0);
                SendDlgItemMessage(dialog, 1005, LB_GETTEXT, static_cast<uintptr_t>(index),
                                   reinterpret_cast<intptr_t>(line));
                // atoi stops at the blank after the digits and drops the leading zeros, so "0005"
                // goes back into the field as 5.
                SetDlgItemInt(dialog, 1003, std::atoi(line + 2), 1);
                SetDlgItemInt(dialog, 1004, std::atoi(line + 13), 1);
                // Must come after the fields are filled, since a notification from them would make
                // 2506 the default again.
                MakeDefault(dialog, 106);
            }
            return 1;
        case 1020:
            EndDialog(dialog, 1);
            return 1;
        case 2:
            EndDialog(dialog, 0);
            return 1;
        default:
            return 0;
    }
}

TEST(TemplateDialogs, EveryTemplateOpensWithAllItsControls) {
    // With an empty list the loop below would check nothing and still pass.
    ASSERT_FALSE(AllDialogTemplates().empty());
    for (const DialogTemplate* t : AllDialogTemplates()) {
        SCOPED_TRACE(std::string(t->name));
        ResetTestHooks();
        ScriptDialog([t](Window* d) {
            Rect client;
            GetClientRect(d, &client);
            for (const ControlTemplate& c : t->controls) {
                // Controls without an id of their own cannot be looked up with GetDlgItem.
                if (c.id == NoControlId) {
                    continue;
                }
                SCOPED_TRACE(c.id);
                Window* control = GetDlgItem(d, c.id);
                ASSERT_NE(control, nullptr);
                const Rect g = ControlGeometry(control);
                EXPECT_GE(g.left, 0);
                EXPECT_GE(g.top, 0);
                EXPECT_LE(g.right, client.right);
                EXPECT_LE(g.bottom, client.bottom);
                EXPECT_EQ(IsWindowVisible(control), (c.style & StyleHidden) == 0 ? 1 : 0);
            }
            // The procedure never ends the dialog itself, so a 5 from DialogBox shows that the
            // script ran to its end.
            EndDialog(d, 5);
        });
        EXPECT_EQ(DialogBox(t->name, nullptr, PLAINDLGPROC), 5);
    }
}

TEST(TemplateDialogs, AreaDialogDrivenThroughItsControls) {
    ASSERT_NE(FindDialogTemplate("DLG_NOCKENEDIT"), nullptr);
    ResetTestHooks();
    NewCount = 0;
    ScriptDialog([](Window* d) {
        EXPECT_EQ(GetFocus(), GetDlgItem(d, 1003));                // the first tab stop
        EXPECT_EQ(HasDefaultButtonStyle(GetDlgItem(d, 2506)), 1);  // its focus notification
        char track[4];
        GetDlgItemText(d, 102, track, 4);
        EXPECT_STREQ(track, "3");
        TypeText(GetDlgItem(d, 1003), "5");
        TypeText(GetDlgItem(d, 1004), "90");
        ClickControl(GetDlgItem(d, 2506));
        EXPECT_EQ(NewCount, 1);
        Window* list = GetDlgItem(d, 1005);
        ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 1);
        char line[32];
        SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<intptr_t>(line));
        EXPECT_STREQ(line, "  0005   -   0090");
        // Selecting the line triggers LBN_SELCHANGE, which copies the range back into the fields
        // and moves the default style from 2506 to 106.
        SelectListItem(list, 0);
        char first[8];
        GetDlgItemText(d, 1003, first, 8);
        EXPECT_STREQ(first, "5");
        EXPECT_EQ(HasDefaultButtonStyle(GetDlgItem(d, 106)), 1);
        EXPECT_EQ(HasDefaultButtonStyle(GetDlgItem(d, 2506)), 0);
        ClickControl(GetDlgItem(d, 1020));
    });
    EXPECT_EQ(DialogBox("DLG_NOCKENEDIT", nullptr, AREADLGPROC), 1);
}

TEST(TemplateDialogs, ScreenshotsShowEveryTextWhole) {
    for (const char* name : {"DLG_NOCKENEDIT", "DLG_CODEBERECHNEN", "DLG_RASTER"}) {
        SCOPED_TRACE(name);
        const DialogTemplate* t = FindDialogTemplate(name);
        if (t == nullptr) {
            // Reports the missing template but still goes on to the remaining names.
            ADD_FAILURE() << "missing template";
            continue;
        }
        ScriptDialog([t, name](Window* d) {
            for (const ControlTemplate& c : t->controls) {
                SCOPED_TRACE(std::string(c.text));
                // Hidden controls are never shown, so their text need not fit.
                if (c.id != NoControlId && (c.style & StyleHidden) == 0) {
                    EXPECT_EQ(ControlTextFits(GetDlgItem(d, c.id)), 1);
                }
            }
            const QImage shot = GrabWindow(d);
            EXPECT_FALSE(shot.isNull());
            // Pictures are written only when this environment variable names a folder; otherwise
            // the grab is just checked for being there.
            if (const char* folder = std::getenv("KMR_SCREENSHOT_DIR")) {
                EXPECT_TRUE(shot.save(QString("%1/platform_%2.png").arg(folder).arg(name)));
            }
            EndDialog(d, 0);
        });
        DialogBox(name, nullptr, PLAINDLGPROC);
    }
}

}  // namespace
