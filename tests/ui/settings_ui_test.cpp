#include "ui/settings_ui.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "device/port.h"
#include "files/profile.h"
#include "files/settings.h"
#include "model/grid.h"
#include "model/program.h"
#include "platform/dialog.h"
#include "platform/test_hooks.h"
#include "resources/strings.h"
#include "ui/shell.h"
#include "ui/windows.h"

namespace {

namespace fs = std::filesystem;

// The devices the test's COM1 and COM2 mean; any other device fails too.
constexpr char GoodDevice[] = "fake-good";
constexpr char BusyDevice[] = "fake-busy";
constexpr char BusyReason[] = "Device or resource busy";

// Every device the port asked a line for, in order.
std::vector<std::string> LinesMade;
std::map<Window*, int> Paints;
std::vector<int> MainCommands;

class FakeLine : public SerialLine {
  public:
    explicit FakeLine(bool opens) : opens_(opens) {}
    bool Open(std::string* reason) override {
        if (!opens_) {
            *reason = BusyReason;
            return false;
        }
        open_ = true;
        return true;
    }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    bool WriteByte(uint8_t) override { return open_; }
    bool ByteWaiting() override { return false; }
    std::optional<uint8_t> ReadByte() override { return std::nullopt; }
    std::optional<uint8_t> WaitForByte(int) override { return std::nullopt; }
    void DiscardQueues() override {}

  private:
    bool opens_;
    bool open_ = false;
};

std::unique_ptr<SerialLine> MakeFakeLine(std::string_view device, const LineOptions&) {
    LinesMade.emplace_back(device);
    return std::make_unique<FakeLine>(device == GoodDevice);
}

// Stands in for the main window: paints count, and command 1401 runs the port dialog.
intptr_t SETTINGSTESTWNDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_PAINT: {
            PaintStruct paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            ++Paints[window];
            return 0;
        }
        case WM_COMMAND:
            MainCommands.push_back(static_cast<int>(wParam & 0xFFFF));
            if ((wParam & 0xFFFF) == 1401) {
                DataTransmissionCommand();
            }
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

constexpr char TestClass[] = "SETTINGSTESTWIN";

class SettingsUiTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetTestHooks();
        ResetSettings();
        InitialiseProgram();
        RebuildGridMap();
        LinesMade.clear();
        MainCommands.clear();
        char pattern[] = "/tmp/kmr_settingsui_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        setenv("KMR_CONFIG_DIR", folder_.c_str(), 1);
        WriteKey("COM1", GoodDevice);
        WriteKey("COM2", BusyDevice);
        SetSerialLineFactory(MakeFakeLine);

