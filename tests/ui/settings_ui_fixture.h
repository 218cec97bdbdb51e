/*
 * Lets the settings and port code run without a serial device or the user's own settings file.
 * SetUp points the configuration at a temporary folder, maps COM1 and COM2 to two device names
 * there, and installs MakeFakeLine, which makes a line that opens only for the good name. A small
 * window class takes the place of the main, status and diagram windows. What the code does is left
 * in the shared logs LinesMade, MainCommands and Paints, which SetUp empties before each test.
 * TearDown puts the replaced globals back.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "device/port.h"
#include "dialogs/shell/shell_dialogs.h"
#include "files/profile.h"
#include "files/settings.h"
#include "model/grid.h"
#include "model/program.h"
#include "platform/dialog.h"
#include "platform/test_hooks.h"
#include "resources/strings.h"
#include "ui/settings_ui.h"
#include "ui/shell.h"
#include "ui/windows.h"

// The settings' user-interface side and the port dialog over a stand-in main window and fake
// lines, shared by their tests (in one binary: the window class is registered once).
namespace settings_ui_test {

// The devices the test's COM1 and COM2 mean; any other device fails too.
inline constexpr char GoodDevice[] = "fake-good";
inline constexpr char BusyDevice[] = "fake-busy";
// FakeLine gives this as the reason for a failed Open, and ExpectPortMessage looks for it in the
// text shown to the user.
inline constexpr char BusyReason[] = "Device or resource busy";

// Every device the port asked a line for, in order.
inline std::vector<std::string> LinesMade;
// Counts finished paints by window; reading a window that was never painted gives 0.
inline std::map<Window*, int> Paints;
inline std::vector<int> MainCommands;

// A line whose Open result is fixed when it is made. It never has a byte to deliver, and writing
// succeeds only while it is open.
class FakeLine : public SerialLine {
  public:
    explicit FakeLine(bool opens) : opens_(opens) {}
    bool Open(std::string* reason) override {
        // A failed Open writes through the pointer unconditionally, so the caller must pass a
        // string.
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
    // Returns at once instead of waiting out the given time, so tests are not slowed by timeouts.
    std::optional<uint8_t> WaitForByte(int) override { return std::nullopt; }
    void DiscardQueues() override {}

  private:
    bool opens_;
    bool open_ = false;
};

inline std::unique_ptr<SerialLine> MakeFakeLine(std::string_view device, const LineOptions&) {
    // Logged before anything is opened, so attempts that fail later are in the list too.
    LinesMade.emplace_back(device);
    return std::make_unique<FakeLine>(device == GoodDevice);
}

// Stands in for the main window: paints count, and command 1401 runs the port dialog.
inline intptr_t SETTINGSTESTWNDPROC(Window* window, unsigned message, uintptr_t wParam,
                                    intptr_t lParam) {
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
            // The low word of wParam holds the command number. The command is logged before the
            // dialog runs, so it is on record even while the dialog is open.
            if ((wParam & 0xFFFF) == 1401) {
                DataTransmissionCommand();
            }
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

inline constexpr char TestClass[] = "SETTINGSTESTWIN";

class SettingsUiTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetTestHooks();
        ResetSettings();
        InitialiseProgram();
        RebuildGridMap();
        LinesMade.clear();
        MainCommands.clear();
        // mkdtemp writes the folder's name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kmr_settingsui_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // Has to come before the first WriteKey, which asks for the settings path.
        setenv("KMR_CONFIG_DIR", folder_.c_str(), 1);
        WriteKey("COM1", GoodDevice);
        WriteKey("COM2", BusyDevice);
        SetSerialLineFactory(MakeFakeLine);

        savedHelpFile_ = HelpFile;
        HelpFile = "diza_eng.hlp";
        // TearDown restores these by index, so the order main, diagram, status must match there.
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
        // Cleared last, so that paints caused by creating the windows do not count for the test.
        Paints.clear();
    }

    void TearDown() override {
        // The port is closed while the fake factory is still installed, and before the windows and
        // the folder go.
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
        // The error_code form does not throw, so a folder that cannot be removed does not stop the
        // rest of the clean-up.
        std::filesystem::remove_all(folder_, error);
        ResetTestHooks();
        ResetSettings();
    }

    static void WriteKey(std::string_view key, std::string_view value) {
        // ASSERT_EQ returns from this helper only; the calling test is marked as failed but runs
        // on.
        ASSERT_EQ(WritePrivateProfileString(SettingsSection, key, value, SettingsFilePath()), 1);
    }
    static std::string Key(std::string_view key) {
        return GetPrivateProfileString(SettingsSection, key, "<none>", 255, SettingsFilePath());
    }
    static std::string FileText() {
        // Binary mode keeps line ends as they are, so two readings can be compared byte for byte.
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
        // Forgets the start-up's own line, so the test sees only those asked for afterwards.
        LinesMade.clear();
        ResetTestHooks();
    }

    std::filesystem::path folder_;
    std::string savedHelpFile_;
    std::vector<Window*> saved_;
};

inline void ExpectPortMessage(const MessageBoxRecord& box, const std::string& device) {
    // rfind with position 0 matches only at the start, so this checks that the message begins with
    // string 885.
    EXPECT_EQ(box.text.rfind(std::string(StringText(885)), 0), 0u) << box.text;
    EXPECT_NE(box.text.find(device), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(BusyReason), std::string::npos) << box.text;
    EXPECT_EQ(box.caption, "TIP");
    EXPECT_EQ(box.flags, MB_OK | MB_ICONINFORMATION);
}

}  // namespace settings_ui_test
