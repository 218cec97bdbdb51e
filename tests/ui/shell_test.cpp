#include "ui/shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "device/device_busy.h"
#include "device/make_line.h"
#include "device/port.h"
#include "device/simulated_controller.h"
#include "dialogs/shell/shell_dialogs.h"
#include "files/profile.h"
#include "files/program_file.h"
#include "files/settings.h"
#include "model/grid.h"
#include "model/program.h"
#include "model/variant.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/test_hooks.h"
#include "resources/dialog_template.h"
#include "resources/images.h"
#include "resources/strings.h"
#include "tests/support/examples.h"
#include "tests/ui/main_window_size.h"
#include "tests/ui/window_keys.h"
#include "ui/child_windows.h"
#include "ui/command_line.h"
#include "ui/file_commands.h"
#include "ui/layout.h"
#include "ui/main_window.h"
#include "ui/settings_ui.h"
#include "ui/status_panel.h"
#include "ui/windows.h"

namespace {

// The contents page's heading names this build's editor.
const std::string HelpHeading = std::string(Variant.programName) + " Help";

namespace fs = std::filesystem;

bool Contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

std::string Title(Window* window) {
    char buffer[256] = {};
    GetWindowText(window, buffer, sizeof buffer);
    return buffer;
}

void ClickButton(Window* dialog, int id) {
    ClickControl(GetDlgItem(dialog, id));
}

// A settings folder of its own for every test, and the editor started and ended around it.
class ShellTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kmr-shell-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("KMR_CONFIG_DIR", folder.c_str(), 1);
        ResetTestHooks();
        WriteSetting("COM1", SimulatorDevice);
    }

    void TearDown() override {
        if (started) {
            EndEditor();
        }
        ResetTestHooks();
        CurrentFileName.clear();  // the next test starts without a file, as a new run does
        unsetenv("KMR_CONFIG_DIR");
        fs::remove_all(folder);
    }

    void WriteSetting(std::string_view key, std::string_view value) {
        WritePrivateProfileString(SettingsSection, key, value, SettingsFilePath());
    }
    std::optional<std::string> Setting(std::string_view key) {
        const std::string value =
            GetPrivateProfileString(SettingsSection, key, "<missing>", 40, SettingsFilePath());
        return value == "<missing>" ? std::nullopt : std::optional<std::string>(value);
    }

    // The start-up with a port that does not open: its message, then the port dialog, left
    // with Cancel.
    void StartWithFailingPort() {
        WriteSetting("COM1", "/dev/kmr-no-such-port");
        ScriptMessageBoxAnswer(IDOK);
        ScriptDialog([](Window* dialog) { ClickButton(dialog, IDCANCEL); });
        Start();
    }
    void Start() {
        ASSERT_EQ(StartUp(), 1);
        started = true;
        mainHandle = WindowHandle(MainWindow);
    }
    void EndEditor() {
        ::TearDown();
        started = false;
        QuitAfterPosted();  // the quit of the main window's destruction is never fetched
    }

    std::string folder;
    bool started = false;
    uint16_t mainHandle = 0;
};

TEST_F(ShellTest, StartUpShowsTheMainWindowWritesTheColoursAndReportsAFailedPort) {
    StartWithFailingPort();
    EXPECT_EQ(Title(MainWindow), Variant.programName);
    EXPECT_EQ(IsWindowVisible(MainWindow), 1);
    EXPECT_EQ(IsWindowVisible(MonitorWindow), 0);
    EXPECT_EQ(Title(MonitorWindow), "KMR-PC");
    EXPECT_EQ(HelpFile, "diza_eng.hlp");
    ASSERT_GE(MessageBoxLog().size(), 1u);
    EXPECT_TRUE(Contains(MessageBoxLog()[0].text, StringText(885)));
    EXPECT_EQ(MessageBoxLog()[0].caption, StringText(884));
    EXPECT_LT(PortIdentifier, 0);
    EXPECT_EQ(Setting(SetColourKey), "0 192 192");
    EXPECT_EQ(Setting(ClearedColourKey), "0 0 192");
    EXPECT_EQ(Setting(HighlightedColourKey), "255 255 0");
    EXPECT_EQ(Setting(MonitorKey), std::nullopt);  // only at the end of the run

    EndEditor();
    EXPECT_EQ(Setting(MonitorKey), "0");
}

// The test tower greys the device commands, the grid and the port dialog at start-up, so that
// none of them can be chosen; the other variants leave them usable. Commands without an item
// in the menu have no state.
TEST_F(ShellTest, OnlyTheTestTowerGreysItsDeviceCommands) {
    StartWithFailingPort();
    const struct {
        int command;
        bool inMenu;
    } cases[] = {{108, true},  {109, false}, {110, false},  {1401, true},
                 {1601, true}, {1602, true}, {1603, false}, {1604, true}};
    Menu* menu = GetMenu(MainWindow);
    const int greyed = IsTestTower ? static_cast<int>(MF_GRAYED) : 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(GetMenuState(menu, c.command, MF_BYCOMMAND), c.inMenu ? greyed : -1);
    }
    EXPECT_EQ(GetMenuState(menu, 1101, MF_BYCOMMAND), 0);  // Load stays in every variant
    bool opened = false;
    ScriptDialog([&](Window* dialog) {
        opened = true;
        PressKey(dialog, VK_ESCAPE);
    });
    EXPECT_EQ(ChooseMenuItem(MainWindow, 108), IsTestTower ? 0 : 1);
    EXPECT_EQ(opened, !IsTestTower);
}

TEST_F(ShellTest, StartUpOpensADevicePathThroughTheSerialPort) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    WriteSetting("COM1", ptsname(master));
    Start();
    EXPECT_EQ(PortIdentifier, 0);
    EXPECT_TRUE(MessageBoxLog().empty());
    EndEditor();
    EXPECT_LT(PortIdentifier, 0);  // the main window's destruction closed it
    close(master);
}

