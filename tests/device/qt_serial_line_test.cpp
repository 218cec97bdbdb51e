#include "device/qt_serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QLockFile>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/make_line.h"
#include "device/port.h"
#include "device/qt_tcp_line.h"
#include "device/simulated_controller.h"
#include "files/profile.h"
#include "files/settings.h"
#include "tests/support/ordinary_user.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int ShortWait = 50;
// Long enough for bytes to cross a pseudo-terminal on a loaded machine.
constexpr int ArrivalWait = 2000;

// One name per process: the port locks a device by a file named after it, so two test runs
// trying the same missing device at once would see each other's lock.
std::string MissingDevice() {
    return "/dev/kmr-test-missing-" + std::to_string(getpid());
}

std::vector<uint8_t> AllByteValues() {
    std::vector<uint8_t> bytes;
    for (int value = 0; value < 256; ++value) {
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return bytes;
}

// A pseudo-terminal whose slave side the line under test opens; the test plays the far end on
// the master side.
class PseudoTerminalTest : public testing::Test {
  protected:
    void SetUp() override {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0) << std::strerror(errno);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        const char* name = ptsname(master);
        ASSERT_NE(name, nullptr);
        slavePath = name;
        line = std::make_unique<QtSerialLine>(slavePath);
        std::string reason;
        ASSERT_TRUE(line->Open(&reason)) << reason;
    }
    void TearDown() override {
        line.reset();
        if (master >= 0) {
            close(master);
        }
    }

    void SendFromFarEnd(const std::vector<uint8_t>& bytes) const {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What arrives at the far end, until count bytes came or nothing more comes in time.
    std::vector<uint8_t> ReceiveAtFarEnd(std::size_t count) const {
        std::vector<uint8_t> bytes;
        pollfd waiting{master, POLLIN, 0};
        while (bytes.size() < count && poll(&waiting, 1, ArrivalWait) == 1) {
            uint8_t buffer[256];
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return bytes;
    }

    // How many received bytes wait in the system for the port to take them: asked on the port's
    // own descriptor, found by the device it is open on. -1 when it is not found.
    int WaitingInTheSystem() const {
        struct stat slave {};
        if (stat(slavePath.c_str(), &slave) != 0) {
            return -1;
        }
        for (int fd = 0; fd < 1024; ++fd) {
            struct stat open {};
            if (fd != master && fstat(fd, &open) == 0 && S_ISCHR(open.st_mode) &&
                open.st_rdev == slave.st_rdev) {
                int count = 0;
                return ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
            }
        }
        return -1;
    }
    // Until count bytes wait in the system, or the time for their arrival has passed.
    bool SystemHolds(int count) const {
        const Clock::time_point start = Clock::now();
        while (WaitingInTheSystem() != count) {
            if (Clock::now() - start > std::chrono::milliseconds(ArrivalWait)) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    int master = -1;
    std::string slavePath;
    std::unique_ptr<QtSerialLine> line;
};

TEST_F(PseudoTerminalTest, OpensAt9600EightBitsNoParityOneStopBitNoFlowControl) {
    EXPECT_TRUE(line->IsOpen());
    termios mode{};
    // On a pseudo-terminal the master reports the slave's settings.
    ASSERT_EQ(tcgetattr(master, &mode), 0) << std::strerror(errno);
    EXPECT_EQ(cfgetispeed(&mode), B9600);
    EXPECT_EQ(cfgetospeed(&mode), B9600);
    EXPECT_EQ(mode.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(mode.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(mode.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(mode.c_lflag & (ICANON | ISIG | ECHO), 0u);
}

// Every byte value, control characters included, crosses the line unchanged in both directions.
TEST_F(PseudoTerminalTest, EveryByteValuePassesBothWays) {
    const std::vector<uint8_t> bytes = AllByteValues();
    for (const uint8_t byte : bytes) {
        ASSERT_TRUE(line->WriteByte(byte)) << int(byte);
    }
    EXPECT_EQ(ReceiveAtFarEnd(bytes.size()), bytes);

    SendFromFarEnd(bytes);
    std::vector<uint8_t> received;
    while (received.size() < bytes.size()) {
        const std::optional<uint8_t> byte = line->WaitForByte(ArrivalWait);
        if (!byte) {
            break;
        }
        received.push_back(*byte);
    }
    EXPECT_EQ(received, bytes);
    EXPECT_FALSE(line->ByteWaiting());
}

// Bytes written in one piece (a block and its check byte) arrive whole and in order.
TEST_F(PseudoTerminalTest, BytesWrittenInOnePieceArriveInOrder) {
    const std::vector<uint8_t> bytes = AllByteValues();
    ASSERT_TRUE(line->WriteBytes(bytes));
    EXPECT_EQ(ReceiveAtFarEnd(bytes.size()), bytes);
    line->Close();
    EXPECT_FALSE(line->WriteBytes(bytes));
}

TEST_F(PseudoTerminalTest, ReadingTakesOnlyWhatWaits) {
    EXPECT_FALSE(line->ByteWaiting());
    EXPECT_EQ(line->ReadByte(), std::nullopt);

    SendFromFarEnd({0x06, 0x02});
    const Clock::time_point start = Clock::now();
    while (!line->ByteWaiting() && Clock::now() - start < std::chrono::milliseconds(ArrivalWait)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(line->ReadByte(), std::optional<uint8_t>(0x06));
    EXPECT_EQ(line->WaitForByte(ArrivalWait), std::optional<uint8_t>(0x02));
    EXPECT_EQ(line->ReadByte(), std::nullopt);
}

TEST_F(PseudoTerminalTest, WaitForByteTimesOutOnASilentLine) {
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(line->WaitForByte(ShortWait), std::nullopt);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_GE(elapsed, ShortWait - 5);
    EXPECT_LT(elapsed, ShortWait + 1000);
}

// Received bytes are dropped whether the port already took them from the system or not.
TEST_F(PseudoTerminalTest, DiscardDropsReceivedBytes) {
    struct Case {
        const char* name;
        bool peekFirst;
    };
    const Case cases[] = {{"still in the system", false}, {"taken by the port", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendFromFarEnd({0x41, 0x42, 0x43});
        ASSERT_TRUE(SystemHolds(3)) << WaitingInTheSystem();
        if (c.peekFirst) {
            ASSERT_TRUE(line->ByteWaiting());
            ASSERT_EQ(WaitingInTheSystem(), 0);
        }
        line->DiscardQueues();
        EXPECT_EQ(line->WaitForByte(ShortWait), std::nullopt);

        SendFromFarEnd({0x44});
        EXPECT_EQ(line->WaitForByte(ArrivalWait), std::optional<uint8_t>(0x44));
    }
}

TEST_F(PseudoTerminalTest, SecondOpeningOfAnOpenDeviceFindsItInUse) {
    QtSerialLine second(slavePath);
    std::string reason;
    EXPECT_FALSE(second.Open(&reason));
    EXPECT_EQ(second.OpenError(), LineOpenError::InUse);
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(line->WriteByte(0x06));
    EXPECT_EQ(ReceiveAtFarEnd(1), std::vector<uint8_t>{0x06});
}

// The far side of the pseudo-terminal closed: the wait ends at once, the line reports the
// hang-up and is closed, so that it neither writes nor waits any more.
TEST_F(PseudoTerminalTest, HangUpEndsTheWaitAndLosesTheLine) {
    EXPECT_EQ(line->LostReason(), std::nullopt);
    close(master);
    master = -1;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(line->WaitForByte(ArrivalWait), std::nullopt);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(ArrivalWait / 2));
    EXPECT_EQ(line->LostReason(), std::optional<std::string>("the device hung up"));
    EXPECT_FALSE(line->IsOpen());
    EXPECT_FALSE(line->WriteByte(0x02));
    EXPECT_FALSE(line->ByteWaiting());
}

TEST_F(PseudoTerminalTest, ClosedLineNeitherWritesNorReads) {
    line->Close();
    EXPECT_FALSE(line->IsOpen());
    EXPECT_FALSE(line->WriteByte(0x02));
    EXPECT_FALSE(line->ByteWaiting());
    EXPECT_EQ(line->WaitForByte(ShortWait), std::nullopt);
    EXPECT_TRUE(ReceiveAtFarEnd(1).empty());
}

TEST(QtSerialLineTest, MissingDeviceIsNotFound) {
    QtSerialLine line(MissingDevice());
    std::string reason;
    EXPECT_FALSE(line.Open(&reason));
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(line.OpenError(), LineOpenError::DeviceNotFound);
    EXPECT_EQ(reason, std::strerror(ENOENT));
}

// The superuser opens any file, so the port is opened in a child process as an ordinary user.
TEST(QtSerialLineTest, DeviceWithoutAccessIsPermissionDenied) {
    const std::optional<OrdinaryUser> user = FindOrdinaryUser();
    ASSERT_TRUE(user.has_value()) << "no user without the superuser's rights";
    const fs::path locked =
        fs::temp_directory_path() / ("qt_serial_locked_" + std::to_string(getpid()));
    std::ofstream(locked.string()) << "";
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    enum Outcome { Refused, Opened, OtherKind, OtherReason };
    const int outcome = RunAsUser(*user, [&] {
        QtSerialLine line(locked.string());
        std::string reason;
        if (line.Open(&reason)) {
            return Opened;
        }
        if (line.OpenError() != LineOpenError::PermissionDenied) {
            return OtherKind;
        }
        return reason == std::strerror(EACCES) ? Refused : OtherReason;
    });
    EXPECT_EQ(outcome, Refused);
    fs::remove(locked);
}

// A program that died holding the port leaves its lock; when its process number has gone to
// another program of the same name since, the lock still names a running owner. Such a lock,
// whose owner has no such device open, does not keep the device from the next program.
TEST(QtSerialLineTest, ALockLeftByAProgramThatDiedIsTakenOver) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string device = ptsname(master);
    const QString lockPath =
        "/var/lock/LCK.." + QString::fromStdString(device.substr(5)).replace('/', '_');
    ASSERT_FALSE(QFile::exists(lockPath));
    // The lock as the port writes it, naming this process, which holds only the master side.
    {
        QLockFile mine(lockPath);
        ASSERT_TRUE(mine.tryLock());
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        file.close();
        mine.unlock();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    const timespec tenSecondsAgo[2] = {{std::time(nullptr) - 10, 0}, {std::time(nullptr) - 10, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, lockPath.toLocal8Bit().constData(), tenSecondsAgo, 0), 0);

    QtSerialLine line(device);
    std::string reason;
    EXPECT_TRUE(line.Open(&reason)) << reason;
    EXPECT_TRUE(line.WriteByte(0x02));
    // The device held, a second program still finds it in use.
    QtSerialLine second(device);
    EXPECT_FALSE(second.Open(&reason));
    EXPECT_EQ(second.OpenError(), LineOpenError::InUse);
    line.Close();
    EXPECT_FALSE(QFile::exists(lockPath));
    QFile::remove(lockPath);  // left when the port refused the device
    close(master);
}

// One factory decides what a device text means; the simulator keeps the line timing it is told.
TEST(QtSerialLineTest, TheFactoryChoosesTheBackendByTheDeviceText) {
    LineOptions timed;
    timed.simulatorLineTiming = true;
    const auto simulator = MakeLine(SimulatorDevice, timed);
    ASSERT_NE(dynamic_cast<SimulatedController*>(simulator.get()), nullptr);
    EXPECT_TRUE(static_cast<SimulatedController*>(simulator.get())->Options().lineTiming);
    EXPECT_NE(dynamic_cast<TcpLine*>(MakeLine("tcp://127.0.0.1:4001", {}).get()), nullptr);
    EXPECT_NE(dynamic_cast<TcpLine*>(MakeLine("rfc2217://[::1]:4001", {}).get()), nullptr);
    EXPECT_NE(dynamic_cast<QtSerialLine*>(MakeLine("/dev/ttyS0", {}).get()), nullptr);
    EXPECT_NE(dynamic_cast<QtSerialLine*>(MakeLine("tcp:/typo", {}).get()), nullptr);
}

// The port of the settings, opened through the factory, reaches the far end; a missing device
// is reported with its advice.
class SettingsPortTest : public PseudoTerminalTest {
  protected:
    void SetUp() override {
        PseudoTerminalTest::SetUp();
        line.reset();
        const char* saved = std::getenv("KMR_CONFIG_DIR");
        savedConfigDir = saved ? std::optional<std::string>(saved) : std::nullopt;
        folder = fs::temp_directory_path() / ("qt_serial_settings_" + std::to_string(getpid()));
        fs::create_directories(folder);
        setenv("KMR_CONFIG_DIR", folder.c_str(), 1);
        ResetSettings();
        SetSerialLineFactory(MakeLine);
    }
    void TearDown() override {
        ClosePort();
        SetSerialLineFactory(nullptr);
        if (savedConfigDir) {
            setenv("KMR_CONFIG_DIR", savedConfigDir->c_str(), 1);
        } else {
            unsetenv("KMR_CONFIG_DIR");
        }
        std::error_code error;
        fs::remove_all(folder, error);
        PseudoTerminalTest::TearDown();
    }
    void SetDevice(std::string_view key, std::string_view device) const {
        ASSERT_EQ(WritePrivateProfileString(SettingsSection, key, device, SettingsFilePath()), 1);
    }

    std::optional<std::string> savedConfigDir;
    fs::path folder;
};

TEST_F(SettingsPortTest, SelectedPortOpensItsDevice) {
    SetDevice("COM2", slavePath);
    SelectedPort = PortCom2;
    ASSERT_EQ(OpenSelectedPort(), 0);
    ASSERT_NE(PortLine(), nullptr);
    EXPECT_TRUE(PortLine()->WriteByte(0x02));
    EXPECT_EQ(ReceiveAtFarEnd(1), std::vector<uint8_t>{0x02});
}

TEST_F(SettingsPortTest, MissingDeviceIsReportedWithAdvice) {
    SetDevice("COM1", MissingDevice());
    SelectedPort = PortCom1;
    EXPECT_LT(OpenSelectedPort(), 0);
    EXPECT_EQ(PortLine(), nullptr);
    EXPECT_EQ(LastPortFailure().device, MissingDevice());
    EXPECT_EQ(LastPortFailure().reason, std::strerror(ENOENT));
    EXPECT_EQ(LastPortFailure().hint,
              "The device does not exist. Check the key COM1 of the "
              "settings file " +
                  SettingsFilePath() + ".");
}

}  // namespace
