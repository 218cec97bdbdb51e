/*
 * Checks the help from its topic list up to the window the user sees. The first tests parse
 * tab-separated lines into topics and build a contents page from them, the next ones fetch
 * finished pages by context number. The remaining tests run in the started editor, open the help
 * by key, dialog button or WinHelp, and find its widgets by object name. Where a dialog is
 * involved, its script must be set with ScriptDialog before the SendMessage that opens it, and the
 * results are checked after that call.
 */
#include "ui/help.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QWindow>
#include <algorithm>
#include <string>

#include "model/variant.h"
#include "platform/dialog.h"
#include "platform/services.h"
#include "tests/ui/started_editor.h"
#include "ui/windows.h"

namespace {

bool Contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

TEST(HelpTopics, LinesAreParsedAndDamagedOnesSkipped) {
    // Four of the seven lines become topics. The one for 39 has no title field, one is empty and
    // the one for 40 has an empty file name, so these are dropped. "x2" is no number, but its line
    // is kept with NoHelpContext, just like "-".
    const std::vector<HelpTopic> topics = ParseHelpTopics(
        "-\tindex.html\tContents\tcontents, overview\r\n"
        "37\tcontext-37.html\tKMr-Monitor option\tmonitor option,,position monitor\n"
        "x2\tpage.html\tOdd context\t\n"
        "39\tonly-a-file.html\n"
        "\n"
        "40\t\tNo file\tkey\n"
        "41\tno-keywords.html\tNo keywords");
    // This has to be an ASSERT, because the lines below index up to topics[3] and would read past
    // the end of a shorter list.
    ASSERT_EQ(topics.size(), 4u);
    EXPECT_EQ(topics[0].context, NoHelpContext);
    EXPECT_EQ(topics[0].file, "index.html");
    // The exact match also shows that the \r of the line end is not left on the last keyword and
    // that the blank after the comma is trimmed.
    EXPECT_EQ(topics[0].keywords, (std::vector<std::string>{"contents", "overview"}));
    EXPECT_EQ(topics[1].context, 37);
    EXPECT_EQ(topics[1].title, "KMr-Monitor option");
    // The empty piece between the two commas gives no keyword.
    EXPECT_EQ(topics[1].keywords, (std::vector<std::string>{"monitor option", "position monitor"}));
    EXPECT_EQ(topics[2].context, NoHelpContext);
    EXPECT_TRUE(topics[2].keywords.empty());
    EXPECT_EQ(topics[3].context, 41);
    EXPECT_TRUE(topics[3].keywords.empty());
}

TEST(HelpTopics, ContentsPageEndsWithTheSortedKeywords) {
    const std::vector<HelpTopic> topics = ParseHelpTopics(
        "22\tcontext-22.html\tCode rise\tzero, Code rise\n"
        "-\tfile.html\tFiles <&>\tbeta\n");
    const std::string page = ContentsPage("<html><body><h1>Top</h1></body></html>", topics);
    // Searching with ">" and "</a>" finds the keyword's link and not the topic's title, which has
    // the same words but stands in brackets.
    const size_t code = page.find(">Code rise</a>");
    const size_t beta = page.find(">beta</a>");
    const size_t zero = page.find(">zero</a>");
    // npos is the largest size_t, so a missing "Code rise" would still pass the first order check
    // below. The three positions must be known to exist before they are compared.
    ASSERT_NE(code, std::string::npos);
    ASSERT_NE(beta, std::string::npos);
    ASSERT_NE(zero, std::string::npos);
    // By plain character codes "Code rise" would come before "beta", since capitals sort below
    // small letters.
    EXPECT_LT(beta, code);  // case does not decide the order
    EXPECT_LT(code, zero);
    EXPECT_LT(page.find("<h1>Top</h1>"), page.find("Keywords"));
    EXPECT_LT(zero, page.find("</body>"));
    EXPECT_TRUE(Contains(page, "href=\"context-22.html\">zero</a>"));
    EXPECT_TRUE(Contains(page, "(Files &lt;&amp;&gt;)"));
}

TEST(HelpTopics, AKeywordOfSeveralTopicsIsOneEntryLinkingThemAll) {
    const std::vector<HelpTopic> topics = ParseHelpTopics(
        "22\tcontext-22.html\tCode rise\tzero, Serial port\n"
        "-\tfile.html\tFiles\tserial port,zero,zero\n"
        "39\tcontext-39.html\tPort\tserial port\n");
    const std::string page = ContentsPage("<html><body></body></html>", topics);
    // "Serial port" and "serial port" are merged without regard to case, and the spelling met
    // first is the one shown. With several topics the links carry the topics' titles, in the order
    // of the list. The anchor is the keyword in small letters with a hyphen for the blank.
    EXPECT_TRUE(Contains(page,
                         "<li><a name=\"keyword-serial-port\"></a>Serial port: "
                         "<a href=\"context-22.html\">Code rise</a>, "
                         "<a href=\"file.html\">Files</a>, "
                         "<a href=\"context-39.html\">Port</a></li>\n"))
        << page;
    // The second topic names "zero" twice, yet it is linked only once.
    EXPECT_TRUE(Contains(page,
                         "<li><a name=\"keyword-zero\"></a>zero: "
                         "<a href=\"context-22.html\">Code rise</a>, "
                         "<a href=\"file.html\">Files</a></li>\n"))
        << page;
    EXPECT_FALSE(Contains(page, ">serial port</a>"));
}

// The contents' index of the real pages lists each keyword once.
TEST(HelpPages, TheKeywordIndexListsEveryKeywordOnce) {
    const std::string contents = HelpPage(0);
    const std::string_view marker = "<li><a name=\"";
    std::vector<std::string> anchors;
    // Collects the anchor name of each index entry, which is the text between the marker and the
    // next quote.
    for (size_t at = contents.find(marker); at != std::string::npos;
         at = contents.find(marker, at + 1)) {
        const size_t start = at + marker.size();
        anchors.push_back(contents.substr(start, contents.find('"', start) - start));
    }
    // An empty list has no duplicates either, so without a minimum count the test would pass if
    // the index or its markup were gone.
    ASSERT_GT(anchors.size(), 100u);
    std::vector<std::string> sorted = anchors;
    std::sort(sorted.begin(), sorted.end());
    // Sorting puts equal names side by side, where adjacent_find sees them.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    const size_t port = contents.find("<li><a name=\"keyword-serial-port\">");
    ASSERT_NE(port, std::string::npos);
    // Cut at the line end, so that the two pages must be linked from this very entry and not just
    // somewhere in the index.
    const std::string line = contents.substr(port, contents.find('\n', port) - port);
    EXPECT_TRUE(Contains(line, "context-39.html")) << line;
    EXPECT_TRUE(Contains(line, "settings.html")) << line;
}

TEST(HelpPages, EveryContextOfTheTopicListHasItsPage) {
    const std::string contents = HelpPage(0);
    EXPECT_TRUE(Contains(contents, std::string(Variant.programName) + " Help"));
    EXPECT_TRUE(Contains(contents, "Keywords"));
    EXPECT_TRUE(Contains(contents, ">gray code</a>"));
    struct Case {
        unsigned long context;
        std::string_view title;
    };
    const Case cases[] = {{22, "Code rise direction"}, {24, "Edit tracks and Invert tracks"},
                          {29, "Calculate code"},      {36, "Viewing range"},
                          {37, "KMr-Monitor option"},  {39, "Data transmission"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.context);
        const std::string page = HelpPage(c.context);
        EXPECT_TRUE(Contains(page, c.title));
        // The keyword index belongs to the contents page alone, so this catches a context that
        // falls back to the contents.
        EXPECT_FALSE(Contains(page, "Keywords"));
    }
    // A context number without a topic gives an empty string, not the contents page.
    EXPECT_EQ(HelpPage(38), "");
    EXPECT_EQ(HelpPage(100000), "");
}

TEST(HelpPages, LinksBetweenPagesPointIntoTheResources) {
    const std::string page = HelpPage(37);
    EXPECT_TRUE(Contains(page, "href=\"qrc:/help/monitor.html\""));
    EXPECT_TRUE(Contains(page, "href=\"qrc:/help/index.html\""));
    // The opening quote is part of the search, so the rewritten qrc:/help/monitor.html does not
    // match here.
    EXPECT_FALSE(Contains(page, "href=\"monitor.html\""));
    const std::string tracks = HelpPage(24);
    EXPECT_TRUE(Contains(tracks, "href=\"#invert\""));  // anchors in the page stay as they are
}

}  // namespace

