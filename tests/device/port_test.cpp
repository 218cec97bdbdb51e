/*
 * Tests the opening, closing, losing and reopening of the one port the program holds, with fake
 * lines in place of real devices. OpenPortCode sets SelectedPort and calls OpenSelectedPort, which
 * finds the device in the settings, asks the factory for a line and opens it; the outcome shows in
 * PortLine, PortIdentifier and LastPortFailure. The fakes write each step to a log, so the order
 * of steps is tested as well as the result. The port, the factory and the settings folder are
 * shared by the whole process, so each test sets them up and puts them back. The permission test
 * also needs a real pseudo-terminal, for its owner, group and mode.
 */
#include "device/port.h"
#include "device/make_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "device/comm.h"
#include "files/profile.h"
#include "files/settings.h"
#include "tests/support/environment.h"

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// How a fake line for one device behaves when opened.
struct Outcome {
    // The defaults describe a device that opens, which is what the factory uses for a device
    // without an entry in outcomes.
    bool opens = true;
    LineOpenError error = LineOpenError::None;
    std::string reason;
};

// Every line the factory made writes what happens to it into one log, in order, so that the
// tests see which line was closed and destroyed before the next one was made. A device named
// in losses has gone away while its line was open, for the reason given.
using Losses = std::map<std::string, std::string>;
class FakeLine : public SerialLine {
  public:
    // The outcome is copied, so a later change to outcomes affects the next line made, not this
    // one. The log and the losses are borrowed from the fixture and must outlive the line.
    FakeLine(std::string device, Outcome outcome, std::vector<std::string>* log,
             const Losses* losses)
        : device(std::move(device)), outcome(std::move(outcome)), log(log), losses(losses) {}
    ~FakeLine() override { log->push_back("destroy " + device); }

    bool Open(std::string* reason) override {
        // Logged before the outcome is looked at, so a refused opening leaves its mark too.
        log->push_back("open " + device);
        if (!outcome.opens) {
            *reason = outcome.reason;
            return false;
        }
        open = true;
        return true;
    }
    LineOpenError OpenError() const override { return outcome.error; }
    void Close() override {
        log->push_back("close " + device);
        open = false;
    }
    bool IsOpen() const override { return open; }
    bool WriteByte(uint8_t) override { return open; }
    bool ByteWaiting() override { return false; }
    std::optional<uint8_t> ReadByte() override { return std::nullopt; }
    // Nothing is ever received, and the wait returns at once whatever time it is given, so a
    // silent line does not slow the tests.
    std::optional<uint8_t> WaitForByte(int) override { return std::nullopt; }
    void DiscardQueues() override {}
    // Looks into the shared map at each call, so a test can make an open line go away by adding an
    // entry. A line that is not open reports no loss.
    std::optional<std::string> LostReason() const override {
        const auto found = losses->find(device);
        return open && found != losses->end() ? std::optional(found->second) : std::nullopt;
    }

  private:
    std::string device;
    Outcome outcome;
    std::vector<std::string>* log;
    const Losses* losses;
    bool open = false;
};

// Each test has its own settings folder with COM1 and COM2 set to device paths; the factory
// makes fake lines, refuses the simulated controller as the real one does, and opens every
// device that has no outcome of its own.
class PortTest : public testing::Test {
  protected:
    void SetUp() override {
        savedConfigDir = Variable("KMR_CONFIG_DIR");
        std::random_device random;
        // create_directory returns false when the folder is already there, so another number is
        // tried and no two tests share a folder.
        do {
            folder = fs::temp_directory_path() / ("port_test_" + std::to_string(random()));
        } while (!fs::create_directory(folder));
        // Has to come before SettingsFilePath and the SetDevice calls, so that the test's own
        // settings file is written and not the user's.
        SetVariable("KMR_CONFIG_DIR", folder.string());
        settingsPath = SettingsFilePath();
        SetDevice("COM1", "/dev/kmr-test-first");
        SetDevice("COM2", "/dev/kmr-test-second");
        ResetSettings();
        // The factory captures the fixture, so it must be taken out again before the fixture ends;
        // TearDown does that.
        SetSerialLineFactory(
            [this](std::string_view device, const LineOptions&) -> std::unique_ptr<SerialLine> {
                // Written before the simulator is refused, so the log shows that the factory was
                // asked even when no line came of it.
                log.push_back("make " + std::string(device));
                if (device == SimulatorDevice) {
                    return nullptr;
                }
                const auto found = outcomes.find(std::string(device));
                const Outcome outcome = found == outcomes.end() ? Outcome{} : found->second;
                return std::make_unique<FakeLine>(std::string(device), outcome, &log, &losses);
            });
    }
    void TearDown() override {
        // Comes first because closing destroys the line, whose destructor still writes to the
        // fixture's log.
        ClosePort();
        SetSerialLineFactory(nullptr);
        SetVariable("KMR_CONFIG_DIR", savedConfigDir);
        // With an error code, remove_all reports a failed removal here instead of throwing out of
        // the clean-up.
        std::error_code error;
        fs::remove_all(folder, error);
    }