TEST_F(ShellTest, ChildWindowsAreLaidOutInTheClientArea) {
    StartWithFailingPort();
    SetMainClientSize(1000, 600);
    Rect client;
    GetClientRect(MainWindow, &client);
    ASSERT_EQ(client.right, 1000);
    ASSERT_EQ(client.bottom, 600);

    const auto placeIn = [](Window* parent, Window* window) {
        Point origin{0, 0};
        ClientToScreen(parent, &origin);
        Rect outer;
        GetWindowRect(window, &outer);
        return Rect{outer.left - origin.x, outer.top - origin.y, outer.right - origin.x,
                    outer.bottom - origin.y};
    };
    struct Case {
        const char* name;
        Window* parent;
        Window* window;
        Rect expected;
    };
    const Case cases[] = {
        {"status", MainWindow, StatusWindow, {0, 0, 920, 80}},
        {"dial", MainWindow, DialWindow, {920, 0, 1000, 80}},
        {"bar", MainWindow, ButtonBarWindow, {0, 80, 80, 580}},
        {"diagram", MainWindow, DiagramWindow, {80, 80, 1000, 580}},
        {"info", MainWindow, InfoWindow, {0, 580, 1000, 600}},
    };
    // The bar's 500 pixels hold the all-tracks button and one button per track: rows of 55 for
    // the S variant's 8 tracks, of 29 for the 16 of the others.
    const Case eightTracks[] = {
        {"all tracks", ButtonBarWindow, GetDlgItem(ButtonBarWindow, 1263), {0, 0, 80, 55}},
        {"track 1", ButtonBarWindow, GetDlgItem(ButtonBarWindow, 1237), {0, 55, 80, 110}},
        {"track 8", ButtonBarWindow, GetDlgItem(ButtonBarWindow, 1244), {0, 444, 80, 499}},
    };
    const Case sixteenTracks[] = {
        {"all tracks", ButtonBarWindow, GetDlgItem(ButtonBarWindow, 1263), {0, 0, 80, 29}},
        {"track 1", ButtonBarWindow, GetDlgItem(ButtonBarWindow, 1237), {0, 29, 80, 58}},
        {"track 8", ButtonBarWindow, GetDlgItem(ButtonBarWindow, 1244), {0, 235, 80, 264}},
        {"track 9", ButtonBarWindow, GetDlgItem(ButtonBarWindow, 1245), {0, 264, 80, 293}},
        {"track 16", ButtonBarWindow, GetDlgItem(ButtonBarWindow, 1252), {0, 470, 80, 499}},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    if (IsSVariant) {
        all.insert(all.end(), std::begin(eightTracks), std::end(eightTracks));
    } else {
        all.insert(all.end(), std::begin(sixteenTracks), std::end(sixteenTracks));
    }
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.window, nullptr);
        const Rect r = placeIn(c.parent, c.window);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
    if (IsSVariant) {
        Rect hidden;
        GetClientRect(GetDlgItem(ButtonBarWindow, 1245), &hidden);
        EXPECT_EQ(hidden.right, 0);
        EXPECT_EQ(hidden.bottom, 0);
    }
    char text[16] = {};
    GetWindowText(GetDlgItem(ButtonBarWindow, 1263), text, sizeof text);
    EXPECT_STREQ(text, IsSVariant ? "1..8" : "1..16");

    // The window does not go lower than its track buttons need.
    SetMainClientSize(1000, 80);
    GetClientRect(MainWindow, &client);
    EXPECT_EQ(client.bottom, MinimumClientHeight(Program.TrackCount));
    GetClientRect(GetDlgItem(ButtonBarWindow, 1237), &client);
    EXPECT_GE(client.bottom, MinimumButtonHeight);

    if (const char* path = std::getenv("KMR_UI_SCREENSHOT")) {
        SetMainClientSize(1000, 600);
        const QImage shot = GrabWindow(MainWindow);
        EXPECT_TRUE(shot.save(path, "PNG"));
    }
}

// New asks the test tower for the code disc; Enter takes the disc the dialog offers.
void ScriptCodeDiscOfNew() {
    if constexpr (IsTestTower) {
        ScriptDialog([](Window* dialog) { PressKey(dialog, VK_RETURN); });
    }
}

TEST_F(ShellTest, TitlesAfterNewLoadAndReadBack) {
    StartWithFailingPort();
    ScriptCodeDiscOfNew();
    ASSERT_EQ(SendMessage(MainWindow, WM_COMMAND, 2506, 0), 0);
    EXPECT_EQ(Title(MainWindow), "RIRIDIRU");

    const std::string path = folder + "/" + ProgramFileName("PROG1");
    Program.TrackTable[3] = 0x0005;
    ASSERT_EQ(SaveProgramFile(path), SaveResult::Saved);
    NewProgram();
    ScriptFileDialogAnswer(path);
    SendMessage(MainWindow, WM_COMMAND, 1101, 0);
    EXPECT_EQ(Title(MainWindow),
              std::string(Variant.programName) + "  -  " + ProgramFileName("PROG1"));
    EXPECT_EQ(Program.TrackTable[3], 0x0005);

    // After a read-back the full path is shown, and the layout follows the new track count.
    Program.TrackCount = 16;
    AfterReadBack(MainWindow, ReadOutcome::Read);
    EXPECT_EQ(Title(MainWindow), std::string(Variant.programName) + "  -  " + path);
    Rect button;
    GetClientRect(GetDlgItem(ButtonBarWindow, 1252), &button);
    EXPECT_GT(button.bottom, 0);
    CurrentFileName.clear();
    AfterReadBack(MainWindow, ReadOutcome::Read);
    EXPECT_EQ(Title(MainWindow), std::string(Variant.programName) + "  -  ");
}

enum class Save { NotAsked, Cancelled, Fails, Succeeds };

struct QuestionCase {
    const char* name;
    int answer;  // to "Save actual file ?"; 0: the program is unmodified and nothing is asked
    Save save;
    bool goesOn;  // the command did its work
};

// Scripts the question and what the save then meets; returns the path the save writes to.
std::string ScriptSave(const QuestionCase& c, const std::string& folder) {
    const std::string good = folder + "/" + ProgramFileName("SAVED");
    if (c.answer != 0) {
        ScriptMessageBoxAnswer(c.answer);
    }
    switch (c.save) {
        case Save::NotAsked:
            break;
        case Save::Cancelled:
            ScriptFileDialogAnswer("");
            break;
        case Save::Fails:
            ScriptFileDialogAnswer(folder + "/no-such-folder/" + ProgramFileName("X"));
            ScriptMessageBoxAnswer(IDOK);  // "Error creating file"
            break;
        case Save::Succeeds:
            ScriptFileDialogAnswer(good);
            break;
    }
    return good;
}

const QuestionCase QuestionCases[] = {
    {"unmodified", 0, Save::NotAsked, true},
    {"Cancel", IDCANCEL, Save::NotAsked, false},
    {"No", IDNO, Save::NotAsked, true},
    {"Yes, save cancelled", IDYES, Save::Cancelled, false},
    {"Yes, save failed", IDYES, Save::Fails, false},
    {"Yes, saved", IDYES, Save::Succeeds, true},
};

TEST_F(ShellTest, NewAsksBeforeUnsavedChangesAreLost) {
    StartWithFailingPort();
    for (const QuestionCase& c : QuestionCases) {
        SCOPED_TRACE(c.name);
        NewProgram();
        SetWindowText(MainWindow, "before");
        Program.TrackTable[7] = 0x0081;
        ModifiedFlag = c.answer != 0 ? 1 : 0;
        ResetTestHooks();
        const std::string saved = ScriptSave(c, folder);
        ScriptCodeDiscOfNew();
        SendMessage(MainWindow, WM_COMMAND, 2506, 0);
        // A Save as that failed still names its file in the title.
        EXPECT_EQ(Title(MainWindow) == "RIRIDIRU", c.goesOn);
        EXPECT_EQ(Program.TrackTable[7], c.goesOn ? 0 : 0x0081);
        EXPECT_EQ(ModifiedFlag, c.goesOn ? 0 : 1);
        EXPECT_EQ(fs::exists(saved), c.save == Save::Succeeds);
        if (c.answer != 0) {
            ASSERT_FALSE(MessageBoxLog().empty());
            EXPECT_EQ(MessageBoxLog()[0].text, StringText(800));
            EXPECT_EQ(MessageBoxLog()[0].caption, StringText(801));
        }
        fs::remove(saved);
    }
}