// The help window of the started editor, driven with the keys and clicks of a user.
namespace {

using HelpWindowTest = StartedEditor;

// A hidden help window counts as closed, so nullptr means that the user sees none.
QWidget* OpenHelpWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "help" && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

QWindow* QtWindowOf(Window* window) {
    QWidget* frame = FrameWidget(window);
    return frame != nullptr ? frame->window()->windowHandle() : nullptr;
}

// Activation travels through the window system's queue.
bool Activate(QWindow* window) {
    window->requestActivate();
    return QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window; }, 1000);
}

// Waits like Activate but requests nothing, so success means that the focus came to the window by
// itself.
bool Active(QWindow* window) {
    return QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window; }, 1000);
}

// The click goes to the top-level window at the widget's centre, so Qt picks the receiver as it
// does for a real mouse. A widget lying on top would get the click instead.
void ClickWidget(QWidget* widget) {
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(top, widget->rect().center()));
    QApplication::processEvents();
}

void ClickDialogButton(Window* dialog, int id) {
    ClickWidget(ClientWidget(GetDlgItem(dialog, id)));
}

enum class CloseBy { Button, Escape, CtrlW };

void CloseHelpBy(QWidget* help, CloseBy way) {
    switch (way) {
        case CloseBy::Button:
            if (auto* button = help->findChild<QPushButton*>("close")) {
                ClickWidget(button);
            } else {
                ADD_FAILURE() << "no Close button";
            }
            break;
        case CloseBy::Escape:
            QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
            break;
        case CloseBy::CtrlW:
            QTest::keyClick(help->windowHandle(), Qt::Key_W, Qt::ControlModifier);
            break;
    }
    QApplication::processEvents();
}

