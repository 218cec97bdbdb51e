/*
 * Tests the reading of a ports file and what is later derived from its entries. ParsePortList
 * turns text into ListedPort values or one error that names the line. PortIdentity then tells
 * whether two spellings mean the same port, and SafeFileStem and FileStemOf make file names from
 * an entry. FindSamePortTwice and FindSameFileStem use such results to refuse a list in which two
 * controllers would share a port or a file, and answer with an empty string when there is no
 * clash.
 */
#include "device/port_list.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A copy of the compared fields that has an equality operator and a PrintTo, which GoogleTest
// finds by the argument's type, so a failing comparison of whole lists prints readable entries.
struct Entry {
    std::string value, name;
    int line;
    bool operator==(const Entry&) const = default;
    friend void PrintTo(const Entry& e, std::ostream* os) {
        *os << e.value << " [" << e.name << "] line " << e.line;
    }
};

std::vector<Entry> Entries(const PortListParse& parse) {
    std::vector<Entry> entries;
    for (const ListedPort& p : parse.ports) {
        entries.push_back({p.value, p.name, p.line});
    }
    return entries;
}

TEST(PortList, ReadsValuesNamesAndComments) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        {"values only",
         "/dev/ttyUSB0\n/dev/ttyUSB1\n",
         {{"/dev/ttyUSB0", "", 1}, {"/dev/ttyUSB1", "", 2}}},
        {"no newline at the end", "simulator", {{"simulator", "", 1}}},
        {"a name with blanks in it, tabs around",
         "\t/dev/pts/3 \t Press 4  left\t\n",
         {{"/dev/pts/3", "Press 4  left", 1}}},
        {"comments, blank lines, CR LF",
         "# the hall\r\n\r\n   \r\ntcp://10.0.0.5:4001 press-1 # the old one\r\n"
         "rfc2217://[fe80::1]:4002\tpress-2\r\n",
         {{"tcp://10.0.0.5:4001", "press-1", 4}, {"rfc2217://[fe80::1]:4002", "press-2", 5}}},
        {"a '#' inside a name", "/dev/ttyS0 line#2\n", {{"/dev/ttyS0", "line#2", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PortListParse parse = ParsePortList(c.text);
        EXPECT_TRUE(parse.ok()) << parse.error;
        EXPECT_EQ(Entries(parse), c.entries);
    }
}

TEST(PortList, ErrorsNameTheLine) {
    std::string many;
    for (std::size_t i = 0; i <= MostListedPorts; ++i) {
        many += "/dev/pts/" + std::to_string(i) + "\n";
    }
    struct Case {
        std::string text;
        std::string error;
    };
    // The text with a zero byte is given its length of 12 (ten characters of path, the zero byte
    // and the x), because a string built from the bare literal would end at the zero byte and hold
    // no control character.
    const Case cases[] = {
        {"", "no port in it"},
        {"# only a comment\n\n", "no port in it"},
        {"/dev/ttyS0\ntcp://host\n",
         "line 2: tcp://host is no serial device server's address (tcp://HOST:PORT or "
         "rfc2217://HOST:PORT)"},
        {"rfc2217://host:0 x\n",
         "line 1: rfc2217://host:0 is no serial device server's address (tcp://HOST:PORT or "
         "rfc2217://HOST:PORT)"},
        {"/dev/ttyS0\n\n/dev/tty\x1b[2JS1\n", "line 3: a control character"},
        {std::string("/dev/ttyS0\0x", 12), "line 1: a control character"},
        {"/dev/ttyS0 left\x7F\n", "line 1: a control character"},
        {"/dev/" + std::string(251, 'x') + "\n",
         "line 1: the port value is longer than 255 characters"},
        {"/dev/ttyS0 " + std::string(101, 'n') + "\n",
         "line 1: the name is longer than 100 characters"},
        {many, "line 257: more than 256 controllers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const PortListParse parse = ParsePortList(c.text);
        EXPECT_EQ(parse.error, c.error);
    }
    // The longest texts still accepted, one character below the refused rows: 5 + 250 = 255 for
    // the value and 100 for the name.
    EXPECT_TRUE(ParsePortList("/dev/" + std::string(250, 'x')).ok());
    EXPECT_TRUE(ParsePortList("/dev/ttyS0 " + std::string(100, 'n')).ok());
}

TEST(PortList, IdentityOfEverySpelling) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // For a server the protocol does not count, the host is compared without regard to case and
    // the port as a number, so 04001 equals 4001. For a device the path is tidied first and a bare
    // name is placed under /dev, except simulator, which is not a device file.
    const Case cases[] = {
        {"/dev/pts/3", "/dev/pts/3", true},
        {"/dev/pts/3", "/dev//pts/./3", true},
        {"/dev/pts/3", "/dev/pts/../pts/3/", true},
        {"ttyS0", "/dev/ttyS0", true},
        {"/dev/pts/3", "/dev/pts/30", false},
        {"./pty", "pty", false},  // one in the working folder, one in /dev
        {"tcp://Plant-Server:4001", "tcp://plant-server:4001", true},
        {"tcp://10.0.0.5:4001", "rfc2217://10.0.0.5:4001", true},
        {"tcp://10.0.0.5:4001", "tcp://10.0.0.5:04001", true},
        {"tcp://10.0.0.5:4001", "tcp://10.0.0.5:4002", false},
        {"tcp://[fe80::1]:4001", "rfc2217://[FE80::1]:4001", true},
        {"simulator", "simulator", true},
        {"simulator", "/dev/simulator", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        EXPECT_EQ(PortIdentity(c.a) == PortIdentity(c.b), c.same);
    }
}

TEST(PortList, SafeFileStems) {
    struct Case {
        const char* text;
        const char* stem;
    };
    const Case cases[] = {
        {"/dev/pts/3", "pts-3"},
        {"/dev/ttyUSB0", "ttyUSB0"},
        {"ttyS1", "ttyS1"},
        {"/dev/serial/by-id/usb-FTDI_A1:B2-if00", "serial-by-id-usb-FTDI_A1-B2-if00"},
        {"tcp://10.0.0.5:4001", "tcp-10.0.0.5-4001"},
        {"rfc2217://[fe80::1]:4001", "rfc2217-fe80-1-4001"},
        {"simulator", "simulator"},
        {"Press 4 / left", "Press-4-left"},
        {"Presse S\xc3\xbc"
         "d",
         "Presse-S\xc3\xbc"
         "d"},
        {"../../etc/passwd", "etc-passwd"},
        {".hidden", "hidden"},
        {"name.", "name"},
        {"..", "port"},
        {"", "port"},
        {"***", "port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SafeFileStem(c.text), c.stem);
    }
    // A name given in the list takes precedence over the port value; without one the value makes
    // the stem.
    EXPECT_EQ(FileStemOf({"/dev/pts/3", "", 0}), "pts-3");
    EXPECT_EQ(FileStemOf({"/dev/pts/3", "press 1", 2}), "press-1");
}

TEST(PortList, SamePortTwiceAndSameFileName) {
    // The caller supplies the identity, so the search itself does not depend on how two ports are
    // compared.
    const auto identity = [](const ListedPort& p) { return PortIdentity(p.value); };
    EXPECT_EQ(FindSamePortTwice({{"/dev/pts/3", "", 0}, {"/dev/pts/4", "", 0}}, identity), "");
    EXPECT_EQ(FindSamePortTwice(
                  {{"/dev/pts/3", "", 0}, {"/dev/pts/4", "", 0}, {"/dev//pts/3", "", 0}}, identity),
              "the same port twice: /dev/pts/3 (--port) and /dev//pts/3 (--port)");
    EXPECT_EQ(FindSamePortTwice({{"tcp://h:1", "a", 2}, {"rfc2217://H:1", "b", 5}}, identity),
              "the same port twice: tcp://h:1 (line 2) and rfc2217://H:1 (line 5)");

    EXPECT_EQ(FindSameFileStem({{"/dev/pts/3", "", 0}, {"/dev/pts/4", "", 0}}), "");
    // The clash is between a value and a name: /dev/pts/3 without a name and the name "pts 3" both
    // give pts-3.
    EXPECT_EQ(FindSameFileStem({{"/dev/pts/3", "", 0}, {"tcp://h:1", "pts 3", 0}}),
              "two controllers' files would have the same name pts-3: /dev/pts/3 (--port) and "
              "tcp://h:1 (--port); give them names in a ports file");
    // Letter case aside: some file systems see one file.
    EXPECT_NE(FindSameFileStem({{"/dev/a", "Press", 1}, {"/dev/b", "press", 2}}), "");
}

}  // namespace