        savedHelpFile_ = HelpFile;
        HelpFile = "diza_eng.hlp";
        saved_ = {MainWindow, DiagramWindow, StatusWindow};
        WindowClass windowClass;
        windowClass.name = TestClass;
        windowClass.proc = SETTINGSTESTWNDPROC;
        RegisterClass(windowClass);  // already there after the first test
        MainWindow =
            CreateWindow(TestClass, "ZADAREZ", WS_OVERLAPPEDWINDOW, 0, 0, 800, 425, nullptr, 0);
        const uint32_t child = WS_CHILD | WS_VISIBLE;
        StatusWindow = CreateWindow(TestClass, "", child, 0, 0, 720, 80, MainWindow, 0);
        DiagramWindow = CreateWindow(TestClass, "", child, 64, 80, 736, 325, MainWindow, 0);
        Paints.clear();
    }

    void TearDown() override {
        ClosePort();
        SetSerialLineFactory(nullptr);
        DeleteTrackBrushes();
        DestroyWindow(MainWindow);
        MainWindow = saved_[0];
        DiagramWindow = saved_[1];
        StatusWindow = saved_[2];
        HelpFile = savedHelpFile_;
        unsetenv("KMR_CONFIG_DIR");
        std::error_code error;
        fs::remove_all(folder_, error);
        ResetTestHooks();
        ResetSettings();
    }

    static void WriteKey(std::string_view key, std::string_view value) {
        ASSERT_EQ(WritePrivateProfileString(SettingsSection, key, value, SettingsFilePath()), 1);
    }
    static std::string Key(std::string_view key) {
        return GetPrivateProfileString(SettingsSection, key, "<none>", 255, SettingsFilePath());
    }
    static std::string FileText() {
        std::ifstream file(SettingsFilePath(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The start-up state with COM1 open and no port recorded, as the dialog first finds it.
    static void StartWithGoodPort() {
        WriteKey(PortKey, "COM1");
        ReadSettings();
        OpenStartupPort();
        ASSERT_EQ(PortIdentifier, 0);
        LinesMade.clear();
        ResetTestHooks();
    }

    fs::path folder_;
    std::string savedHelpFile_;
    std::vector<Window*> saved_;
};

void ExpectPortMessage(const MessageBoxRecord& box, const std::string& device) {
    EXPECT_EQ(box.text.rfind(std::string(StringText(885)), 0), 0u) << box.text;
    EXPECT_NE(box.text.find(device), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(BusyReason), std::string::npos) << box.text;
    EXPECT_EQ(box.caption, "TIP");
    EXPECT_EQ(box.flags, MB_OK | MB_ICONINFORMATION);
}

TEST_F(SettingsUiTest, StartUpMakesTheBrushesOpensThePortAndRebuildsTheGrid) {
    WriteKey(SetColourKey, "255 0 0");
    Program.GridSize = 100;

    ReadSettings();
    OpenStartupPort();

    ASSERT_NE(SetBrush, nullptr);
    ASSERT_NE(ClearedBrush, nullptr);
    EXPECT_EQ(BrushColour(SetBrush), RGB(255, 0, 0));
    EXPECT_EQ(BrushColour(ClearedBrush), RGB(0, 0, 192));
    EXPECT_EQ(Key(ClearedColourKey), "0 0 192");
    EXPECT_EQ(Key(HighlightedColourKey), "255 255 0");
    EXPECT_EQ(LinesMade, std::vector<std::string>{GoodDevice});
    EXPECT_EQ(PortIdentifier, 0);
    EXPECT_EQ(OpenPort, 0);
    EXPECT_EQ(GridMap[Program.PositionCount - 1], 100);
    EXPECT_TRUE(MessageBoxLog().empty());
    EXPECT_TRUE(BeepLog().empty());
    EXPECT_TRUE(MainCommands.empty());
}

TEST_F(SettingsUiTest, StartUpWithAPortThatDoesNotOpenTellsWhyAndOffersTheDialog) {
    WriteKey(PortKey, "COM2");
    ScriptMessageBoxAnswer(IDOK);
    bool dialogOpened = false;
    ScriptDialog([&](Window* dialog) {
        dialogOpened = true;
        EXPECT_EQ(IsDlgButtonChecked(dialog, 102), BST_CHECKED);
        ClickControl(GetDlgItem(dialog, 101));
        ClickControl(GetDlgItem(dialog, IDOK));
    });

    ReadSettings();
    OpenStartupPort();

    EXPECT_TRUE(dialogOpened);
    EXPECT_EQ(MainCommands, std::vector<int>{1401});
    EXPECT_EQ(BeepLog(), std::vector<unsigned>{MB_ICONASTERISK});
    ASSERT_EQ(MessageBoxLog().size(), 1u);
    ExpectPortMessage(MessageBoxLog()[0], BusyDevice);
    EXPECT_EQ(LinesMade, (std::vector<std::string>{BusyDevice, GoodDevice}));
    EXPECT_EQ(PortIdentifier, 0);
    EXPECT_EQ(SelectedPort, PortCom1);
    EXPECT_EQ(OpenPort, PortCom1);
    EXPECT_EQ(Key(PortKey), "COM1");
}

TEST_F(SettingsUiTest, ThePortDialogReopensWhenTheChoiceDiffersFromThePortLastOpened) {
    using Step = std::function<void(Window*)>;
    const Step ok = [](Window* d) { ClickControl(GetDlgItem(d, IDOK)); };
    const Step cancel = [](Window* d) { ClickControl(GetDlgItem(d, IDCANCEL)); };
    // COM2 does not open: the message comes and the dialog stays open for another choice.
    const auto busyThen = [](Step next) {
        return [next](Window* d) {
            ScriptMessageBoxAnswer(IDOK);
            ClickControl(GetDlgItem(d, 102));
            ClickControl(GetDlgItem(d, IDOK));
            EXPECT_TRUE(IsWindowVisible(d));
            ASSERT_EQ(MessageBoxLog().size(), 1u);
            ExpectPortMessage(MessageBoxLog()[0], BusyDevice);
            EXPECT_EQ(BeepLog(), std::vector<unsigned>{MB_ICONASTERISK});
            next(d);
        };
    };
    struct Case {
        const char* name;
        uint16_t openPort;  // recorded before the dialog
        Step step;
        std::vector<std::string> lines;
        uint16_t selected;
        int identifier;
    };
    const Case cases[] = {
        {"first OK re-opens the same port", 0, ok, {GoodDevice}, PortCom1, 0},
        {"first Cancel re-opens too", 0, cancel, {GoodDevice}, PortCom1, 0},
        {"OK with the port open keeps it", PortCom1, ok, {}, PortCom1, 0},
        {"Cancel with the port open keeps it", PortCom1, cancel, {}, PortCom1, 0},
        {"a busy port, then Cancel", PortCom1, busyThen(cancel), {BusyDevice}, PortCom2, -1},
        {"a busy port, then COM1",
         PortCom1,
         busyThen([](Window* d) {
             ClickControl(GetDlgItem(d, 101));
             ClickControl(GetDlgItem(d, IDOK));
         }),
         {BusyDevice, GoodDevice},
         PortCom1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWithGoodPort();
        OpenPort = c.openPort;
        ScriptDialog(c.step);

        DataTransmissionCommand();

        EXPECT_EQ(LinesMade, c.lines);
        EXPECT_EQ(SelectedPort, c.selected);
        EXPECT_EQ(OpenPort, c.selected);
        EXPECT_EQ(PortIdentifier < 0, c.identifier < 0);
        EXPECT_EQ(Key(PortKey), PortName(c.selected));
        ResetSettings();
    }
}

TEST_F(SettingsUiTest, ThePortDialogOpensOnTheChosenPort) {
    for (const uint16_t port : {PortCom1, PortCom2, PortCom3, PortCom4}) {
        SCOPED_TRACE(port);
        SelectedPort = port;
        ScriptDialog([port](Window* d) {
            for (const int id : {101, 102, 105, 106}) {
                EXPECT_EQ(IsDlgButtonChecked(d, id), id == port ? BST_CHECKED : BST_UNCHECKED)
                    << id;
            }
            ClickControl(GetDlgItem(d, IDCANCEL));
        });
        DataTransmissionCommand();
        EXPECT_EQ(SelectedPort, port);
        EXPECT_EQ(Key(PortKey), PortName(port));
    }
}

TEST_F(SettingsUiTest, ThePortDialogsHelpOpensItsTopicAndKeepsTheDialog) {
    ScriptDialog([](Window* d) {
        ClickControl(GetDlgItem(d, 1037));
        EXPECT_TRUE(IsWindowVisible(d));
        ClickControl(GetDlgItem(d, IDCANCEL));
    });
    DataTransmissionCommand();
    ASSERT_EQ(HelpRequests().size(), 1u);
    EXPECT_EQ(HelpRequests()[0].file, "diza_eng.hlp");
    EXPECT_EQ(HelpRequests()[0].command, HELP_CONTEXT);
    EXPECT_EQ(HelpRequests()[0].data, 39u);
    WinHelp(MainWindow, HelpFile, HELP_QUIT, 0);
}

// What a device typed for a port comes to, by the diagnosis "kmrtool ports" makes.
TEST(PortDeviceCheck, TakesRefusesOrDoubts) {
    struct Case {
        const char* device;
        DeviceVerdict verdict;
        const char* why;  // a part of the reason; empty when taken
    };
    const Case cases[] = {
        {"simulator", DeviceVerdict::Taken, ""},
        {"tcp://127.0.0.1:4001", DeviceVerdict::Taken, ""},
        {"rfc2217://plant-server.local:7000", DeviceVerdict::Taken, ""},
        {"rfc2217://[::1]:4001", DeviceVerdict::Taken, ""},
        {"/dev/null", DeviceVerdict::Taken, ""},
        {"", DeviceVerdict::Refused, "Name a device"},
        {"tcp://127.0.0.1", DeviceVerdict::Refused, "tcp://HOST:PORT or rfc2217://HOST:PORT"},
        {"rfc2217://:4001", DeviceVerdict::Refused, "with a port from 1 to 65535"},
        {"tcp://host:70000", DeviceVerdict::Refused, "with a port from 1 to 65535"},
        {"/dev/tty\tS0", DeviceVerdict::Refused, "control characters"},
        {"/dev/kmr-no-such-adapter", DeviceVerdict::Doubtful, "does not exist"},
        {"kmr-no-such-adapter", DeviceVerdict::Doubtful, "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        const DeviceCheck check = CheckPortDevice(c.device);
        EXPECT_EQ(check.verdict, c.verdict);
        EXPECT_NE(check.why.find(c.why), std::string::npos) << check.why;
        EXPECT_EQ(check.why.empty(), c.verdict == DeviceVerdict::Taken);
    }
}

std::string DeviceField(Window* dialog, int id) {
    char text[256] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

void Retype(Window* dialog, int id, std::string_view text) {
    SetDlgItemText(dialog, id, "");
    TypeText(GetDlgItem(dialog, id), text);
}

// Beside each radio button the device of its key, or the default where there is none.
TEST_F(SettingsUiTest, ThePortDialogShowsTheDeviceOfEachPort) {
    std::vector<std::string> shown;
    ScriptDialog([&](Window* d) {
        for (const int id : {111, 112, 115, 116}) {
            shown.push_back(DeviceField(d, id));
        }
        ClickControl(GetDlgItem(d, IDCANCEL));
    });
    DataTransmissionCommand();
    EXPECT_EQ(shown, (std::vector<std::string>{GoodDevice, BusyDevice, PortDevice(PortCom3),
                                               PortDevice(PortCom4)}));
    EXPECT_EQ(shown[2], "/dev/ttyS2");
}

// A device typed for a port is written under its key on OK, and the chosen port opens on it;
// Cancel keeps the keys; a refused device keeps the dialog open with its field focused.
TEST_F(SettingsUiTest, ADeviceTypedInThePortDialogIsCheckedAndTaken) {
    StartWithGoodPort();
    OpenPort = PortCom1;
    SetSerialLineFactory([](std::string_view device, const LineOptions&) {
        LinesMade.emplace_back(device);
        return std::make_unique<FakeLine>(true);
    });
    const std::string before = FileText();
    ScriptDialog([](Window* d) {
        Retype(d, 111, "simulator");
        ClickControl(GetDlgItem(d, IDCANCEL));
    });
    DataTransmissionCommand();
    EXPECT_EQ(FileText(), before);
    EXPECT_TRUE(LinesMade.empty());

    bool stayed = false, focused = false;
    ScriptDialog([&](Window* d) {
        ScriptMessageBoxAnswer(IDOK);
        Retype(d, 115, "tcp://127.0.0.1");
        ClickControl(GetDlgItem(d, IDOK));
        stayed = IsWindowVisible(d) == 1;
        focused = GetFocus() == GetDlgItem(d, 115);
        Retype(d, 115, "  tcp://127.0.0.1:4001 ");
        Retype(d, 111, "simulator");
        ClickControl(GetDlgItem(d, IDOK));
    });
    DataTransmissionCommand();
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(focused);
    ASSERT_GE(MessageBoxLog().size(), 1u);
    EXPECT_EQ(MessageBoxLog()[0].text,
              "COM3: Write tcp://HOST:PORT or rfc2217://HOST:PORT, with a port from 1 to 65535.");
    EXPECT_EQ(Key("COM3"), "tcp://127.0.0.1:4001");
    EXPECT_EQ(Key("COM1"), "simulator");
    EXPECT_EQ(Key("COM2"), BusyDevice);
    // COM1 stays chosen, on its new device.
    EXPECT_EQ(LinesMade, std::vector<std::string>{"simulator"});
    EXPECT_EQ(Key(PortKey), "COM1");
}

// A device that is not there now may be meant for an adapter plugged in later: the user is
// asked, and No keeps the dialog and the key as they were.
TEST_F(SettingsUiTest, AMissingDeviceIsKeptOnlyWhenTheUserSaysSo) {
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        ResetTestHooks();
        bool stayed = false;
        ScriptDialog([&](Window* d) {
            ScriptMessageBoxAnswer(answer);
            Retype(d, 116, "/dev/kmr-no-such-adapter");
            ClickControl(GetDlgItem(d, IDOK));
            stayed = IsWindowVisible(d) == 1;
            if (stayed) {
                ClickControl(GetDlgItem(d, IDCANCEL));
            }
        });
        DataTransmissionCommand();
        ASSERT_GE(MessageBoxLog().size(), 1u);
        EXPECT_EQ(MessageBoxLog()[0].flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        EXPECT_NE(MessageBoxLog()[0].text.find("does not exist"), std::string::npos);
        EXPECT_EQ(stayed, answer == IDNO);
        EXPECT_EQ(Key("COM4"), answer == IDYES ? "/dev/kmr-no-such-adapter" : "<none>");
    }
}

TEST_F(SettingsUiTest, AChosenTrackColourMakesABrushAndIsStoredCancelChangesNothing) {
    struct Case {
        const char* name;
        int command;
        int ok;
        ColorRef colour;
        ColorRef setColour, clearedColour;
        const char* setText;
        const char* clearedText;
    };
    const Case cases[] = {
        {"set tracks red", 111, 1, RGB(255, 0, 0), RGB(255, 0, 0), RGB(0, 0, 192), "255 0 0",
         "0 0 192"},
        {"cleared tracks", 112, 1, RGB(10, 20, 30), RGB(0, 192, 192), RGB(10, 20, 30), "0 192 192",
         "10 20 30"},
        {"cancelled", 111, 0, RGB(255, 0, 0), RGB(0, 192, 192), RGB(0, 0, 192), "0 192 192",
         "0 0 192"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSettings();
        WriteKey(SetColourKey, ColourText(DefaultSetColour));
        WriteKey(ClearedColourKey, ColourText(DefaultClearedColour));
        ReadSettings();
        ResetTestHooks();
        Paints.clear();
        const std::string before = FileText();
        ScriptColourAnswer(c.ok, c.colour);

        ChooseTrackColour(c.command);

        ASSERT_EQ(ColourDialogLog().size(), 1u);
        const ChooseColour& request = ColourDialogLog()[0];
        EXPECT_EQ(request.owner, MainWindow);
        EXPECT_EQ(request.initial, RGB(0, 0, 0));
        for (const ColorRef custom : request.customColours) {
            EXPECT_EQ(custom, RGB(255, 255, 255));
        }
        EXPECT_EQ(BrushColour(SetBrush), c.setColour);
        EXPECT_EQ(BrushColour(ClearedBrush), c.clearedColour);
        EXPECT_EQ(Key(SetColourKey), c.setText);
        EXPECT_EQ(Key(ClearedColourKey), c.clearedText);
        if (c.ok == 0) {
            EXPECT_EQ(FileText(), before);
        }
        EXPECT_GE(Paints[DiagramWindow], 1);
        EXPECT_GE(Paints[StatusWindow], 1);
    }
}

}  // namespace