TEST_F(ShellTest, ProgramEndAsksAndEndsOnlyWhenNothingIsLost) {
    StartWithFailingPort();
    for (const QuestionCase& c : QuestionCases) {
        SCOPED_TRACE(c.name);
        ModifiedFlag = c.answer != 0 ? 1 : 0;
        CurrentFileName.clear();
        ResetTestHooks();
        ScriptMessageBoxAnswer(IDOK);  // "Are you sure ?"
        const std::string saved = ScriptSave(c, folder);
        SendMessage(MainWindow, WM_COMMAND, 1107, 0);
        EXPECT_EQ(QuitAfterPosted(), c.goesOn);
        EXPECT_EQ(ModifiedFlag, c.goesOn ? 0 : 1);
        EXPECT_EQ(fs::exists(saved), c.save == Save::Succeeds);
        ASSERT_GE(MessageBoxLog().size(), 1u);
        EXPECT_EQ(MessageBoxLog()[0].text, "Are you sure ?");
        EXPECT_EQ(MessageBoxLog()[0].caption, "Program end");
        EXPECT_EQ(MessageBoxLog()[0].flags, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1);
        if (c.answer != 0) {
            ASSERT_GE(MessageBoxLog().size(), 2u);
            EXPECT_EQ(MessageBoxLog()[1].text, StringText(804));
            EXPECT_EQ(MessageBoxLog()[1].caption, StringText(805));
        }
        fs::remove(saved);
    }

    // Cancel in the first question: nothing else is asked.
    ModifiedFlag = 1;
    ResetTestHooks();
    ScriptMessageBoxAnswer(IDCANCEL);
    SendMessage(MainWindow, WM_COMMAND, 1107, 0);
    EXPECT_FALSE(QuitAfterPosted());
    EXPECT_EQ(MessageBoxLog().size(), 1u);
    EXPECT_EQ(ModifiedFlag, 1);
}

