/*
 * Checks how serial ports are found, described and tested for access, at three levels. The fixture
 * builds a sysfs-like tree under the temporary folder and passes it to FindSerialPorts. The
 * command tests run the built tool through the shell against pseudo-terminals and ordinary paths,
 * then compare exit status and printed text. The last test calls DescribeDevice and PortsCommand
 * inside the test process and captures standard output. No test needs real serial hardware.
 */
#include "tools/kmrtool/ports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

class FakeSysfs : public testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart; the removal that follows
        // clears a tree left behind under the same id.
        root = fs::temp_directory_path() / ("kmr-sysfs-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "class/tty");
    }
    void TearDown() override { fs::remove_all(root); }

    void Attribute(const fs::path& file, const std::string& value) {
        fs::create_directories(file.parent_path());
        // The value ends in a newline, as sysfs attributes do, so the expectations without one
        // also check that the reader strips it.
        std::ofstream(file) << value << "\n";
    }
    // A tty of the class, its device where the kernel keeps it, and its driver.
    void Tty(const std::string& name, const std::string& device, const std::string& driver) {
        const fs::path tty = root / "class/tty" / name;
        fs::create_directories(tty);
        // An empty device leaves the class entry without its "device" link, which is how a tty
        // with no hardware looks here.
        if (device.empty()) {
            return;
        }
        fs::create_directories(root / device);
        fs::create_directory_symlink(root / device, tty / "device");
        // Several ttys may share a driver, since creating an existing directory is no error. The
        // links are different: creating one twice throws, so a test may use each tty name and each
        // device only once.
        fs::create_directories(root / "drivers" / driver);
        fs::create_directory_symlink(root / "drivers" / driver, root / device / "driver");
    }

    fs::path root;
};

TEST_F(FakeSysfs, PortsWithHardwareAreListedWithTheirUsbDetails) {
    Tty("ttyS0", "devices/platform/serial8250/ttyS0", "port");
    Attribute(root / "class/tty/ttyS0/type", "4");
    Tty("ttyS1", "devices/platform/serial8250/ttyS1", "port");
    Attribute(root / "class/tty/ttyS1/type", "0");  // no UART answers
    Tty("tty0", "", "");                            // a virtual console
    Tty("ttyUSB0", "devices/usb1/1-2/1-2:1.0/ttyUSB0", "ftdi_sio");
    // The USB details belong two levels above the tty's own device folder: from
    // 1-2/1-2:1.0/ttyUSB0 the search has to climb to 1-2.
    const fs::path usb = root / "devices/usb1/1-2";
    Attribute(usb / "idVendor", "0403");
    Attribute(usb / "idProduct", "6001");
    Attribute(usb / "manufacturer", "Acme Cables");
    Attribute(usb / "product", "USB serial cable");
    Attribute(usb / "serial", "A1B2C3");

    const std::vector<SerialPortEntry> ports =
        FindSerialPorts((root / "class/tty").string(), "/dev");
    // Four ttys go in and two come out: ttyS1 drops out for its type 0, tty0 for its missing
    // device. The assertion stops the test before the indexing below could run past the end.
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].device, "/dev/ttyS0");
    EXPECT_EQ(ports[0].description, "built-in serial port");
    EXPECT_EQ(ports[0].maker, "");
    EXPECT_EQ(ports[1].device, "/dev/ttyUSB0");
    EXPECT_EQ(ports[1].description, "USB serial cable");
    EXPECT_EQ(ports[1].maker, "Acme Cables");
    EXPECT_EQ(ports[1].serialNumber, "A1B2C3");
    EXPECT_EQ(ports[1].vendorId, "0403");
    EXPECT_EQ(ports[1].productId, "6001");
    // A class folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(FindSerialPorts((root / "nothing").string(), "/dev").empty());
}

struct Output {
    int status;
    std::string out;
};

