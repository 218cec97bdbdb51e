/*
 * Exercises the services around the windows: message, file and colour dialogs, beeps, help,
 * cursors and menus. A test queues answers with the Script functions, calls the service as the
 * program would, and then compares the results and the logs. Where a dialog is really shown, a
 * timer started beforehand operates it, since the call returns only once the dialog closes.
 * Answers and logs are shared state, so the tests that use them begin with ResetTestHooks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "platform/menu.h"
#include "platform/services.h"
#include "platform/test_hooks.h"
#include "resources/menu.h"

namespace {

// Ids from the WM_COMMAND messages that MENUWNDPROC received, in order of arrival.
std::vector<int> Commands;

intptr_t MENUWNDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_COMMAND) {
        Commands.push_back(static_cast<int>(wParam));
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Stands in for the help text: 24 is one topic, 0 the contents page, and other numbers give an
// empty page.
std::string HelpPage(unsigned long context) {
    return context == 24 ? "<h1>Edit tracks</h1>" : context == 0 ? "<h1>Contents</h1>" : "";
}

TEST(Services, ScriptedMessageBoxAnswersAreTakenInOrderAndLogged) {
    ResetTestHooks();
    ScriptMessageBoxAnswer(IDCANCEL);
    ScriptMessageBoxAnswer(IDYES);
    EXPECT_EQ(MessageBox(nullptr, "Are you sure ?", "Program end", MB_OKCANCEL | MB_ICONQUESTION),
              IDCANCEL);
    // The scripted answer counts, not the default button: MB_DEFBUTTON3 would make Cancel the
    // default, yet the result is Yes.
    EXPECT_EQ(MessageBox(nullptr, "Save?", "New", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3),
              IDYES);
    ASSERT_EQ(MessageBoxLog().size(), 2u);
    EXPECT_EQ(MessageBoxLog()[0].text, "Are you sure ?");
    EXPECT_EQ(MessageBoxLog()[0].caption, "Program end");
    EXPECT_EQ(MessageBoxLog()[1].flags, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3);
}

// Esc on a shown box takes the answer that changes nothing; on a Yes/No question that is No.
TEST(Services, EscOnAShownBoxAnswersCancelOrNo) {
    ResetTestHooks();
    struct Case {
        unsigned flags;
        int answer;
    };
    // A box with only OK has nothing to cancel, so Esc gives OK. The last row shows that the
    // choice of default button makes no difference.
    const Case cases[] = {{MB_OK, IDOK},
                          {MB_OKCANCEL, IDCANCEL},
                          {MB_YESNOCANCEL, IDCANCEL},
                          {MB_YESNO, IDNO},
                          {MB_YESNO | MB_DEFBUTTON2, IDNO}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Has to be set before MessageBox, which blocks until the box is closed. The zero delay
        // lets it fire as soon as the box runs its own event loop.
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        EXPECT_EQ(MessageBox(nullptr, "Take it ?", "Receive data", c.flags), c.answer);
    }
}

TEST(Services, ScriptedFileAndColourDialogs) {
    ResetTestHooks();
    ScriptFileDialogAnswer("/tmp/a.KMZ");
    // An empty name stands for a cancelled dialog: the call returns 0 and leaves the caller's file
    // name as it was.
    ScriptFileDialogAnswer("");
    OpenFileName save;
    save.filter = "RARIZEZ KMr-PCS (*.KMZ)|*.KMZ|";
    save.defaultExtension = "KMZ";
    save.title = "Save as";
    save.flags = OFN_OVERWRITEPROMPT;
    EXPECT_EQ(GetOpenFileName(&save), 1);
    EXPECT_EQ(save.file, "/tmp/a.KMZ");
    OpenFileName load;
    load.file = "keep";
    EXPECT_EQ(GetOpenFileName(&load), 0);
    EXPECT_EQ(load.file, "keep");
    ASSERT_EQ(FileDialogLog().size(), 2u);
    EXPECT_EQ(FileDialogLog()[0].filter, "RARIZEZ KMr-PCS (*.KMZ)|*.KMZ|");
    EXPECT_EQ(FileDialogLog()[0].title, "Save as");
    EXPECT_EQ(FileDialogLog()[0].flags, OFN_OVERWRITEPROMPT);

    ScriptColourAnswer(1, RGB(1, 2, 3));
    // The 0 means cancelled, so (9, 9, 9) must not reach the caller, whose (7, 7, 7) has to
    // survive.
    ScriptColourAnswer(0, RGB(9, 9, 9));
    ChooseColour colour;
    EXPECT_EQ(ChooseColor(&colour), 1);
    EXPECT_EQ(colour.result, RGB(1, 2, 3));
    colour.result = RGB(7, 7, 7);
    EXPECT_EQ(ChooseColor(&colour), 0);
    EXPECT_EQ(colour.result, RGB(7, 7, 7));
    EXPECT_EQ(ColourDialogLog().size(), 2u);
}

TEST(Services, FileDialogShowsEachPatternOnceAndAllFiles) {
    struct Case {
        const char* filter;
        std::vector<std::string> shown;
    };
    // A filter is a row of label and pattern pairs separated by bars. Patterns missing from the
    // label are added in brackets, with blanks for semicolons, so "Texts|*.txt;*.log" is shown as
    // "Texts (*.txt *.log)". A label that already names its pattern stays unchanged, and "All
    // files (*)" comes last, even for an empty filter.
    const Case cases[] = {
        {"RARIZEZ KMr-PCS (*.KMZ)|*.KMZ|", {"RARIZEZ KMr-PCS (*.KMZ)", "All files (*)"}},
        {"Texts|*.txt;*.log|Programs (*.KMR)|*.KMR|",
         {"Texts (*.txt *.log)", "Programs (*.KMR)", "All files (*)"}},
        {"", {"All files (*)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        ResetTestHooks();
        ScriptFileDialogAnswer("");
        OpenFileName request;
        request.filter = c.filter;
        GetOpenFileName(&request);
        ASSERT_EQ(FileDialogLog().size(), 1u);
        EXPECT_EQ(FileDialogLog()[0].shownFilters, c.shown);
    }

    // The dialog itself, unscripted: looked at once it is open, then cancelled.
    ResetTestHooks();
    QStringList shown;
    // Capturing by reference works because GetOpenFileName does not return before the dialog is
    // closed, so the list still exists when the timer fires.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shown = dialog->nameFilters();
            dialog->reject();
        }
    });
    OpenFileName request;
    request.filter = "RARIZEZ KMr-PCS (*.KMZ)|*.KMZ|";
    request.defaultExtension = "KMZ";
    EXPECT_EQ(GetOpenFileName(&request), 0);
    EXPECT_EQ(shown, (QStringList{"RARIZEZ KMr-PCS (*.KMZ)", "All files (*)"}));
}

TEST(Services, BeepsAndHelpRequestsAreRecorded) {
    ResetTestHooks();
    MessageBeep(0);
    MessageBeep(MB_ICONASTERISK);
    EXPECT_EQ(BeepLog(), (std::vector<unsigned>{0, MB_ICONASTERISK}));

    SetHelpPageSource(HelpPage);
    WinHelp(nullptr, "diza_eng.hlp", HELP_CONTEXT, 24);
    EXPECT_NE(HelpWindowText().find("Edit tracks"), std::string::npos);
    // The index request carries no topic of its own and is expected to show the page for context
    // 0.
    WinHelp(nullptr, "diza_eng.hlp", HELP_INDEX, 0);
    EXPECT_NE(HelpWindowText().find("Contents"), std::string::npos);
    // Closing empties the help text but is logged like the other requests, which makes three.
    WinHelp(nullptr, "diza_eng.hlp", HELP_QUIT, 0);
    EXPECT_EQ(HelpWindowText(), "");
    ASSERT_EQ(HelpRequests().size(), 3u);
    EXPECT_EQ(HelpRequests()[0].command, HELP_CONTEXT);
    EXPECT_EQ(HelpRequests()[0].data, 24u);
    EXPECT_EQ(HelpRequests()[0].file, "diza_eng.hlp");
}

TEST(Services, CursorsStandardAndApplication) {
    for (int id : {IDC_ARROW, IDC_WAIT, IDC_CROSS, 106, 107, 108}) {
        SCOPED_TRACE(id);
        Cursor cursor = LoadCursor(id);
        ASSERT_NE(cursor, nullptr);
        // SetCursor returns the cursor shown until now, which is kept so that it can be put back.
        Cursor before = SetCursor(cursor);
        EXPECT_EQ(ShownCursor(), cursor);
        // A cursor cannot be destroyed while it is shown; after the earlier one is restored, the
        // same call succeeds.
        EXPECT_EQ(DestroyCursor(cursor), 0);  // shown
        EXPECT_EQ(SetCursor(before), cursor);
        EXPECT_EQ(DestroyCursor(cursor), 1);
        // Shared: loading again gives the same cursor, still usable.
        EXPECT_EQ(LoadCursor(id), cursor);
        SetCursor(cursor);
        EXPECT_EQ(ShownCursor(), cursor);
        SetCursor(before);
    }
    // An id without a cursor gives null, not a substitute.
    EXPECT_EQ(LoadCursor(4711), nullptr);
}

TEST(Services, MenuCommandsCheckAndEnable) {
    Commands.clear();
    WindowClass main;
    main.name = "MENUPROBE";
    main.proc = MENUWNDPROC;
    main.menu = MainMenu().name;
    ASSERT_EQ(RegisterClass(main), 1);
    Window* window =
        CreateWindow("MENUPROBE", "ZADAREZ", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, 0);
    ASSERT_NE(window, nullptr);
    Menu* menu = GetMenu(window);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(ChooseMenuItem(window, 1101), 1);
    EXPECT_EQ(Commands, std::vector<int>{1101});
    // The result is the item's previous state, so 0 means that it was enabled. CheckMenuItem below
    // likewise reports 0 for an item that was not checked.
    EXPECT_EQ(EnableMenuItem(menu, 1101, MF_BYCOMMAND | MF_GRAYED), 0);
    // A greyed item cannot be chosen, and the call reports that with 0.
    EXPECT_EQ(ChooseMenuItem(window, 1101), 0);
    EXPECT_EQ(GetMenuState(menu, 1101, MF_BYCOMMAND), static_cast<int>(MF_GRAYED));
    EXPECT_EQ(CheckMenuItem(menu, 1203, MF_BYCOMMAND | MF_CHECKED), 0);
    EXPECT_EQ(GetMenuState(menu, 1203, MF_BYCOMMAND), static_cast<int>(MF_CHECKED));
    ChooseMenuItem(window, 1203);  // choosing does not toggle the check mark
    EXPECT_EQ(GetMenuState(menu, 1203, MF_BYCOMMAND), static_cast<int>(MF_CHECKED));
    // -1 marks an unknown id, because 0 is already the state of a plain enabled item.
    EXPECT_EQ(GetMenuState(menu, 4711, MF_BYCOMMAND), -1);
    DestroyWindow(window);
}

}  // namespace