    void SetDevice(std::string_view key, std::string_view device) const {
        // A failed ASSERT leaves this helper but not the test that called it; the test goes on and
        // is marked as failed.
        ASSERT_EQ(WritePrivateProfileString(SettingsSection, key, device, settingsPath), 1);
    }
    // Clears the log just before opening, so it holds what this one opening does, including the
    // closing of a line left open before. The tests expect 0 for success and a negative number for
    // failure.
    int OpenPortCode(uint16_t code) {
        SelectedPort = code;
        log.clear();
        return OpenSelectedPort();
    }

    std::optional<std::string> savedConfigDir;
    fs::path folder;
    std::string settingsPath;
    std::map<std::string, Outcome> outcomes;
    Losses losses;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(PortTest, OpeningUsesTheDeviceOfTheSelectedPort) {
    struct Case {
        uint16_t port;
        std::string device;
    };
#ifdef _WIN32
    // SetUp writes no key for COM3, so its device is the platform's default.
    const std::string thirdDefault = "COM3";
#else
    const std::string thirdDefault = "/dev/ttyS2";
#endif
    const Case cases[] = {{PortCom1, "/dev/kmr-test-first"},
                          {PortCom2, "/dev/kmr-test-second"},
                          {PortCom3, thirdDefault}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        EXPECT_EQ(OpenPortCode(c.port), 0);
        EXPECT_EQ(PortIdentifier, 0);
        EXPECT_EQ(log, (Log{"make " + c.device, "open " + c.device}));
        ASSERT_NE(PortLine(), nullptr);
        EXPECT_TRUE(PortLine()->IsOpen());
        ClosePort();
    }
}

TEST_F(PortTest, ReopeningClosesAndDestroysTheOpenLineFirst) {
    ASSERT_EQ(OpenPortCode(PortCom1), 0);
    ASSERT_EQ(OpenPortCode(PortCom2), 0);
    // Compares the whole log: the old line must be closed and destroyed before the new one is
    // made. With the same device in both places, a line still held could stand in the way of its
    // own successor.
    EXPECT_EQ(log, (Log{"close /dev/kmr-test-first", "destroy /dev/kmr-test-first",
                        "make /dev/kmr-test-second", "open /dev/kmr-test-second"}));

    // The same port is closed and opened again too.
    ASSERT_EQ(OpenPortCode(PortCom2), 0);
    EXPECT_EQ(log, (Log{"close /dev/kmr-test-second", "destroy /dev/kmr-test-second",
                        "make /dev/kmr-test-second", "open /dev/kmr-test-second"}));
    EXPECT_NE(PortLine(), nullptr);
}

TEST_F(PortTest, ClosingLeavesNoLine) {
    ASSERT_EQ(OpenPortCode(PortCom1), 0);
    log.clear();
    ClosePort();
    EXPECT_EQ(log, (Log{"close /dev/kmr-test-first", "destroy /dev/kmr-test-first"}));
    // A negative identifier and a null line together mean that no port is open.
    EXPECT_LT(PortIdentifier, 0);
    EXPECT_EQ(PortLine(), nullptr);

    log.clear();
    // Closing again must be harmless: there is no line left, so nothing is logged.
    ClosePort();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(PortLine(), nullptr);
}

TEST_F(PortTest, FailedOpeningTellsDeviceReasonAndHint) {
    const std::string keyHint = "Check the key COM2 of the settings file " + settingsPath + ".";
    struct Case {
        const char* name;
        std::string device;
        Outcome outcome;
        PortFailure expected;
        bool lineMade;
    };
    // The hint depends on the kind of error: a missing device and the refused simulator point to
    // the settings key, a device in use asks to end the other program, and any other error gives
    // the reason with an empty hint.
    const Case cases[] = {
        {"missing",
         "/dev/kmr-test-second",
         {false, LineOpenError::DeviceNotFound, "No such file or directory"},
         {"/dev/kmr-test-second", "No such file or directory",
          "The device does not exist. " + keyHint},
         true},
        {"in use",
         "/dev/kmr-test-second",
         {false, LineOpenError::InUse, "Permission error while locking the device"},
         {"/dev/kmr-test-second", "Permission error while locking the device",
          "Another program is using the device. End it, or choose another port."},
         true},
        {"other",
         "/dev/kmr-test-second",
         {false, LineOpenError::Other, "Device or resource busy"},
         {"/dev/kmr-test-second", "Device or resource busy", ""},
         true},
        {"simulator",
         std::string(SimulatorDevice),
         {},
         {std::string(SimulatorDevice),
          "The built-in simulated controller is not available in this build.", keyHint},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDevice("COM2", c.device);
        // Without effect in the simulator row, since the factory returns before it looks up an
        // outcome.
        outcomes[c.device] = c.outcome;
        // Gives each row an open line to lose: the failed change to COM2 must not leave COM1 open
        // or fall back to it.
        ASSERT_EQ(OpenPortCode(PortCom1), 0);

        EXPECT_LT(OpenPortCode(PortCom2), 0);
        EXPECT_LT(PortIdentifier, 0);
        EXPECT_EQ(PortLine(), nullptr);
        const PortFailure& failure = LastPortFailure();
        EXPECT_EQ(failure.device, c.expected.device);
        EXPECT_EQ(failure.reason, c.expected.reason);
        EXPECT_EQ(failure.hint, c.expected.hint);
        // The old line is gone and a line that failed to open is not kept.
        EXPECT_EQ(log.front(), "close /dev/kmr-test-first");
        // A line that was made and would not open is destroyed, so that is the last entry. For the
        // simulator no line exists, and the log ends with the request to the factory.
        if (c.lineMade) {
            EXPECT_EQ(log.back(), "destroy " + c.device);
        } else {
            EXPECT_EQ(log.back(), "make " + c.device);
        }
    }
}

TEST_F(PortTest, SuccessAfterFailureForgetsTheFailure) {
    outcomes["/dev/kmr-test-second"] = {false, LineOpenError::Other, "Input/output error"};
    ASSERT_LT(OpenPortCode(PortCom2), 0);
    ASSERT_EQ(LastPortFailure().reason, "Input/output error");
    ASSERT_EQ(OpenPortCode(PortCom1), 0);
    // All three texts are emptied, so a later message cannot quote a failure that has been
    // overcome.
    EXPECT_EQ(LastPortFailure().device, "");
    EXPECT_EQ(LastPortFailure().reason, "");
    EXPECT_EQ(LastPortFailure().hint, "");
}

TEST_F(PortTest, NoBackendOrNoPortFailsWithoutALine) {
    SetSerialLineFactory(nullptr);
    EXPECT_LT(OpenPortCode(PortCom1), 0);
    EXPECT_EQ(PortLine(), nullptr);
    // The device is known from the settings before a backend is needed, so the failure can still
    // name it.
    EXPECT_EQ(LastPortFailure().device, "/dev/kmr-test-first");
    EXPECT_EQ(LastPortFailure().reason, "There is no serial line backend for this device.");

    // The factory is still missing here, yet the reason is the port: the choice of a port is
    // checked before the backend.
    EXPECT_LT(OpenPortCode(0), 0);
    EXPECT_EQ(PortLine(), nullptr);
    EXPECT_EQ(LastPortFailure().device, "");
    EXPECT_EQ(LastPortFailure().reason, "No serial port is chosen.");
    EXPECT_EQ(LastPortFailure().hint, "");
}

// A lost line is closed at the first wait that notices it; every exchange after it opens the
// same device again, until that succeeds. A port closed on purpose stays closed.
TEST_F(PortTest, LostLineIsClosedAndOpenedAgainByTheNextExchange) {
    const std::string device = "/dev/kmr-test-first";
    ASSERT_EQ(OpenPortCode(PortCom1), 0);
    log.clear();
    // The open line reports the loss from now on; nothing happens until something reads from the
    // port.
    losses[device] = "the device hung up";
    uint8_t b = 0x55;
    EXPECT_EQ(CommReadByte(b), CommLineLost);
    // The caller's byte is left as it was when no byte came.
    EXPECT_EQ(b, 0x55);
    EXPECT_EQ(log, (Log{"close " + device, "destroy " + device}));
    EXPECT_EQ(PortLine(), nullptr);
    EXPECT_EQ(LastLineLoss().device, device);
    EXPECT_EQ(LastLineLoss().reason, "the device hung up");
    // There is no line any more, and the answer is still that it is lost, not a time-out: the loss
    // is remembered until an opening succeeds or the port is closed.
    EXPECT_EQ(CommReadByte(b), CommLineLost);

    // Still away: the opening fails, the line stays lost for the opening's reason.
    outcomes[device] = {false, LineOpenError::DeviceNotFound, "No such file or directory"};
    PlainReader reader;
    // The handshake begins an exchange and so tries to open the device first. The refusal replaces
    // the earlier reason, so the user reads why the device is away now.
    EXPECT_EQ(OpeningHandshake(CommandPosition, reader).result, StepResult::LineLost);
    EXPECT_EQ(LastLineLoss().reason, "No such file or directory");
    EXPECT_EQ(CommReadByte(b), CommLineLost);

    // Back: the next exchange opens it.
    outcomes.erase(device);
    losses.clear();
    log.clear();
    EXPECT_TRUE(ReopenPortIfLost());
    EXPECT_EQ(log, (Log{"make " + device, "open " + device}));
    EXPECT_NE(PortLine(), nullptr);

    ClosePort();
    log.clear();
    // ClosePort ends the lost state as well, so there is nothing to open again, and the read below
    // gives a plain time-out.
    EXPECT_FALSE(ReopenPortIfLost());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(CommReadByte(b), CommTimedOut);
}

#ifndef _WIN32
// A refused permission gets the fix that fits the device's real owner, group and mode: a
// pseudo-terminal given the modes of a serial device, opened by a user who is not root (the
// test asks as nobody when it runs as root, in a child process).
TEST_F(PortTest, PermissionHintFitsTheDevicesOwnerGroupAndMode) {
    const bool root = geteuid() == 0;
    const struct group* dialout = getgrnam("dialout");
    struct Case {
        const char* name;
        unsigned mode;
        bool toDialout;  // the device is given to the group dialout
        std::string hint;
    };
    // The modes differ because the terminal belongs to whoever runs the test. As root, the child
    // turns into another user, to whom 0600 gives nothing; an ordinary user stays the owner, so
    // the owner's digit has to be 0 for access to be refused. In the second row the group may
    // write but not read, so joining it would not help.
    const Case cases[] = {
        {"root's only", root ? 0600u : 0000u, false,
         std::string("No group may open the device (mode ") + (root ? "0600" : "0000") +
             "): ask the administrator for a udev rule that gives it to the group dialout."},
        {"writable by its group only", root ? 0620u : 0020u, false,
         std::string("No group may open the device (mode ") + (root ? "0620" : "0020") +
             "): ask the administrator for a udev rule that gives it to the group dialout."},
        {"the group dialout's", 0660, true,
         "Join the group dialout (sudo usermod -aG dialout $USER), then log out and in again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.toDialout && (!root || dialout == nullptr)) {
            continue;  // only root gives a device away
        }
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test. The
        // master stays open until the end of the row, since the device path goes away with it.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        // grantpt sets the owner and mode of the device itself, so it has to run before the chown
        // and chmod below.
        ASSERT_EQ(grantpt(master), 0);
        const std::string device = ptsname(master);
        if (c.toDialout) {
            ASSERT_EQ(chown(device.c_str(), 0, dialout->gr_gid), 0);
        }
        ASSERT_EQ(chmod(device.c_str(), c.mode), 0);
        SetDevice("COM1", device);
        // The fake line reports the refusal and does not open the terminal; the hint comes from
        // the status of the real device file.
        outcomes[device] = {false, LineOpenError::PermissionDenied, "Permission denied"};
        // Runs in a child process because giving up root cannot be undone. Groups and group id are
        // dropped before the user id, as without root they could no longer be changed. The child
        // ends with 0 for the right hint, 1 for a wrong one, which it prints, and 2 if it could
        // not change user.
        EXPECT_EXIT(
            {
                if (root &&
                    (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
                    std::exit(2);
                }
                OpenPortCode(PortCom1);
                std::fputs(LastPortFailure().hint.c_str(), stderr);
                std::exit(LastPortFailure().hint == c.hint ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
        close(master);
    }
}
#endif

}  // namespace