TEST_F(ShellTest, SystemCloseGoesThroughProgramEnd) {
    StartWithFailingPort();
    ResetTestHooks();
    EXPECT_EQ(SendMessage(MainWindow, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    EXPECT_TRUE(MessageBoxLog().empty());  // asked from the posted command
    ScriptMessageBoxAnswer(IDCANCEL);
    EXPECT_FALSE(QuitAfterPosted());
    ASSERT_EQ(MessageBoxLog().size(), 1u);
    EXPECT_EQ(MessageBoxLog()[0].text, "Are you sure ?");
    EXPECT_NE(WindowFromHandle(mainHandle), nullptr);

    SendMessage(MainWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    ScriptMessageBoxAnswer(IDOK);
    EXPECT_TRUE(QuitAfterPosted());
}

TEST_F(ShellTest, PlainCloseDestroysTheMainWindowWithoutQuestions) {
    StartWithFailingPort();
    ResetTestHooks();
    ModifiedFlag = 1;
    MonitorAtStart = 1;
    SendMessage(MainWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(WindowFromHandle(mainHandle), nullptr);
    EXPECT_TRUE(MessageBoxLog().empty());
    EXPECT_TRUE(QuitAfterPosted());
    EndEditor();  // the teardown copes with the windows already gone
    EXPECT_EQ(MainWindow, nullptr);
    EXPECT_EQ(Setting(MonitorKey), "1");
}

TEST_F(ShellTest, MonitorCommandShowsAndHidesThePositionMonitor) {
    StartWithFailingPort();
    // This build's menu has no item for the command, so there is no check mark to see.
    EXPECT_EQ(GetMenuState(GetMenu(MainWindow), 109, MF_BYCOMMAND), -1);
    ASSERT_EQ(MonitorVisible, 0);
    // Without a controller the monitor says so and hides again.
    ScriptMessageBoxAnswer(IDOK);
    SendMessage(MainWindow, WM_COMMAND, 109, 0);
    QuitAfterPosted();
    ASSERT_FALSE(MessageBoxLog().empty());
    // With the line's reason below the text.
    EXPECT_EQ(MessageBoxLog().back().text,
              std::string(StringText(887)) +
                  "\n\nthe port could not be opened: /dev/kmr-no-such-port: No such file or "
                  "directory");
    EXPECT_EQ(MonitorVisible, 0);
    EXPECT_EQ(IsWindowVisible(MonitorWindow), 0);

    // With one (without the line's timing, so that its program read is quick) it stays.
    SetSerialLineFactory([](std::string_view, const LineOptions&) {
        return std::make_unique<SimulatedController>();
    });
    ASSERT_EQ(OpenSelectedPort(), 0);
    SendMessage(MainWindow, WM_COMMAND, 109, 0);
    EXPECT_EQ(MonitorVisible, 1);
    EXPECT_EQ(IsWindowVisible(MonitorWindow), 1);
    SendMessage(MainWindow, WM_COMMAND, 109, 0);
    EXPECT_EQ(MonitorVisible, 0);
    EXPECT_EQ(IsWindowVisible(MonitorWindow), 0);

    // Closing the monitor hides it through the same command.
    SendMessage(MainWindow, WM_COMMAND, 109, 0);
    SendMessage(MonitorWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    QuitAfterPosted();
    EXPECT_EQ(MonitorVisible, 0);
    EXPECT_EQ(IsWindowVisible(MonitorWindow), 0);
}

TEST_F(ShellTest, MonitorSettingShowsTheMonitorAtStartUp) {
    WriteSetting(MonitorKey, "1");
    WriteSetting("COM1", "/dev/kmr-no-such-port");
    ScriptMessageBoxAnswer(IDOK);  // the port
    ScriptDialog([](Window* dialog) { ClickButton(dialog, IDCANCEL); });
    ScriptMessageBoxAnswer(IDOK);  // "No connection to KMr !"
    Start();
    // The port failed, so the monitor's probe finds no controller and hides it again.
    EXPECT_TRUE(MessageBoxLog().back().text.starts_with(std::string(StringText(887)) + "\n\n"));
    EXPECT_EQ(MonitorVisible, 1);
    QuitAfterPosted();
    EXPECT_EQ(MonitorVisible, 0);
    EXPECT_EQ(IsWindowVisible(MonitorWindow), 0);
    EndEditor();
    EXPECT_EQ(Setting(MonitorKey), "1");
}

TEST_F(ShellTest, MonitorOptionDialogChangesOnlyTheNextStart) {
    enum class Action { Check, Uncheck, CancelAfterToggle };
    struct Case {
        const char* name;
        uint8_t before;
        Action action;
        uint8_t after;
    };
    const Case cases[] = {
        {"check, OK", 0, Action::Check, 1},
        {"uncheck, OK", 1, Action::Uncheck, 0},
        {"toggle, Cancel", 0, Action::CancelAfterToggle, 0},
        {"toggle, Cancel from checked", 1, Action::CancelAfterToggle, 1},
    };
    StartWithFailingPort();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorAtStart = c.before;
        unsigned shownChecked = 99;
        std::string caption;
        ScriptDialog([&](Window* dialog) {
            shownChecked = IsDlgButtonChecked(dialog, 1019);
            caption = Title(dialog);
            CheckDlgButton(dialog, 1019, c.action == Action::Check ? BST_CHECKED : BST_UNCHECKED);
            if (c.action == Action::CancelAfterToggle) {
                CheckDlgButton(dialog, 1019, c.before == 1 ? BST_UNCHECKED : BST_CHECKED);
            }
            ClickButton(dialog, c.action == Action::CancelAfterToggle ? IDCANCEL : IDOK);
        });
        SendMessage(MainWindow, WM_COMMAND, 110, 0);
        EXPECT_EQ(caption, "KMr-Monitor");
        EXPECT_EQ(shownChecked, c.before == 1 ? BST_CHECKED : BST_UNCHECKED);
        EXPECT_EQ(MonitorAtStart, c.after);
        EXPECT_EQ(MonitorVisible, 0);
    }
    MonitorAtStart = 0;
    ScriptDialog([](Window* dialog) {
        CheckDlgButton(dialog, 1019, BST_CHECKED);
        ClickButton(dialog, IDOK);
    });
    SendMessage(MainWindow, WM_COMMAND, 110, 0);
    EndEditor();
    EXPECT_EQ(Setting(MonitorKey), "1");
}

TEST_F(ShellTest, AboutBoxShowsVersionAndBuildDate) {
    StartWithFailingPort();
    for (uintptr_t key : {VK_RETURN, VK_ESCAPE}) {
        SCOPED_TRACE(key);
        std::string version, date, caption;
        bool open = true;
        ScriptDialog([&](Window* dialog) {
            char buffer[64] = {};
            GetDlgItemText(dialog, 101, buffer, sizeof buffer);
            version = buffer;
            GetDlgItemText(dialog, 102, buffer, sizeof buffer);
            date = buffer;
            caption = Title(dialog);
            PressKey(dialog, key);
            open = IsWindowVisible(dialog) == 1;
        });
        SendMessage(MainWindow, WM_COMMAND, 107, 0);
        EXPECT_EQ(caption, "Info");
        EXPECT_EQ(version, "Version 1.2");
        EXPECT_EQ(date, BuildDate());
        EXPECT_TRUE(std::regex_match(date, std::regex("[A-Z][a-z]{2} [ 123][0-9] [0-9]{4}")));
        EXPECT_FALSE(open);
    }
}

TEST_F(ShellTest, HelpRequestsOpenTheRightPages) {
    StartWithFailingPort();
    struct Case {
        const char* name;
        unsigned message;
        uintptr_t wParam;
        unsigned command;
        unsigned long data;
        std::string_view shown;
    };
    const Case cases[] = {
        {"F1", WM_KEYDOWN, VK_F1, HELP_INDEX, 0, HelpHeading},
        {"Contents", WM_COMMAND, 105, HELP_INDEX, 0, "Commands by menu"},
        {"Search", WM_COMMAND, 106, HELP_PARTIALKEY, 0, "Keywords"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTestHooks();
        SendMessage(MainWindow, c.message, c.wParam, 0);
        ASSERT_EQ(HelpRequests().size(), 1u);
        EXPECT_EQ(HelpRequests()[0].file, "diza_eng.hlp");
        EXPECT_EQ(HelpRequests()[0].command, c.command);
        EXPECT_EQ(HelpRequests()[0].data, c.data);
        EXPECT_TRUE(Contains(HelpWindowText(), c.shown));
    }
    ResetTestHooks();
    SendMessage(MainWindow, WM_KEYDOWN, VK_F1 + 1, 0);
    EXPECT_TRUE(HelpRequests().empty());

    // The monitor option dialog's Help button opens its page and keeps the dialog open.
    bool openAfterHelp = false;
    ScriptDialog([&](Window* dialog) {
        ClickButton(dialog, 1037);
        openAfterHelp = IsWindowVisible(dialog) == 1;
        ClickButton(dialog, IDCANCEL);
    });
    SendMessage(MainWindow, WM_COMMAND, 110, 0);
    EXPECT_TRUE(openAfterHelp);
    ASSERT_EQ(HelpRequests().size(), 1u);
    EXPECT_EQ(HelpRequests()[0].command, HELP_CONTEXT);
    EXPECT_EQ(HelpRequests()[0].data, 37u);
    EXPECT_TRUE(Contains(HelpWindowText(), "Display KMr-monitor when starting program"));
    WinHelp(MainWindow, HelpFile, HELP_QUIT, 0);
}

TEST_F(ShellTest, ViewAllShowsTheWholeRevolution) {
    StartWithFailingPort();
    for (uint16_t positions : {uint16_t{4096}, uint16_t{360}}) {
        SCOPED_TRACE(positions);
        Program.PositionCount = positions;
        ViewRange = {100, 50};
        SendMessage(MainWindow, WM_COMMAND, 1203, 0);
        EXPECT_EQ(ViewRange.first, 0);
        EXPECT_EQ(ViewRange.count, positions);
    }
}

TEST_F(ShellTest, DialogCommandsOpenTheirTemplatesAndChangeNothing) {
    struct Case {
        int command;
        std::string_view templateName;
        bool deviceBusy;
    };
    // The editing dialogs and the transfers have tests of their own, next to their procedures.
    const Case cases[] = {
        {1603, "DLG_NULLJUSTAGE", true},
        {1604, "DLG_NPSEND", true},
    };
    StartWithFailingPort();
    Program.TrackTable[10] = 0x0003;
    for (const Case& c : cases) {
        for (bool ok : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.command << (ok ? " OK" : " Esc"));
            std::string caption;
            int busy = -1;
            ScriptDialog([&](Window* dialog) {
                caption = Title(dialog);
                busy = DeviceBusy;
                // Some of these dialogs have no OK button (1): Esc ends every one of them.
                if (ok && GetDlgItem(dialog, IDOK) != nullptr) {
                    ClickButton(dialog, IDOK);
                } else {
                    PressKey(dialog, VK_ESCAPE);
                }
            });
            SendMessage(MainWindow, WM_COMMAND, static_cast<uintptr_t>(c.command), 0);
            EXPECT_EQ(caption, FindDialogTemplate(c.templateName)->caption);
            EXPECT_EQ(busy, c.deviceBusy ? 1 : 0);
            EXPECT_EQ(DeviceBusy, 0);
            EXPECT_EQ(Program.TrackTable[10], 0x0003);
        }
    }
    // The zero point adjustment leaves the controller's copy equal to the program.
    DeviceImage.ZeroPoint = 77;
    Program.ZeroPoint = 5;
    ScriptDialog([](Window* dialog) { PressKey(dialog, VK_ESCAPE); });
    SendMessage(MainWindow, WM_COMMAND, 1603, 0);
    EXPECT_EQ(DeviceImage.ZeroPoint, 5);
}

TEST_F(ShellTest, MenuCommandsReachTheirHandlers) {
    StartWithFailingPort();
    // Save as through the menu, with the result of the command.
    const std::string path = folder + "/" + ProgramFileName("MENU");
    ScriptFileDialogAnswer(path);
    EXPECT_EQ(ChooseMenuItem(MainWindow, 1104), 1);
    EXPECT_TRUE(fs::exists(path));
    ScriptFileDialogAnswer("");
    EXPECT_EQ(SendMessage(MainWindow, WM_COMMAND, 1104, 0), 0);
    ModifiedFlag = 1;
    EXPECT_EQ(SendMessage(MainWindow, WM_COMMAND, 1102, 0), 1);  // to the current file
    EXPECT_EQ(ModifiedFlag, 0);

    // Undo exchanges the track table with its snapshot.
    Program.TrackTable[0] = 0;
    TakeUndoSnapshot();
    Program.TrackTable[0] = 0x00FF;
    ChooseMenuItem(MainWindow, 103);
    EXPECT_EQ(Program.TrackTable[0], 0);

    // A colour through the menu, written at once.
    ScriptColourAnswer(1, RGB(255, 0, 0));
    ChooseMenuItem(MainWindow, 111);
    EXPECT_EQ(Setting(SetColourKey), "255 0 0");

    // Program end through the menu; the undone edit is not saved.
    ScriptMessageBoxAnswer(IDOK);
    ScriptMessageBoxAnswer(IDNO);
    ChooseMenuItem(MainWindow, 1107);
    EXPECT_TRUE(QuitAfterPosted());
}

QWidget* OpenHelpWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "help" && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

// A real click on a widget of a top-level window.
void ClickWidget(QWidget* widget) {
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(top, widget->rect().center()));
}

void TypeInto(QWindow* window, std::string_view text) {
    for (char c : text) {
        QTest::keyClick(window, c);
    }
    QApplication::processEvents();
}

QRect OuterGeometry(QWidget* widget) {
    return widget->window()->frameGeometry();
}

TEST_F(ShellTest, F1OpensHelpWhereverTheFocusIs) {
    StartWithFailingPort();
    QWindow* main = QtWindowOf(MainWindow);
    ASSERT_NE(main, nullptr);
    enum class Reach { None, SetFocus, Click };
    struct Case {
        const char* name;
        Window* focus;  // nullptr: the main window itself, no child focused
        Reach reach;
    };
    const Case cases[] = {
        {"main window", nullptr, Reach::None},
        {"track diagram", DiagramWindow, Reach::SetFocus},
        {"track diagram, clicked", DiagramWindow, Reach::Click},
        {"status panel", StatusWindow, Reach::SetFocus},
        {"status panel, clicked", StatusWindow, Reach::Click},
        {"track button", GetDlgItem(ButtonBarWindow, 1237), Reach::SetFocus},
        {"all-tracks button", GetDlgItem(ButtonBarWindow, 1263), Reach::SetFocus},
        {"info window", InfoWindow, Reach::SetFocus},
        {"dial window", DialWindow, Reach::SetFocus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The help window took the activation; the user comes back to the main window.
        WinHelp(MainWindow, HelpFile, HELP_QUIT, 0);
        ASSERT_TRUE(Activate(main));
        switch (c.reach) {
            case Reach::None:
                if (QWidget* focused = QApplication::focusWidget()) {
                    focused->clearFocus();
                }
                break;
            case Reach::SetFocus:
                SetFocus(c.focus);
                break;
            case Reach::Click:
                ClickWidget(ClientWidget(c.focus));
                break;
        }
        QApplication::processEvents();
        if (c.focus != nullptr) {
            ASSERT_EQ(GetFocus(), c.focus);
        }
        ResetTestHooks();
        PressOn(main, Qt::Key_F1);
        ASSERT_EQ(HelpRequests().size(), 1u);
        EXPECT_EQ(HelpRequests()[0].command, HELP_INDEX);
        EXPECT_TRUE(Contains(HelpWindowText(), HelpHeading));
    }
    WinHelp(MainWindow, HelpFile, HELP_QUIT, 0);
}

TEST_F(ShellTest, MenuKeysChooseTheirCommandsAndAreShownBesideTheItems) {
    StartWithFailingPort();
    QWindow* main = QtWindowOf(MainWindow);
    ASSERT_TRUE(Activate(main));
    const std::string path = folder + "/" + ProgramFileName("KEYS");
    struct Case {
        const char* name;
        int command;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::string_view shown;
    };
    const Case cases[] = {
        {"New", 2506, Qt::Key_N, Qt::ControlModifier, "Ctrl+N"},
        {"Load", 1101, Qt::Key_O, Qt::ControlModifier, "Ctrl+O"},
        {"Save", 1102, Qt::Key_S, Qt::ControlModifier, "Ctrl+S"},
        {"Save as", 1104, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+S"},
        {"Undo", 103, Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
        {"Program end", 1107, Qt::Key_Q, Qt::ControlModifier, "Ctrl+Q"},
        {"Contents", 105, Qt::Key_F1, Qt::NoModifier, "F1"},
    };
    SetFocus(DiagramWindow);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuItemKeys(MainWindow, c.command), c.shown);
        ResetTestHooks();
        CurrentFileName = c.command == 1104 ? path : "";
        SetWindowText(MainWindow, "before");
        Program.TrackTable[0] = 0;
        TakeUndoSnapshot();
        Program.TrackTable[0] = 0x00FF;
        ModifiedFlag = 0;  // nothing to ask before New and Load
        ScriptFileDialogAnswer("");
        ScriptMessageBoxAnswer(IDCANCEL);
        if (c.command == 2506) {
            ScriptCodeDiscOfNew();
        }
        PressOn(main, c.key, c.modifiers);
        const std::vector<FileDialogRecord>& dialogs = FileDialogLog();
        const std::vector<MessageBoxRecord>& boxes = MessageBoxLog();
        switch (c.command) {
            case 2506:
                EXPECT_EQ(Title(MainWindow), "RIRIDIRU");
                break;
            case 1101:
            case 1102:
            case 1104:
                // Save as asks for a name even when the program has one.
                ASSERT_EQ(dialogs.size(), 1u);
                EXPECT_EQ(dialogs[0].title, StringText(c.command == 1101 ? 802 : 803));
                break;
            case 103:
                EXPECT_EQ(Program.TrackTable[0], 0);
                break;
            case 1107:
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].text, "Are you sure ?");
                break;
            case 105:
                ASSERT_EQ(HelpRequests().size(), 1u);
                EXPECT_EQ(HelpRequests()[0].command, HELP_INDEX);
                break;
        }
        if (c.command != 1101 && c.command != 1102 && c.command != 1104) {
            EXPECT_TRUE(dialogs.empty());
        }
        if (c.command != 1107) {
            EXPECT_TRUE(boxes.empty());
        }
    }
    EXPECT_FALSE(QuitAfterPosted());
    WinHelp(MainWindow, HelpFile, HELP_QUIT, 0);

    // While a dialog is open the main window's keys do nothing.
    ResetTestHooks();
    ScriptDialog([](Window* dialog) {
        PressOn(QtWindowOf(dialog), Qt::Key_Q, Qt::ControlModifier);
        PressOn(QtWindowOf(dialog), Qt::Key_N, Qt::ControlModifier);
        PressKey(dialog, VK_ESCAPE);
    });
    SetWindowText(MainWindow, "before");
    SendMessage(MainWindow, WM_COMMAND, 107, 0);
    EXPECT_TRUE(MessageBoxLog().empty());
    EXPECT_EQ(Title(MainWindow), "before");
}

TEST_F(ShellTest, HelpFromADialogIsUsableBesideIt) {
    StartWithFailingPort();
    struct Case {
        const char* name;
        int command;
        std::string_view page;
    };
    // The port dialog names the main window as the owner of its help, the others themselves.
    const Case cases[] = {
        {"monitor option", 110, "Display KMr-monitor when starting program"},
        {"data transmission", 1401, "Which device a port is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QRect dialogPlace, helpPlace;
        std::string pageFromButton, contents, afterBack, chosen;
        bool back = false, dialogOpen = false;
        ScriptDialog([&](Window* dialog) {
            ClickButton(dialog, 1037);
            QWidget* help = OpenHelpWindow();
            ASSERT_NE(help, nullptr);
            dialogPlace = OuterGeometry(FrameWidget(dialog));
            helpPlace = OuterGeometry(help);
            pageFromButton = HelpWindowText();
            // Real clicks and keys: Qt drops them on a window that the modal dialog blocks.
            auto* backButton = help->findChild<QPushButton*>("back");
            ClickWidget(help->findChild<QPushButton*>("contents"));
            contents = HelpWindowText();
            back = backButton->isEnabled();
            ClickWidget(backButton);
            afterBack = HelpWindowText();
            ClickWidget(help->findChild<QPushButton*>("search"));
            TypeInto(help->windowHandle(), "gray");
            auto* list = help->findChild<QListWidget*>("keywords");
            EXPECT_TRUE(list->isVisible());
            ASSERT_NE(list->currentItem(), nullptr);
            EXPECT_EQ(list->currentItem()->text().toStdString(), "gray code");
            PressOn(help->windowHandle(), Qt::Key_Return);
            chosen = HelpWindowText();
            dialogOpen = IsWindowVisible(dialog) == 1;
            ClickButton(dialog, IDCANCEL);
        });
        SendMessage(MainWindow, WM_COMMAND, static_cast<uintptr_t>(c.command), 0);
        EXPECT_TRUE(dialogOpen);
        EXPECT_TRUE(Contains(pageFromButton, c.page));
        EXPECT_TRUE(Contains(contents, HelpHeading));
        EXPECT_TRUE(back);
        EXPECT_EQ(afterBack, pageFromButton);
        EXPECT_TRUE(Contains(chosen, "Calculate code"));
        // Next to the dialog, not over it, at the same height.
        EXPECT_FALSE(helpPlace.intersects(dialogPlace)) << helpPlace.x() << "," << helpPlace.y();
        EXPECT_LE(std::min(std::abs(helpPlace.left() - dialogPlace.right()),
                           std::abs(dialogPlace.left() - helpPlace.right())),
                  16);
        EXPECT_EQ(helpPlace.top(), dialogPlace.top());
        // The help window outlives the dialog.
        ASSERT_NE(OpenHelpWindow(), nullptr);
        EXPECT_TRUE(Contains(HelpWindowText(), "Calculate code"));
        WinHelp(MainWindow, HelpFile, HELP_QUIT, 0);
        EXPECT_EQ(OpenHelpWindow(), nullptr);
    }
}

TEST_F(ShellTest, HelpOpenBeforeADialogStaysUsableWhileItIsOpen) {
    StartWithFailingPort();
    SendMessage(MainWindow, WM_COMMAND, 105, 0);
    QWidget* help = OpenHelpWindow();
    ASSERT_NE(help, nullptr);
    std::string shown;
    ScriptDialog([&](Window* dialog) {
        ClickWidget(help->findChild<QPushButton*>("search"));
        TypeInto(help->windowHandle(), "undo");
        PressOn(help->windowHandle(), Qt::Key_Return);
        shown = HelpWindowText();
        PressKey(dialog, VK_ESCAPE);
    });
    SendMessage(MainWindow, WM_COMMAND, 107, 0);
    EXPECT_TRUE(Contains(shown, "Undo")) << shown;
    EXPECT_FALSE(Contains(shown, HelpHeading));
    WinHelp(MainWindow, HelpFile, HELP_QUIT, 0);
}

QImage IconPixels(const QWidget* widget) {
    return widget->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(ShellTest, EveryTopLevelWindowShowsTheProgramIcon) {
    StartWithFailingPort();
    const ImageResource* icon = FindIcon("ICON_1");
    ASSERT_NE(icon, nullptr);
    const QImage expected(reinterpret_cast<const uchar*>(icon->pixels.data()), icon->width,
                          icon->height, icon->width * 4, QImage::Format_ARGB32);
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(IconPixels(FrameWidget(MainWindow)), expected);
    EXPECT_EQ(IconPixels(FrameWidget(MonitorWindow)), expected);

    QImage dialogIcon, boxIcon;
    ScriptDialog([&](Window* dialog) {
        dialogIcon = IconPixels(FrameWidget(dialog));
        // An unscripted message box, looked at and closed once it is open.
        QTimer::singleShot(0, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                boxIcon = IconPixels(box);
                box->close();
            }
        });
        MessageBox(dialog, "text", "caption", MB_OK);
        PressKey(dialog, VK_ESCAPE);
    });
    SendMessage(MainWindow, WM_COMMAND, 107, 0);
    EXPECT_EQ(dialogIcon, expected);
    EXPECT_EQ(boxIcon, expected);

    SendMessage(MainWindow, WM_COMMAND, 105, 0);
    ASSERT_NE(OpenHelpWindow(), nullptr);
    EXPECT_EQ(IconPixels(OpenHelpWindow()), expected);
    WinHelp(MainWindow, HelpFile, HELP_QUIT, 0);
}

std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

const std::string Sample = ExamplePath("DEGREES");

// Bad program files beside a good one: refused with the message Load gives, nothing changed.
struct NamedFileCase {
    const char* name;
    std::string path;
    int text;  // 0: loads
    int caption;
};

std::vector<NamedFileCase> NamedFileCases(const std::string& folder) {
    std::vector<char> bytes = FileBytes(Sample);
    const std::string noPositions = folder + "/" + ProgramFileName("NOPOS");
    std::vector<char> damaged = bytes;
    damaged[280] = damaged[281] = 0;  // PositionCount 0
    WriteBytes(noPositions, damaged);
    const std::string otherVariant = folder + "/" + ProgramFileName("OTHER");
    std::vector<char> other = bytes;
    std::fill(other.begin(), other.begin() + 10, 0);
    const std::string_view otherMagic = IsSVariant ? "HLVNKMR1" : "RARIZEZ";
    std::copy(otherMagic.begin(), otherMagic.end(), other.begin());
    WriteBytes(otherVariant, other);
    const std::string shortFile = folder + "/" + ProgramFileName("SHORT");
    WriteBytes(shortFile, std::vector<char>(bytes.begin(), bytes.begin() + 300));
    return {
        {"sample", Sample, 0, 0},
        {"missing", folder + "/" + ProgramFileName("MISSING"), 807, 802},
        {"position count 0", noPositions, 807, 802},
        {"cut short", shortFile, 807, 802},
        // The test tower does not check the magic.
        {"other variant", otherVariant, IsTestTower ? 0 : 886, IsTestTower ? 0 : 884},
    };
}

TEST_F(ShellTest, ProgramFileNamedAtTheStartLoadsAsLoadDoes) {
    StartWithFailingPort();
    for (const NamedFileCase& c : NamedFileCases(folder)) {
        SCOPED_TRACE(c.name);
        NewProgram();
        SetWindowText(MainWindow, "before");
        Program.TrackTable[5] = 0x0042;
        ModifiedFlag = 0;
        ResetTestHooks();
        if (c.text != 0) {
            ScriptMessageBoxAnswer(IDOK);
        }
        const CommandLine line = ParseCommandLine(std::vector<std::string_view>{c.path});
        ASSERT_EQ(line.action, CommandLineAction::Run);
        EXPECT_EQ(LoadNamedFile(line.file), c.text == 0 ? 1 : 0);
        if (c.text == 0) {
            EXPECT_TRUE(MessageBoxLog().empty());
            EXPECT_EQ(Title(MainWindow), std::string(Variant.programName) + "  -  " +
                                             fs::path(c.path).filename().string());
            EXPECT_EQ(CurrentFileName, c.path);
            EXPECT_EQ(Program.GridSize, 360);
            continue;
        }
        ASSERT_EQ(MessageBoxLog().size(), 1u);
        EXPECT_TRUE(MessageBoxLog()[0].text.starts_with(StringText(c.text)));
        EXPECT_EQ(MessageBoxLog()[0].caption, StringText(c.caption));
        EXPECT_EQ(Title(MainWindow), "before");
        EXPECT_EQ(Program.TrackTable[5], 0x0042);
        EXPECT_EQ(CurrentFileName, "");
    }
}

// A file dragged from the desktop and dropped over a child window, as Qt delivers it: the
// name's bytes percent-encoded in the URL, as a file manager sends them.
void DropFile(QWidget* target, const std::string& path) {
    QMimeData data;
    data.setUrls(
        {QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"))});
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
}

TEST_F(ShellTest, DroppedProgramFileLoadsAfterTheQuestion) {
    StartWithFailingPort();
    struct Case {
        const char* name;
        int answer;  // to "Save actual file ?"; 0: nothing unsaved
        bool loads;
    };
    const Case cases[] = {{"unmodified", 0, true}, {"No", IDNO, true}, {"Cancel", IDCANCEL, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewProgram();
        Program.TrackTable[5] = 0x0042;
        ModifiedFlag = c.answer != 0 ? 1 : 0;
        ResetTestHooks();
        if (c.answer != 0) {
            ScriptMessageBoxAnswer(c.answer);
        }
        DropFile(ClientWidget(DiagramWindow), Sample);
        // The load runs once the drop has ended.
        EXPECT_EQ(CurrentFileName, "");
        QuitAfterPosted();
        EXPECT_EQ(CurrentFileName, c.loads ? Sample : "");
        EXPECT_EQ(Program.TrackTable[5] == 0x0042, !c.loads);
        EXPECT_EQ(MessageBoxLog().size(), c.answer != 0 ? 1u : 0u);
        if (c.answer != 0) {
            EXPECT_EQ(MessageBoxLog()[0].text, StringText(800));
        }
    }

    // A refused file says so as Load does.
    ResetTestHooks();
    ModifiedFlag = 0;
    ScriptMessageBoxAnswer(IDOK);
    DropFile(ClientWidget(StatusWindow), folder + "/" + ProgramFileName("MISSING"));
    QuitAfterPosted();
    ASSERT_EQ(MessageBoxLog().size(), 1u);
    EXPECT_TRUE(MessageBoxLog()[0].text.starts_with(StringText(807)));

    // What is not a local file is not taken.
    QMimeData text;
    text.setText(QString::fromStdString(ProgramFileName("DEGREES")));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ClientWidget(DiagramWindow), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// Runs step on the file dialog once it is open (the real one, not a scripted answer); gives up
// after a few seconds, closing whatever modal window is open then.
void OnFileDialog(std::function<void(QFileDialog*)> step) {
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, step] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && dialog->isVisible()) {
            poll->deleteLater();
            poll->stop();
            step(dialog);
        } else if (++*tries > 300) {
            poll->deleteLater();
            poll->stop();
            ADD_FAILURE() << "no file dialog";
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
        }
    });
    poll->start(10);
}

// The file dialog's filter of the variant, with the lower-case extension beside its own.
const QString VariantFilter = QString::fromUtf8(IsTestTower  ? "DUZERE Prüfturm (*.KMT *.kmt)"
                                                : IsSVariant ? "RARIZEZ KMr-PCS (*.KMZ *.kmz)"
                                                             : "ZOVAVA KMr-PC (*.KMR *.kmr)");

TEST_F(ShellTest, AFileNameThatIsNoTextLoadsFromTheCommandLineADropAndTheFileDialog) {
    StartWithFailingPort();
    QWindow* main = QtWindowOf(MainWindow);
    ASSERT_TRUE(Activate(main));
    const std::string path = folder + "/PROG\xFF." PROGRAM_EXTENSION;
    WriteBytes(path, FileBytes(Sample));
    const std::string shownTitle =
        std::string(Variant.programName) + "  -  PROG\uFFFD." PROGRAM_EXTENSION;
    enum class Way { CommandLine, Drop, FileDialog };
    const struct {
        const char* name;
        Way way;
    } cases[] = {
        {"command line", Way::CommandLine}, {"drop", Way::Drop}, {"file dialog", Way::FileDialog}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewProgram();
        CurrentFileName.clear();
        ModifiedFlag = 0;
        ResetTestHooks();
        QStringList filters;
        switch (c.way) {
            case Way::CommandLine: {
                const CommandLine line = ParseCommandLine(std::vector<std::string_view>{path});
                ASSERT_EQ(line.file, path);
                EXPECT_EQ(LoadNamedFile(line.file), 1);
                break;
            }
            case Way::Drop:
                DropFile(ClientWidget(DiagramWindow), path);
                QuitAfterPosted();
                break;
            case Way::FileDialog:
                // The dialog shows the name as text; choosing it must still open the file.
                OnFileDialog([&filters, &path](QFileDialog* dialog) {
                    filters = dialog->nameFilters();
                    // The name as the dialog lists it, put into its name field.
                    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                    ASSERT_NE(name, nullptr);
                    name->setText(QFile::decodeName(QByteArray::fromStdString(path)));
                    static_cast<QDialog*>(dialog)->accept();  // as the Open button does
                    if (dialog->isVisible()) {
                        ADD_FAILURE() << "the dialog did not take the name";
                        dialog->reject();
                    }
                });
                PressOn(main, Qt::Key_O, Qt::ControlModifier);
                EXPECT_EQ(filters, (QStringList{VariantFilter, "All files (*)"}));
                break;
        }
        EXPECT_TRUE(MessageBoxLog().empty());
        EXPECT_EQ(CurrentFileName, path);
        EXPECT_EQ(Program.GridSize, 360);
        EXPECT_EQ(Title(MainWindow), shownTitle);
    }
}

TEST_F(ShellTest, SaveAsThatFailsOrIsCancelledKeepsTheTitleAndTheFileName) {
    StartWithFailingPort();
    QWindow* main = QtWindowOf(MainWindow);
    ASSERT_TRUE(Activate(main));
    const std::string old = folder + "/" + ProgramFileName("OLD");
    ScriptFileDialogAnswer(old);
    PressOn(main, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(CurrentFileName, old);
    const std::string title = Title(MainWindow);
    ASSERT_EQ(title, std::string(Variant.programName) + "  -  " + ProgramFileName("OLD"));

    // A regular file where the folder should be stops root as well.
    WriteBytes(folder + "/plain", {'x'});
    for (const std::string& answer : {folder + "/plain/" + ProgramFileName("NEW"), std::string()}) {
        SCOPED_TRACE(answer.empty() ? "cancelled" : answer);
        ResetTestHooks();
        ModifiedFlag = 1;
        ScriptFileDialogAnswer(answer);
        ScriptMessageBoxAnswer(IDOK);
        PressOn(main, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(FileDialogLog().size(), 1u);
        EXPECT_EQ(MessageBoxLog().size(), answer.empty() ? 0u : 1u);
        EXPECT_EQ(CurrentFileName, old);
        EXPECT_EQ(Title(MainWindow), title);
        EXPECT_EQ(ModifiedFlag, 1);
    }
    // Save still goes to the old file, without asking.
    ResetTestHooks();
    PressOn(main, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(FileDialogLog().empty());
    EXPECT_EQ(ModifiedFlag, 0);
    EXPECT_FALSE(fs::exists(folder + "/plain/" + ProgramFileName("NEW")));
}

// The ink of the status panel's texts in one of its boxes: labels black, values blue (both
// smoothed over the light grey), and whether any of it lies on the box's edge, where a centred
// text too wide for its box is cut off.
struct BoxInk {
    QRect label, value;
    bool cut = false;
};

BoxInk InkIn(const QImage& panel, const Rect& box) {
    const double sx = panel.width() / 1000.0, sy = panel.height() / 500.0;
    // Inside the box by a pixel, clear of the sunken frames around it.
    const int left = static_cast<int>(box.left * sx) + 1,
              right = static_cast<int>(box.right * sx) - 2;
    const int top = static_cast<int>(box.top * sy) + 1,
              bottom = static_cast<int>(box.bottom * sy) - 2;
    BoxInk ink;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const QColor c = panel.pixelColor(x, y);
            const bool black = c.red() == c.green() && c.green() == c.blue() && c.red() < 150;
            const bool blue = c.blue() - c.red() > 40;
            if (black) {
                ink.label |= QRect(x, y, 1, 1);
            } else if (blue) {
                ink.value |= QRect(x, y, 1, 1);
            }
            ink.cut = ink.cut || ((black || blue) && (x == left || x == right));
        }
    }
    return ink;
}

// Which boxes of the panel, as drawn now, have their texts cut or run into each other.
std::vector<std::string> StatusTextFaults() {
    struct Box {
        const char* name;
        Rect box;
        bool sideBySide;
    };
    const Box boxes[] = {
        {"absolute", {34, 44, 196, 232}, false},    {"grid", {214, 44, 376, 232}, false},
        {"zero point", {394, 44, 566, 232}, false}, {"tracks", {34, 264, 376, 456}, false},
        {"code rise", {394, 264, 566, 456}, false}, {"width", {614, 46, 966, 232}, true},
        {"range", {614, 263, 966, 456}, true},
    };
    const QImage panel = SurfaceImage(StatusWindow);
    std::vector<std::string> faults;
    for (const Box& b : boxes) {
        const BoxInk ink = InkIn(panel, b.box);
        const bool apart = b.sideBySide ? ink.label.right() < ink.value.left()
                                        : ink.label.bottom() < ink.value.top();
        // A label and a value side by side are flush with the box's edges by design.
        const bool cut = ink.cut && !b.sideBySide;
        if (ink.label.isEmpty() || ink.value.isEmpty() || cut || !apart) {
            faults.push_back(b.name);
        }
    }
    return faults;
}

TEST_F(ShellTest, TheMainWindowKeepsAMinimumSizeAtWhichTheStatusTextsStayApart) {
    StartWithFailingPort();
    // The widest values a program shows.
    Program.PositionCount = 4096;
    Program.GridSize = 4096;
    Program.ZeroPoint = 4095;
    Program.CodeRise = '1';
    RebuildGridMap();
    ViewRange = {4095, 4096};
    SendMessage(StatusWindow, MSG_SHOW_POSITION, 0, 4095);

    SetMainClientSize(300, 200);
    Rect client;
    GetClientRect(MainWindow, &client);
    const int minimumWidth = MinimumClientWidth(StatusPanelLines(StatusWindow));
    EXPECT_GT(minimumWidth, 300);
    EXPECT_EQ(client.right, minimumWidth);
    EXPECT_EQ(client.bottom, MinimumClientHeight(Program.TrackCount));
    RedrawWindow(StatusWindow);
    EXPECT_EQ(StatusTextFaults(), std::vector<std::string>());

    // The panel of the 300 pixel wide window that used to be allowed: texts cut and crossed.
    MoveWindow(StatusWindow, 0, 0, 300 - 80, 80, 1);
    RedrawWindow(StatusWindow);
    EXPECT_FALSE(StatusTextFaults().empty());
    SetMainClientSize(1000, 600);
}

// Where a window shows when it is not maximized, and whether it is.
std::string PlaceOf(Window* window) {
    WindowPlacement placement;
    EXPECT_EQ(GetWindowPlacement(window, &placement), 1);
    const Rect& r = placement.normalPosition;
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " +
           std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top) +
           (placement.showCommand == SW_SHOWMAXIMIZED ? " maximized" : "");
}

TEST_F(ShellTest, WindowsOpenWhereTheyWereLastClosed) {
    Start();
    const std::string firstMain = PlaceOf(MainWindow), firstMonitor = PlaceOf(MonitorWindow);
    // Moved and sized as a user would, within the offscreen screen of 800 x 600.
    MoveWindow(MainWindow, 30, 40, 760, 450, 1);
    MoveWindow(MonitorWindow, 50, 300, 600, 200, 1);
    EndEditor();
    EXPECT_EQ(Setting(MainWindowPlaceKey), "30 40 760 450 0");
    EXPECT_EQ(Setting(MonitorPlaceKey), "50 300 600 200 0");
    // The keys that were there stay as they were.
    EXPECT_EQ(Setting(MonitorKey), "0");
    EXPECT_EQ(Setting("COM1"), SimulatorDevice);
    EXPECT_EQ(Setting(SetColourKey), "0 192 192");

    Start();
    EXPECT_EQ(PlaceOf(MainWindow), "30 40 760 450");
    EXPECT_EQ(PlaceOf(MonitorWindow), "50 300 600 200");
    EndEditor();

    struct Case {
        const char* name;
        const char* saved;
        std::string main, monitor;  // where the windows open
        std::string savedAfter;     // the main window's place once closed again
    };
    const std::string firstSaved = firstMain + " 0";
    const Case cases[] = {
        // The monitor has no maximize box: it opens at the place only.
        {"maximized", "30 40 760 450 1", "30 40 760 450 maximized", "30 40 760 450",
         "30 40 760 450 1"},
        {"off every screen", "5000 5000 700 450 0", firstMain, firstMonitor, firstSaved},
        {"too small", "10 10 5 5 0", firstMain, firstMonitor, firstSaved},
        {"larger than the screen", "0 0 90000 90000 0", firstMain, firstMonitor, firstSaved},
        {"no place", "30 40 wide", firstMain, firstMonitor, firstSaved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSetting(MainWindowPlaceKey, c.saved);
        WriteSetting(MonitorPlaceKey, c.saved);
        Start();
        EXPECT_EQ(PlaceOf(MainWindow), c.main);
        EXPECT_EQ(PlaceOf(MonitorWindow), c.monitor);
        EndEditor();
        EXPECT_EQ(Setting(MainWindowPlaceKey), c.savedAfter);
    }
}

// A window manager maximizes a window by giving its frame the whole screen: the place kept for
// the next start is the one it had before, and that it was maximized.
TEST_F(ShellTest, AMaximizedWindowKeepsItsPlaceForTheNextStart) {
    WriteSetting(MainWindowPlaceKey, "30 40 760 450 0");
    Start();
    ASSERT_EQ(PlaceOf(MainWindow), "30 40 760 450");
    QWidget* frame = FrameWidget(MainWindow);
    const QRect screen = frame->screen()->availableGeometry();
    frame->windowHandle()->setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return frame->isMaximized() && frame->frameGeometry() == screen; }, 10000));
    EndEditor();
    EXPECT_EQ(Setting(MainWindowPlaceKey), "30 40 760 450 1");
    Start();
    EXPECT_EQ(PlaceOf(MainWindow), "30 40 760 450 maximized");
}

