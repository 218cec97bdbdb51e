/*
 * Exercises the reading and writing of the program's INI file through real files, together with
 * the texts for ports and window places. The fixture points the configuration variable at a
 * temporary folder, so a test stores file text, calls the start-up read or one of the writers, and
 * then checks both the global settings and the bytes on disk. Because those settings are globals
 * that outlive a test, many tests first give them values that differ from the expected ones. The
 * later tests cover files that must be refused, the text kept in memory between reads, and the
 * rule that an unchanged value leaves the file alone.
 */
#include "files/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "files/profile.h"
#include "tests/support/environment.h"
#include "tests/support/time_limit.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// New files get the platform's line end, so tests that start without a file build their expected
// text from this constant. Tests that store a file with plain \n expect \n in the added lines too.
constexpr const char* NewLine = "\r\n";
#else
constexpr const char* NewLine = "\n";
#endif

// Each test gets its own settings folder, one level below a fresh temporary folder so that the
// first write has to create it.
class SettingsTest : public testing::Test {
  protected:
    void SetUp() override {
        // The variables are saved before the first one is changed, so that TearDown can put back
        // the state from before the test, including a variable that was not set at all.
        for (std::size_t i = 0; i < std::size(VariableNames); ++i) {
            saved[i] = Variable(VariableNames[i]);
        }
        std::random_device random;
        // create_directory returns false when the folder already exists, so a number that is taken
        // leads to another draw and no two runs share a folder.
        do {
            root = fs::temp_directory_path() / ("settings_test_" + std::to_string(random()));
        } while (!fs::create_directory(root));
        folder = root / "config";
        SetVariable("KMR_CONFIG_DIR", folder.string());
        // Must match the path the settings code derives from the variable set above, as Store and
        // Contents open this file directly and not through the code under test.
        path = (folder / "ZOVAVA.INI").string();
        ResetSettings();
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(VariableNames); ++i) {
            SetVariable(VariableNames[i], saved[i]);
        }
        // With an error code, a failed removal does not throw out of TearDown; a leftover
        // temporary folder does not fail the test.
        std::error_code error;
        fs::remove_all(root, error);
    }

    // Creates the folder first because SetUp only creates its parent. Opening the stream empties
    // an existing file and keeps it in place, so a second call replaces the whole text. Binary
    // mode keeps \n from being translated.
    void Store(const std::string& text) const {
        fs::create_directories(folder);
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    // Reads in binary mode so that line ends are compared as they are on disk. A file that cannot
    // be opened gives an empty text and no error.
    std::string Contents() const {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Reads one key back through the profile reader. The fallback text makes an absent key differ
    // from a key that is there without a value.
    std::string Stored(std::string_view key) const {
        return GetPrivateProfileString("ZOVAVA", key, "<missing>", 255, path);
    }

    // The index ties each name to its entry in the array below, so both loops in SetUp and
    // TearDown have to run over the same order.
    static constexpr const char* VariableNames[] = {"KMR_CONFIG_DIR", "XDG_CONFIG_HOME", "HOME"};
    std::optional<std::string> saved[std::size(VariableNames)];
    fs::path root;
    // Not constant, because a test may move the settings elsewhere; it then has to change this,
    // the path below and the environment variable together.
    fs::path folder;
    std::string path;
};

TEST_F(SettingsTest, StartWithoutFileUsesDefaultsAndCreatesColourKeys) {
    // Values a previous run could have left in memory; the start-up sets them all.
    SetColour = {1, 2, 3};
    ClearedColour = {4, 5, 6};
    HighlightedColour = {7, 8, 9};
    SelectedPort = PortCom4;
    OpenPort = PortCom3;
    MonitorVisible = 1;
    MonitorAtStart = 1;

    // With no file the read also writes: the three colour keys are created with their defaults,
    // while the port and monitor keys are not.
    ReadStartupSettings();

    EXPECT_EQ(SetColour, (Colour{0, 192, 192}));
    EXPECT_EQ(ClearedColour, (Colour{0, 0, 192}));
    EXPECT_EQ(HighlightedColour, (Colour{255, 255, 0}));
    EXPECT_EQ(SelectedPort, PortCom1);
    EXPECT_EQ(OpenPort, 0);
    EXPECT_EQ(MonitorVisible, 0);
    EXPECT_EQ(MonitorAtStart, 0);
    const std::string colourKeys = std::string("[ZOVAVA]") + NewLine + "Farbe gesetzt=0 192 192" +
                                   NewLine + "Farbe geloescht=0 0 192" + NewLine +
                                   "Farbe hervorgehoben=255 255 0" + NewLine;
    EXPECT_EQ(Contents(), colourKeys);

    // The monitor key is absent until this call, so it lands behind the colour keys that the
    // start-up wrote.
    EXPECT_EQ(WriteMonitorSetting(), 1);
    EXPECT_EQ(Contents(), colourKeys + "Monitor=0" + NewLine);
}

TEST_F(SettingsTest, ColourValuesAreParsedAndWrittenBackUnchanged) {
    struct Case {
        std::string_view key;
        const char* value;
        Colour expected;
        const char* writtenBack;
    };
    // Each component keeps only its low byte: 300 becomes 300 - 256 = 44, -1 becomes 255 and 511
    // becomes 255. A sign starts a new number even without a blank, so 1-2-3 gives 1, 254 and 253.
    // After the cut to 11 characters, 12345678901 has the low byte 53, and 30000 gives 30000 - 117
    // * 256 = 48.
    const Case cases[] = {
        {SetColourKey, "300 20 20", {44, 20, 20}, "300 20 20"},
        {SetColourKey, "255 0 0", {255, 0, 0}, "255 0 0"},
        {SetColourKey, "-1 256 511", {255, 0, 255}, "-1 256 511"},
        {SetColourKey, "  7   8\t9 ", {7, 8, 9}, "7   8\t9"},
        {SetColourKey, "1 2 3 4", {1, 2, 3}, "1 2 3 4"},
        {SetColourKey, "+5 -0 9x", {5, 0, 9}, "+5 -0 9x"},
        {SetColourKey, "1-2-3", {1, 254, 253}, "1-2-3"},
        // Only 11 characters are read, and that is what goes back into the file.
        {SetColourKey, "12345678901234", {53, 192, 192}, "12345678901"},
        {SetColourKey, "10 20 300000", {10, 20, 48}, "10 20 30000"},
        // Components the value does not give keep the key's default.
        {SetColourKey, "10", {10, 192, 192}, "10"},
        {SetColourKey, "1,2,3", {1, 192, 192}, "1,2,3"},
        {SetColourKey, "abc", {0, 192, 192}, "abc"},
        {SetColourKey, "", {0, 192, 192}, ""},
        {SetColourKey, "- 5", {0, 192, 192}, "- 5"},
        {ClearedColourKey, "10", {10, 0, 192}, "10"},
        {ClearedColourKey, "1 2 3", {1, 2, 3}, "1 2 3"},
        {HighlightedColourKey, "0 x", {0, 255, 0}, "0 x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << "=" << c.value);
        ResetSettings();
        Store("[ZOVAVA]\n" + std::string(c.key) + "=" + c.value + "\n");
        ReadStartupSettings();
        // Picks the global that belongs to the key; a key that is neither of the first two falls
        // through to the highlighted colour.
        const Colour read = c.key == SetColourKey       ? SetColour
                            : c.key == ClearedColourKey ? ClearedColour
                                                        : HighlightedColour;
        EXPECT_EQ(read, c.expected);
        // The text goes back as it was read, trimmed and cut but not rebuilt from the parsed
        // bytes: 300 20 20 stays and does not turn into 44 20 20.
        EXPECT_EQ(Stored(c.key), c.writtenBack);
    }
}

TEST_F(SettingsTest, ColourValueLineKeepsItsPlace) {
    Store("[ZOVAVA]\nMonitor=1\nFarbe gesetzt=300 20 20\nSchnittstelle=COM2\n");
    ReadStartupSettings();
    // A key that exists is rewritten on its own line, between its old neighbours, and only the two
    // missing colour keys are added at the end of the section.
    EXPECT_EQ(Contents(),
              "[ZOVAVA]\nMonitor=1\nFarbe gesetzt=300 20 20\nSchnittstelle=COM2\n"
              "Farbe geloescht=0 0 192\nFarbe hervorgehoben=255 255 0\n");
}

TEST_F(SettingsTest, PortChoiceComparesExactly) {
    struct Case {
        const char* value;
        uint16_t expected;
    };
    // The comparison is case-sensitive and sees the first four characters after the blanks are
    // trimmed, so COM22 counts as COM2. Whatever does not match falls back to COM1.
    const Case cases[] = {
        {"COM1", PortCom1}, {"COM2", PortCom2},  {"COM3", PortCom3},   {"COM4", PortCom4},
        {"com2", PortCom1}, {"Com4", PortCom1},  {"COM5", PortCom1},   {"COM", PortCom1},
        {"", PortCom1},     {"COM22", PortCom2}, {" COM3 ", PortCom3}, {"xCOM4", PortCom1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // 0 is not the code of a port, so an expected COM1 has to come from the read and cannot be
        // left over from the previous round.
        SelectedPort = 0;
        Store(std::string("[ZOVAVA]\nSchnittstelle=") + c.value + "\n");
        ReadStartupSettings();
        EXPECT_EQ(SelectedPort, c.expected);
    }
}

TEST_F(SettingsTest, MonitorFlagsFollowTheFirstCharacter) {
    struct Case {
        const char* value;
        uint8_t expected;
    };
    // Only a 1 as the first character after trimming switches the flags on: 10 does, while 01 and
    // 2 do not.
    const Case cases[] = {{"1", 1}, {"10", 1}, {" 1 ", 1}, {"0", 0},
                          {"2", 0}, {"x1", 0}, {"", 0},    {"01", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Both flags start at the opposite of what is expected, so a read that skipped one of them
        // would show.
        MonitorVisible = 1 - c.expected;
        MonitorAtStart = 1 - c.expected;
        Store(std::string("[ZOVAVA]\nMonitor=") + c.value + "\n");
        ReadStartupSettings();
        EXPECT_EQ(MonitorVisible, c.expected);
        EXPECT_EQ(MonitorAtStart, c.expected);
    }
}

TEST_F(SettingsTest, MonitorSettingFollowsMonitorAtStartOnly) {
    Store("[ZOVAVA]\nMonitor=1\n[Other]\nx=y\n");
    ReadStartupSettings();
    ASSERT_EQ(MonitorAtStart, 1);
    EXPECT_EQ(WriteMonitorSetting(), 1);
    EXPECT_EQ(Stored("Monitor"), "1");

    // Unchecked in the monitor option dialog while the monitor stays visible.
    MonitorAtStart = 0;
    // The two flags are set together at the start but part ways afterwards: the write takes its
    // value from MonitorAtStart and leaves MonitorVisible at 1.
    EXPECT_EQ(WriteMonitorSetting(), 1);
    EXPECT_EQ(MonitorVisible, 1);
    // The colour keys added by the start-up go to the end of their own section, in front of
    // [Other], and not to the end of the file.
    EXPECT_EQ(Contents(),
              "[ZOVAVA]\nMonitor=0\nFarbe gesetzt=0 192 192\nFarbe geloescht=0 0 192\n"
              "Farbe hervorgehoben=255 255 0\n[Other]\nx=y\n");
}

TEST_F(SettingsTest, ChosenColourIsKeptAndWritten) {
    ReadStartupSettings();
    // One call changes both the global and the file. The checks after it also look at the other
    // colour, so that a mix-up of the two keys or globals shows.
    EXPECT_EQ(StoreTrackColour(TrackColour::Set, {255, 0, 0}), 1);
    EXPECT_EQ(SetColour, (Colour{255, 0, 0}));
    EXPECT_EQ(ClearedColour, DefaultClearedColour);
    EXPECT_EQ(Stored(SetColourKey), "255 0 0");
    EXPECT_EQ(Stored(ClearedColourKey), "0 0 192");

    EXPECT_EQ(StoreTrackColour(TrackColour::Cleared, {1, 128, 255}), 1);
    EXPECT_EQ(ClearedColour, (Colour{1, 128, 255}));
    EXPECT_EQ(SetColour, (Colour{255, 0, 0}));
    EXPECT_EQ(Stored(ClearedColourKey), "1 128 255");
    EXPECT_EQ(Stored(SetColourKey), "255 0 0");
}

TEST_F(SettingsTest, PortChoiceIsWrittenAndReadBack) {
    // COM1 comes last because it is also the fallback of the read; by then the file holds COM2, so
    // the write has to replace a different value.
    const uint16_t ports[] = {PortCom3, PortCom4, PortCom2, PortCom1};
    for (const uint16_t port : ports) {
        SCOPED_TRACE(port);
        SelectedPort = port;
        EXPECT_EQ(WritePortSetting(), 1);
        // The file holds the name of the port and not its numeric code.
        EXPECT_EQ(Stored(PortKey), PortName(port));
        SelectedPort = 0;
        ReadStartupSettings();
        EXPECT_EQ(SelectedPort, port);
    }
}

// Needs no fixture, as the conversion works on text alone and touches neither files nor the
// environment.
TEST(WindowPlaces, TextsGiveAPlaceOrNone) {
    struct Case {
        const char* text;
        std::optional<WindowPlace> place;
    };
    // A place is exactly five numbers, the last being 0 for normal or 1 for maximized. Blanks
    // around the text are allowed, but a missing or extra number, another state, a foreign
    // character or a number out of range rejects the whole text, so no partly filled place comes
    // back.
    const Case cases[] = {
        {"10 20 800 425 0", WindowPlace{10, 20, 800, 425, WindowState::Normal}},
        {" -1280 0 640 480 1 ", WindowPlace{-1280, 0, 640, 480, WindowState::Maximized}},
        {"10 20 800 425", std::nullopt},
        {"10 20 800 425 0 7", std::nullopt},
        {"10 20 800 425 2", std::nullopt},
        {"10 20 800x425 0", std::nullopt},
        {"10 20 99999999999 425 0", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseWindowPlace(c.text), c.place);
        // Texts with a place must also survive the way back: the place is written as text and
        // parsed again.
        if (c.place) {
            EXPECT_EQ(ParseWindowPlace(WindowPlaceText(*c.place)), c.place);
        }
    }
}

TEST_F(SettingsTest, WindowPlacesAreNewKeysBesideTheOldOnes) {
    Store("[ZOVAVA]\nFarbe gesetzt=1 2 3\nSchnittstelle=COM2\nMonitor=1\n");
    // An absent key gives no place, and reading it does not add it to the file, as the final
    // comparison shows.
    EXPECT_EQ(ReadWindowPlace(MainWindowPlaceKey), std::nullopt);
    const WindowPlace main{5, 6, 900, 500, WindowState::Maximized};
    const WindowPlace monitor{0, 425, 700, 175, WindowState::Normal};
    EXPECT_EQ(WriteWindowPlace(MainWindowPlaceKey, main), 1);
    EXPECT_EQ(WriteWindowPlace(MonitorPlaceKey, monitor), 1);
    EXPECT_EQ(ReadWindowPlace(MainWindowPlaceKey), main);
    EXPECT_EQ(ReadWindowPlace(MonitorPlaceKey), monitor);
    EXPECT_EQ(Contents(),
              "[ZOVAVA]\nFarbe gesetzt=1 2 3\nSchnittstelle=COM2\nMonitor=1\n"
              "Hauptfenster=5 6 900 500 1\nMonitorfenster=0 425 700 175 0\n");
}

// What the file system holds at a path, without following a link: enough to see any change.
struct DiskState {
    fs::file_type type;
    // Tells a replaced file from one rewritten in place, even if size and times happen to match.
    ino_t inode;
    off_t size;
    int64_t modified;
    // Catches a change made within the same second as the earlier state.
    long modifiedNanoseconds;

    friend bool operator==(const DiskState&, const DiskState&) = default;
};

// Uses lstat, so for a link the result describes the link itself; the caller resolves the path
// first when it wants the target. A path with nothing there gives a fixed not_found state, so two
// absent paths compare equal.
DiskState StateOf(const fs::path& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        return {fs::file_type::not_found, 0, 0, 0, 0};
    }
    return {fs::symlink_status(path).type(), status.st_ino, status.st_size,
            static_cast<int64_t>(status.st_mtim.tv_sec), status.st_mtim.tv_nsec};
}

// A settings file that is not a regular file, or too large for one, is not read and not written:
// the run goes on with the defaults, says why, and the file stays exactly as it was.
TEST_F(SettingsTest, UnusableFilesGiveTheDefaultsAndStayAsTheyAre) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path, const fs::path& root)> make;
        const char* reason;
    };
    // Returns a maker for a file of the given size. The size is captured by value because the
    // returned function outlives this call. The file begins with valid keys that differ from the
    // defaults, so reading it in spite of its size would show up in the settings.
    const auto sized = [](std::uintmax_t size) {
        return [size](const std::string& path, const fs::path&) {
            std::ofstream(path) << "[ZOVAVA]\nFarbe gesetzt=1 2 3\nMonitor=1\n";
            fs::resize_file(path, size);  // sparse: costs no disk
        };
    };
    const Case cases[] = {
        {"FIFO", [](const std::string& path, const fs::path&) { mkfifo(path.c_str(), 0600); },
         "not a regular file"},
        {"link to a FIFO",
         [](const std::string& path, const fs::path& root) {
             // The FIFO lies in the root, outside the settings folder, so that the folder holds
             // just the link when its entries are counted at the end.
             mkfifo((root / "fifo").c_str(), 0600);
             fs::create_symlink(root / "fifo", path);
         },
         "not a regular file"},
        {"link to /dev/zero",
         [](const std::string& path, const fs::path&) { fs::create_symlink("/dev/zero", path); },
         "not a regular file"},
        {"link to /dev/null",
         [](const std::string& path, const fs::path&) { fs::create_symlink("/dev/null", path); },
         "not a regular file"},
        {"folder", [](const std::string& path, const fs::path&) { fs::create_directory(path); },
         "not a regular file"},
        {"300 MB", sized(300u << 20), "larger than 1 MB: 314572800 bytes"},
        {"one byte above 1 MB", sized((1u << 20) + 1), "larger than 1 MB: 1048577 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code error;
        // Removing the folder deletes the links themselves and does not follow them, so /dev/zero
        // and /dev/null are not touched. The FIFO in the root is removed separately, or the next
        // mkfifo on that name would fail.
        fs::remove_all(folder, error);
        fs::remove(root / "fifo", error);
        fs::create_directories(folder);
        c.make(path, root);
        const DiskState before = StateOf(path);
        // canonical resolves links, so this second state covers the target, while the one before
        // covers the entry at the path itself.
        const DiskState targetBefore = StateOf(fs::canonical(path));
        ResetSettings();
        // Neither the defaults nor the values inside the oversized files, so the checks below
        // prove that the start-up set the defaults itself.
        SetColour = {9, 9, 9};
        MonitorAtStart = 1;

        {
            // Opening a FIFO that has no writer blocks, and /dev/zero has no end, so a read
            // attempt could hang the whole run. The inner block ends the limit's lifetime before
            // the checks.
            const TimeLimit limit(10);
            ReadStartupSettings();
            // After the refusal the writers return 0 where they otherwise return 1, and the port
            // lookup still answers with its default device.
            EXPECT_EQ(StoreTrackColour(TrackColour::Cleared, {1, 1, 1}), 0);
            EXPECT_EQ(WritePortSetting(), 0);
            EXPECT_EQ(WriteMonitorSetting(), 0);
            EXPECT_EQ(PortDevice(PortCom1), "/dev/ttyS0");
        }

        EXPECT_EQ(SetColour, DefaultSetColour);
        EXPECT_EQ(MonitorAtStart, 0);
        // Has to stop the test on failure, since the next two lines dereference the pointer.
        ASSERT_NE(SettingsRefusal(), nullptr);
        EXPECT_EQ(SettingsRefusal()->path, path);
        EXPECT_EQ(SettingsRefusal()->reason, c.reason);
        EXPECT_EQ(StateOf(path), before);
        EXPECT_EQ(StateOf(fs::canonical(path)), targetBefore);
        // Only the unusable entry itself may be in the folder; a temporary file left behind by a
        // refused write would make the count 2.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
}

TEST_F(SettingsTest, AFileOfExactlyOneMegabyteIsRead) {
    std::string text = "[ZOVAVA]\nFarbe gesetzt=1 2 3\nMonitor=1\n;";
    // The filler is one comment line behind the semicolon. The 1 that is subtracted leaves room
    // for the final line end, so the text is 1048576 bytes, the largest size still read; the test
    // above refuses 1048577.
    text += std::string((1u << 20) - text.size() - 1, 'x') + "\n";
    ASSERT_EQ(text.size(), LargestProfileSize);
    Store(text);

    ReadStartupSettings();

    EXPECT_EQ(SettingsRefusal(), nullptr);
    EXPECT_EQ(SetColour, (Colour{1, 2, 3}));
    EXPECT_EQ(MonitorAtStart, 1);
}

// The file is read once; key reads look into the kept text until the file changes on disk, and a
// write keeps what it wrote.
TEST_F(SettingsTest, KeysAreReadFromTheKeptTextUntilTheFileChanges) {
    Store("[ZOVAVA]\nCOM1=/dev/ttyA\n");
    ReadStartupSettings();
    ASSERT_EQ(PortDevice(PortCom1), "/dev/ttyA");

    // Changed in place with its size and times kept: not read again.
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    {
        // Opening for both reading and writing does not empty the file, so only one byte changes:
        // ttyA becomes ttyB with the same size and inode. The block closes the stream, so the byte
        // is on disk before the times are put back.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(Contents().find("ttyA") + 3));
        file.put('B');
    }
    // utimensat expects the access time first and the modification time second, both with their
    // nanoseconds.
    const timespec times[2] = {status.st_atim, status.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(PortDevice(PortCom1), "/dev/ttyA");

    // Another program's save: read again.
    Store("[ZOVAVA]\nCOM1=/dev/ttyUSB7\n");
    EXPECT_EQ(PortDevice(PortCom1), "/dev/ttyUSB7");

    // A write of ours: kept without reading.
    SelectedPort = PortCom3;
    ASSERT_EQ(WritePortSetting(), 1);
    EXPECT_EQ(Contents(), "[ZOVAVA]\nCOM1=/dev/ttyUSB7\nSchnittstelle=COM3\n");
    SelectedPort = 0;
    ReadStartupSettings();
    EXPECT_EQ(SelectedPort, PortCom3);
}

TEST(PortTexts, NamesModesAndDigits) {
    struct Case {
        uint16_t code;
        unsigned digit;
        const char* name;
        const char* mode;
    };
    // Codes that belong to no port give the digit 0 and empty texts instead of an error.
    const Case cases[] = {
        {PortCom1, 1, "COM1", "COM1:9600,n,8,1"},
        {PortCom2, 2, "COM2", "COM2:9600,n,8,1"},
        {PortCom3, 3, "COM3", "COM3:9600,n,8,1"},
        {PortCom4, 4, "COM4", "COM4:9600,n,8,1"},
        {0, 0, "", ""},
        {103, 0, "", ""},
        {104, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(PortDigit(c.code), c.digit);
        EXPECT_EQ(PortName(c.code), c.name);
        EXPECT_EQ(PortModeText(c.code), c.mode);
    }
}

TEST_F(SettingsTest, PortDevicesFromKeysOrDefaults) {
#ifdef _WIN32
    const char* const defaults[] = {"COM1", "COM2", "COM3", "COM4"};
#else
    const char* const defaults[] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
#endif
    const uint16_t ports[] = {PortCom1, PortCom2, PortCom3, PortCom4};
    for (std::size_t i = 0; i < std::size(ports); ++i) {
        SCOPED_TRACE(ports[i]);
        EXPECT_EQ(PortDevice(ports[i]), defaults[i]);
    }
    // Looking up a device only reads. Unlike the start-up, it must not create the file.
    EXPECT_FALSE(fs::exists(path));

    // Key names match in any case and blanks around the equals sign are dropped, so com3 is found.
    // A key without a value, as for COM4, counts as not configured and gives the default.
    Store("[ZOVAVA]\nCOM2=/dev/ttyUSB0\ncom3 = simulator\nCOM4=\n");
    const char* const configured[] = {defaults[0], "/dev/ttyUSB0", "simulator", defaults[3]};
    for (std::size_t i = 0; i < std::size(ports); ++i) {
        SCOPED_TRACE(ports[i]);
        EXPECT_EQ(PortDevice(ports[i]), configured[i]);
    }
    EXPECT_EQ(PortDevice(0), "");
    EXPECT_EQ(PortDevice(103), "");
}

TEST_F(SettingsTest, FilePathFollowsTheEnvironment) {
    const std::string configDir = (root / "own").string();
    const std::string xdg = (root / "xdg").string();
    const std::string home = (root / "home").string();
    struct Case {
        std::optional<std::string> configDir, xdg, home;
        fs::path expectedFolder;
    };
#ifdef _WIN32
    const Case cases[] = {{configDir, xdg, home, configDir}};
#else
    // The first variable that is set and not empty decides: KMR_CONFIG_DIR, then XDG_CONFIG_HOME,
    // both taken as they are, then HOME with .config added. With none of them the path is the bare
    // file name, relative to the working directory.
    const Case cases[] = {
        {configDir, xdg, home, configDir},
        {std::nullopt, xdg, home, xdg},
        {std::string(), xdg, home, xdg},
        {std::nullopt, std::nullopt, home, fs::path(home) / ".config"},
        {std::nullopt, std::string(), home, fs::path(home) / ".config"},
        {std::nullopt, std::nullopt, std::nullopt, fs::path()},
    };
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedFolder.string());
        // Overwrites what SetUp chose; an empty optional stands for a variable that is not set.
        // TearDown restores the old values afterwards.
        SetVariable("KMR_CONFIG_DIR", c.configDir);
        SetVariable("XDG_CONFIG_HOME", c.xdg);
        SetVariable("HOME", c.home);
        EXPECT_EQ(fs::path(SettingsFilePath()), c.expectedFolder / "ZOVAVA.INI");
    }
}

TEST_F(SettingsTest, WriteCreatesMissingFolders) {
    // Two missing levels, so creating only the last folder would not be enough. The members move
    // along so that Contents reads the new place.
    folder = root / "deeper" / "still";
    path = (folder / "ZOVAVA.INI").string();
    SetVariable("KMR_CONFIG_DIR", folder.string());
    EXPECT_EQ(WriteMonitorSetting(), 1);
    EXPECT_EQ(Contents(), std::string("[ZOVAVA]") + NewLine + "Monitor=0" + NewLine);
}

// A file that already holds what is written stays the same file: the start-up, which writes the
// colours back, does not replace it at every run; a value that differs still replaces it.
TEST_F(SettingsTest, WritingTheValueAFileHoldsLeavesTheFile) {
    // All three colour keys have to be present; a missing one would be added by the start-up and
    // so replace the file.
    const std::string text = std::string("[ZOVAVA]") + NewLine + "Farbe gesetzt=1 2 3" + NewLine +
                             "Farbe geloescht=0 0 192" + NewLine + "Farbe hervorgehoben=255 255 0" +
                             NewLine + "Monitor=0" + NewLine;
    Store(text);
    // Gives 0 when the file cannot be examined, which the assertion below rules out for the first
    // reading.
    const auto inode = [this] {
        struct stat status {};
        return stat(path.c_str(), &status) == 0 ? status.st_ino : ino_t{0};
    };
    const ino_t before = inode();
    ASSERT_NE(before, ino_t{0});
    ReadStartupSettings();
    EXPECT_EQ(WriteMonitorSetting(), 1);
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(Contents(), text);

    MonitorAtStart = 1;
    EXPECT_EQ(WriteMonitorSetting(), 1);
    // A changed value is written to a new file that takes the old one's place, hence the different
    // inode.
    EXPECT_NE(inode(), before);
    EXPECT_EQ(Stored(MonitorKey), "1");
}

}  // namespace