// prefix runs the tool as another user when given.
Output Kmrtool(const std::string& arguments, const std::string& prefix = "") {
    const fs::path out = fs::temp_directory_path() / ("kmr-ports-" + std::to_string(getpid()));
    // The shell splits the arguments at spaces, and a prefix must end with one. The shell also
    // opens the output file itself, as the test's user, so a tool started under another user can
    // still write to it.
    const std::string command =
        prefix + std::string(KMRTOOL_PATH) + " " + arguments + " >" + out.string();
    const int status = std::system(command.c_str());
    std::ifstream in(out);
    // The exit code is taken out of the wait status: a tool that exits with 1 gives 256 here, and
    // 1 after the macro.
    Output result{WEXITSTATUS(status),
                  {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
    fs::remove(out);
    return result;
}

TEST(KmrtoolPorts, APseudoTerminalOpensAMissingDeviceDoesNot) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    // The slave side cannot be opened until it is unlocked, so this must come before the tool
    // runs.
    ASSERT_EQ(unlockpt(master), 0);
    const std::string pty = ptsname(master);

    const Output text = Kmrtool("ports " + pty);
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find(pty + "\n  description  pseudo-terminal\n  may open     yes\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("COM1 = "), std::string::npos);

    const Output json = Kmrtool("ports --json " + pty + " /dev/kmr-no-such-tty");
    // One unusable device is enough for status 1, although the pseudo-terminal beside it is
    // allowed.
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"device\": \"" + pty +
                            "\",\n      \"description\": "
                            "\"pseudo-terminal\""),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"access\": \"allowed\""), std::string::npos);
    EXPECT_NE(json.out.find("\"device\": \"/dev/kmr-no-such-tty\""), std::string::npos);
    EXPECT_NE(json.out.find("\"access\": \"missing\""), std::string::npos);
    EXPECT_NE(json.out.find("\"COM1\": "), std::string::npos);
    // The master stays open until here because the slave's device node goes away with it.
    close(master);

    // A plain file is no port, whoever may read it.
    const fs::path plain = fs::temp_directory_path() / ("kmr-plain-" + std::to_string(getpid()));
    std::ofstream(plain) << "not a tty\n";
    const Output file = Kmrtool("ports " + plain.string());
    fs::remove(plain);
    EXPECT_EQ(file.status, 1);
    EXPECT_NE(file.out.find("not a device"), std::string::npos);
    // This is a character device but no terminal, so it gets past the check that stopped the plain
    // file and fails a later one.
    EXPECT_NE(Kmrtool("ports /dev/null").out.find("not a serial port"), std::string::npos);
    EXPECT_EQ(Kmrtool("ports --colour").status, 2);
}

// A device that only its owner may open, or that its group may only write to, as built-in ports
// are left on some systems: joining a group cannot help, and the fix says so.
TEST(KmrtoolPorts, DeviceNoGroupMayOpenAsksForAnotherMode) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    const std::string pty = ptsname(master);
    // Root may open anything, so it asks as another user; others lock themselves out.
    const bool root = geteuid() == 0;
    // With 0620 the other user falls under the last digit, 0, and gets nothing. With 0020 the
    // owner's digit is 0, and the owner's bits alone decide for the owner. In both modes the group
    // may write but not read.
    ASSERT_EQ(chmod(pty.c_str(), root ? 0620 : 0020), 0);
    const Output text =
        Kmrtool("ports " + pty, root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "");
    close(master);
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find(std::string("  may open     no\n  fix          No group may open the "
                                        "device (mode ") +
                            (root ? "0620" : "0020") + ")"),
              std::string::npos)
        << text.out;
}

// A serial device server's value is described by its kind and checked by the probe alone;
// a malformed one is refused before anything is asked.
TEST(KmrtoolPorts, SerialDeviceServerValues) {
    struct Case {
        const char* device;
        const char* description;
        const char* access;  // as the JSON names it
        const char* fix;
    };
    const Case cases[] = {
        {"tcp://plant-7:4001", "serial device server, raw TCP", "unknown",
         "This build of kmrtool cannot reach serial device servers."},
        {"rfc2217://10.0.0.9:4002",
         "serial device server, Telnet with the COM port option (RFC 2217)", "unknown",
         "This build of kmrtool cannot reach serial device servers."},
        {"tcp://plant-7", "not a serial device server's address", "denied",
         "Write tcp://HOST:PORT or rfc2217://HOST:PORT, with a port from 1 to 65535."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        const SerialPortEntry entry = DescribeDevice(c.device);
        EXPECT_EQ(entry.description, c.description);
        // Capturing starts and ends within each round, so the text searched below belongs to this
        // case alone.
        testing::internal::CaptureStdout();
        const int status = PortsCommand(true, {c.device});
        const std::string json = testing::internal::GetCapturedStdout();
        // An unknown access counts as a failure too, just like a denied one.
        EXPECT_EQ(status, 1);
        EXPECT_NE(json.find(std::string("\"access\": \"") + c.access + "\""), std::string::npos)
            << json;
        // The raw search works because none of the fix texts holds a character that JSON would
        // escape.
        EXPECT_NE(json.find(std::string("\"fix\": \"") + c.fix + "\""), std::string::npos) << json;
    }
}

}  // namespace