TEST_F(HelpWindowTest, CloseButtonEscAndCtrlWCloseItAndGiveTheKeysBack) {
    QWindow* main = QtWindowOf(MainWindow);
    ASSERT_NE(main, nullptr);
    struct Case {
        const char* name;
        CloseBy way;
    };
    const Case cases[] = {
        {"Close button", CloseBy::Button}, {"Esc", CloseBy::Escape}, {"Ctrl+W", CloseBy::CtrlW}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts with the main window active, because F1 is sent to it.
        ASSERT_TRUE(Activate(main));
        QTest::keyClick(main, Qt::Key_F1);
        QWidget* help = OpenHelpWindow();
        ASSERT_NE(help, nullptr);
        // The help must really have taken the focus first. Otherwise the main window would never
        // have lost it, and the check after closing would prove nothing.
        ASSERT_TRUE(Activate(help->windowHandle()));
        CloseHelpBy(help, c.way);
        EXPECT_EQ(OpenHelpWindow(), nullptr);
        EXPECT_TRUE(Active(main));
    }

    // From a dialog: the help closes, the dialog stays and takes the keys again.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("from a dialog, ") + c.name);
        // The script only records what it sees and the checks follow after SendMessage. Since all
        // flags start as false, a script that never ran fails the test.
        bool helpShown = false, helpClosed = false, dialogOpen = false, dialogActive = false;
        ScriptDialog([&](Window* dialog) {
            ClickDialogButton(dialog, 1037);
            QWidget* help = OpenHelpWindow();
            helpShown = help != nullptr;
            if (help == nullptr || !Activate(help->windowHandle())) {
                // Leaving early must still close the dialog, or it would stay open behind the
                // failed case.
                PressKey(dialog, VK_ESCAPE);
                return;
            }
            CloseHelpBy(help, c.way);
            helpClosed = OpenHelpWindow() == nullptr;
            dialogOpen = IsWindowVisible(dialog) == 1;
            dialogActive = Active(QtWindowOf(dialog));
            QTest::keyClick(QtWindowOf(dialog), Qt::Key_Escape);
        });
        SendMessage(MainWindow, WM_COMMAND, 1201, 0);
        EXPECT_TRUE(helpShown);
        EXPECT_TRUE(helpClosed);
        EXPECT_TRUE(dialogOpen);
        EXPECT_TRUE(dialogActive);
    }
}

TEST_F(HelpWindowTest, TheSearchListsAKeywordOfTwoPagesOnceAndLeadsToBoth) {
    WinHelp(MainWindow, HelpFile, HELP_PARTIALKEY, 0);
    QWidget* help = OpenHelpWindow();
    ASSERT_NE(help, nullptr);
    auto* list = help->findChild<QListWidget*>("keywords");
    auto* page = help->findChild<QTextBrowser*>("page");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(page, nullptr);
    const QList<QListWidgetItem*> found = list->findItems("serial port", Qt::MatchExactly);
    // One entry means that the keyword's two topics were merged, as in the contents index.
    ASSERT_EQ(found.size(), 1);
    list->setCurrentItem(found.front());
    // Emitting the signal stands in for the user activating the entry with a key or the mouse.
    emit list->itemActivated(found.front());
    QApplication::processEvents();
    const std::string shown = page->toPlainText().toStdString();
    EXPECT_TRUE(Contains(shown, "serial port: Data transmission: the serial port, Settings file"))
        << shown;
    WinHelp(MainWindow, HelpFile, HELP_QUIT, 0);
}

