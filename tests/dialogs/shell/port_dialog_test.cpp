/*
 * Exercises the choice of a serial port and its device by running DataTransmissionCommand against
 * a scripted dialog, and checks separately how a typed device name is judged. The script is
 * registered before the command, which opens the dialog and lets the callback click and type. The
 * lines are fakes whose devices are collected in LinesMade, so a test can tell which devices were
 * opened and in what order. SelectedPort, OpenPort and the settings keys carry over between
 * dialogs, and the expectations follow how they change on OK and on Cancel.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device/port.h"
#include "dialogs/shell/shell_dialogs.h"
#include "files/settings.h"
#include "platform/dialog.h"
#include "platform/test_hooks.h"
#include "tests/ui/settings_ui_fixture.h"
#include "ui/windows.h"

namespace {

using namespace settings_ui_test;

TEST_F(SettingsUiTest, ThePortDialogReopensWhenTheChoiceDiffersFromThePortLastOpened) {
    using Step = std::function<void(Window*)>;
    const Step ok = [](Window* d) { ClickControl(GetDlgItem(d, IDOK)); };
    const Step cancel = [](Window* d) { ClickControl(GetDlgItem(d, IDCANCEL)); };
    // COM2 does not open: the message comes and the dialog stays open for another choice.
    const auto busyThen = [](Step next) {
        // next is captured by value, because the parameter is gone by the time the returned step
        // runs.
        return [next](Window* d) {
            // The answer has to be waiting before OK is clicked, since the message box opens
            // within that click.
            ScriptMessageBoxAnswer(IDOK);
            ClickControl(GetDlgItem(d, 102));
            ClickControl(GetDlgItem(d, IDOK));
            EXPECT_TRUE(IsWindowVisible(d));
            // The log is indexed next, so a wrong size must stop the step here. ASSERT leaves just
            // this lambda, and next is then not called.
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
    // A line is made when the chosen port differs from OpenPort, on Cancel as well as on OK.
    // OpenPort records a port even if opening it failed: after the busy COM2, Cancel finds both
    // equal, so BusyDevice appears once, COM2 stays selected and the identifier is negative.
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
        // Replaces what StartWithGoodPort set up, so it has to follow that call; 0 stands for no
        // port opened so far.
        OpenPort = c.openPort;
        ScriptDialog(c.step);

        DataTransmissionCommand();

        EXPECT_EQ(LinesMade, c.lines);
        EXPECT_EQ(SelectedPort, c.selected);
        EXPECT_EQ(OpenPort, c.selected);
        // Just the sign is compared: 0 in the table means any usable identifier, -1 a failed
        // opening.
        EXPECT_EQ(PortIdentifier < 0, c.identifier < 0);
        EXPECT_EQ(Key(PortKey), PortName(c.selected));
        ResetSettings();
    }
}

// The ids of the radio buttons are compared directly with the port values, so the PortCom
// constants have to equal 101, 102, 105 and 106. The choice is set in memory, yet the key names it
// after Cancel: leaving the dialog stores it either way.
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
    // Exactly one request, so Cancel in this dialog does not add a HELP_QUIT of its own.
    ASSERT_EQ(HelpRequests().size(), 1u);
    EXPECT_EQ(HelpRequests()[0].file, "diza_eng.hlp");
    EXPECT_EQ(HelpRequests()[0].command, HELP_CONTEXT);
    EXPECT_EQ(HelpRequests()[0].data, 39u);
    // Closes the help that the test opened, after the log has been checked, as this call could add
    // to it.
    WinHelp(MainWindow, HelpFile, HELP_QUIT, 0);
}

// What a device typed for a port comes to, by the diagnosis "kmrtool ports" makes.
TEST(PortDeviceCheck, TakesRefusesOrDoubts) {
    struct Case {
        const char* device;
        DeviceVerdict verdict;
        const char* why;  // a part of the reason; empty when taken
    };
    // Network devices need a host and a port from 1 to 65535, so a missing host, a missing port
    // and 70000 are refused. A path that is merely absent is doubtful instead, which leaves the
    // decision to the user.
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
        // Searching for an empty text succeeds at position 0, so this proves nothing for the
        // accepted rows; the next check requires their reason to be empty.
        EXPECT_NE(check.why.find(c.why), std::string::npos) << check.why;
        EXPECT_EQ(check.why.empty(), c.verdict == DeviceVerdict::Taken);
    }
}

// Text beyond 255 characters would be cut off, as the last byte of the buffer is kept for the
// terminator.
std::string DeviceField(Window* dialog, int id) {
    char text[256] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

// Empties the field first, so the typed text replaces the old device instead of being joined to
// it.
void Retype(Window* dialog, int id, std::string_view text) {
    SetDlgItemText(dialog, id, "");
    TypeText(GetDlgItem(dialog, id), text);
}

// Beside each radio button the device of its key, or the default where there is none.
TEST_F(SettingsUiTest, ThePortDialogShowsTheDeviceOfEachPort) {
    std::vector<std::string> shown;
    ScriptDialog([&](Window* d) {
        // The field of a port has the id of its radio button plus 10, so 115 belongs to 105, which
        // is COM3.
        for (const int id : {111, 112, 115, 116}) {
            shown.push_back(DeviceField(d, id));
        }
        ClickControl(GetDlgItem(d, IDCANCEL));
    });
    DataTransmissionCommand();
    EXPECT_EQ(shown, (std::vector<std::string>{GoodDevice, BusyDevice, PortDevice(PortCom3),
                                               PortDevice(PortCom4)}));
    // Pins one default as a literal, since the comparison above takes the expected defaults from
    // PortDevice itself.
    EXPECT_EQ(shown[2], "/dev/ttyS2");
}

// A device typed for a port is written under its key on OK, and the chosen port opens on it;
// Cancel keeps the keys; a refused device keeps the dialog open with its field focused.
TEST_F(SettingsUiTest, ADeviceTypedInThePortDialogIsCheckedAndTaken) {
    StartWithGoodPort();
    // With COM1 recorded as open, the first dialog has no reason to open a line on Cancel, and
    // LinesMade must stay empty.
    OpenPort = PortCom1;
    // Accepts whatever device it is given, so the newly typed ones can be opened; it still logs
    // them for the checks below.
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
        // The spaces around the device are deliberate: the key is expected without them.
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
    // Both typed devices are saved, though just the chosen port is opened. COM1 was already
    // recorded as open, but its device has changed, so it is opened again on "simulator", and the
    // refused first OK has opened nothing.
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
    // With No first, the check for an unset key does not depend on removing the key that the Yes
    // pass writes.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        // Empties the message log, so that entry 0 below belongs to this pass.
        ResetTestHooks();
        bool stayed = false;
        ScriptDialog([&](Window* d) {
            ScriptMessageBoxAnswer(answer);
            Retype(d, 116, "/dev/kmr-no-such-adapter");
            ClickControl(GetDlgItem(d, IDOK));
            stayed = IsWindowVisible(d) == 1;
            // After Yes the dialog has already closed, so Cancel is needed in the No pass alone.
            if (stayed) {
                ClickControl(GetDlgItem(d, IDCANCEL));
            }
        });
        DataTransmissionCommand();
        ASSERT_GE(MessageBoxLog().size(), 1u);
        // MB_DEFBUTTON2 makes No the default button, so simply pressing Enter does not save a
        // device that is missing.
        EXPECT_EQ(MessageBoxLog()[0].flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        EXPECT_NE(MessageBoxLog()[0].text.find("does not exist"), std::string::npos);
        EXPECT_EQ(stayed, answer == IDNO);
        EXPECT_EQ(Key("COM4"), answer == IDYES ? "/dev/kmr-no-such-adapter" : "<none>");
    }
}

}  // namespace