int Polls = 0;
bool CountPoll() {
    ++Polls;
    return true;
}
// A monitor whose port is gone: it wants no call before the next event.
bool CountPollThenWait() {
    ++Polls;
    return false;
}

// The CPU time, in milliseconds, of a message loop that runs for 300 ms.
double LoopCpuMilliseconds() {
    const std::clock_t before = std::clock();
    QTimer::singleShot(300, [] { PostQuitMessage(7); });
    EXPECT_EQ(RunEditor(), 7);
    return 1000.0 * static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
}

TEST(MessageLoop, SleepsWhileTheMonitorIsHiddenOrWaitsAndPollsWhileItIsShown) {
    SetMonitorIdlePoll(CountPoll);
    MonitorVisible = 0;
    Polls = 0;
    EXPECT_LT(LoopCpuMilliseconds(), 150.0);  // of 300 ms waited
    EXPECT_EQ(Polls, 0);

    MonitorVisible = 1;
    QTimer::singleShot(50, [] { PostQuitMessage(0); });
    EXPECT_EQ(RunEditor(), 0);
    EXPECT_GT(Polls, 0);

    // A shown monitor that waits for a retry is polled again only after an event.
    SetMonitorIdlePoll(CountPollThenWait);
    Polls = 0;
    EXPECT_LT(LoopCpuMilliseconds(), 150.0);
    EXPECT_GT(Polls, 0);
    EXPECT_LT(Polls, 1000);  // a loop that spins polls hundreds of thousands of times
    MonitorVisible = 0;
    SetMonitorIdlePoll(nullptr);
}

}  // namespace