// The heading's block of the page shown, nullptr when there is none.
QTextBlock HeadingBlock(QTextBrowser* page, const QString& heading) {
    for (QTextBlock b = page->document()->begin(); b.isValid(); b = b.next()) {
        // Asking for a heading level keeps body text or a link with the same words from being
        // taken for the section.
        if (b.blockFormat().headingLevel() > 0 && b.text().trimmed() == heading) {
            return b;
        }
    }
    // A default-built block is invalid, so callers have to ask isValid() before they use it.
    return QTextBlock();
}

bool Visible(QTextBrowser* page, const QTextBlock& block) {
    // cursorRect counts from the top of the viewport, so a block scrolled 40 pixels out above has
    // a top of -40. Only the line at the block's start is measured.
    const QRect at = page->cursorRect(QTextCursor(block));
    return at.top() >= 0 && at.bottom() <= page->viewport()->height();
}

TEST_F(HelpWindowTest, EachDialogsHelpButtonShowsItsOwnSection) {
    enum class From { Menu, TrackButtons };
    struct Case {
        const char* dialog;
        // Decides whether the command goes to the main window or to the button bar's window.
        From from;
        int command;
        const char* heading;
        bool pageTop;  // the dialog has the page to itself
    };
    // The order of the rows matters, as the help is not quit between them and one row's scroll
    // position can carry over to the next. "Invert tracks" runs a second time so that "Grid" also
    // follows a page that was scrolled down.
    const Case cases[] = {
        {"BAHNWAHL_DLG", From::Menu, 1525, "Choosing the track: \"Edit tracks...\"", false},
        {"DLG_NOCKENEDIT", From::TrackButtons, 1237, "One track: \"Edit tracks\"", false},
        {"DLG_NOCKENEDITALLE", From::TrackButtons, 1263, "All tracks: \"Edit tracks\"", false},
        {"DLG_SPURINVERTIEREN", From::Menu, 116, "Invert tracks", false},
        // A page that the previous one left scrolled down opens at its top.
        {"COPYBAHNEN_DLG", From::Menu, 1526, "Copy tracks", true},
        {"NBVERSCHIEBEN_DLG", From::Menu, 104, "Move tracks", true},
        {"DLG_BEREICHWIEDERHOLEN", From::Menu, 113, "Repeat area", true},
        {"DLG_CODEBERECHNEN", From::Menu, 114, "Calculate code", true},
        {"DLG_SPURINVERTIEREN again", From::Menu, 116, "Invert tracks", false},
        {"DLG_RASTER", From::Menu, 108, "Grid", true},
        {"DLG_BEREICH", From::Menu, 1201, "Viewing range", true},
        {"CODEANSTIEG_DLG", From::Menu, 1520, "Code rise direction", true},
        {"DLG_NPSEND", From::Menu, 1604, "Zero point", true},
        {"KMRMONITOR_DLG", From::Menu, 110, "KMr-Monitor option", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        bool headingVisible = false, pageTopVisible = false;
        // No scroll bar here stands at -1, so a script that found no page can't be mistaken for
        // one that found it at the top.
        int scrolled = -1;
        ScriptDialog([&](Window* dialog) {
            ClickDialogButton(dialog, 1037);
            QWidget* help = OpenHelpWindow();
            auto* page = help != nullptr ? help->findChild<QTextBrowser*>("page") : nullptr;
            if (page != nullptr) {
                // Layout and scrolling may still be waiting in the event queue, so they are let
                // through before positions are measured.
                QApplication::processEvents();
                const QTextBlock heading = HeadingBlock(page, QString::fromUtf8(c.heading));
                headingVisible = heading.isValid() && Visible(page, heading);
                pageTopVisible = Visible(page, page->document()->begin());
                scrolled = page->verticalScrollBar()->value();
            }
            // Stands outside the check for the page, so the dialog is closed even when no help
            // appeared.
            ClickDialogButton(dialog, IDCANCEL);
        });
        SendMessage(c.from == From::Menu ? MainWindow : ButtonBarWindow, WM_COMMAND,
                    static_cast<uintptr_t>(c.command), 0);
        EXPECT_TRUE(headingVisible);
        // Checked in both directions: a section that shares its page must have moved the page's
        // top out of view, so for "Invert tracks" a visible top or a scroll position of 0 is a
        // failure.
        EXPECT_EQ(pageTopVisible, c.pageTop);
        EXPECT_EQ(scrolled == 0, c.pageTop) << scrolled;
        HandlePosted();
    }
    WinHelp(MainWindow, HelpFile, HELP_QUIT, 0);
}

}  // namespace
