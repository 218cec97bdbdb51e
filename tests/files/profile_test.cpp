/*
 * Checks the reading and writing of INI-style settings files by comparing whole file contents, so
 * that a changed line ending or a lost blank also fails. The fixture gives each of its tests a new
 * folder and one path in it; a test stores raw bytes there, calls the profile functions on the
 * path and reads the bytes back. Reads answer with the default when nothing fits, and writes
 * answer 1 for done and 0 for refused. Later tests turn to links, permissions, folders and special
 * files. The last test needs no file and feeds bytes to the parser directly.
 */
#include "files/profile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/time_limit.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// The ending expected where the file has none to copy, which is the case for a new or an empty
// file.
constexpr const char* NewLine = "\r\n";
#else
constexpr const char* NewLine = "\n";
#endif

// Only the folder is made in advance, not the file at path. Tests rely on that to see a missing
// file, to put a link or folder in its place, or to list exactly what a write left behind.
class ProfileTest : public testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        // create_directory returns false for a folder that already exists, so the loop draws
        // numbers until the folder is new and therefore empty.
        do {
            folder = fs::temp_directory_path() / ("profile_test_" + std::to_string(random()));
        } while (!fs::create_directory(folder));
        path = (folder / "TEST.INI").string();
    }
    void TearDown() override {
        // With an error code, remove_all reports a failed clean-up there instead of throwing out
        // of the fixture.
        std::error_code error;
        fs::remove_all(folder, error);
    }

    // Binary mode keeps CR and LF as given; text mode on Windows would turn each LF into CR LF and
    // spoil the comparisons.
    void Store(const std::string& text) const {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    std::string Contents() const {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder;
    std::string path;
};

// The cut applies to the default too: "COM1" with a limit of 2 gives "CO", and with 0 it gives an
// empty string. A read must not create the file either.
TEST_F(ProfileTest, MissingFileGivesDefaultCutToMaxChars) {
    EXPECT_EQ(GetPrivateProfileString("S", "k", "COM1", 4, path), "COM1");
    EXPECT_EQ(GetPrivateProfileString("S", "k", "COM1", 2, path), "CO");
    EXPECT_EQ(GetPrivateProfileString("S", "k", "COM1", 0, path), "");
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(ProfileTest, ReadsValuesInLfAndCrlfFiles) {
    // The order matters. "top" stands before the first header and so belongs to no section, and
    // the second [alpha] repeats Name and adds Late to show that the search ends with the first
    // section of that name.
    const char* const lines[] = {
        "; comment=not a key",
        "top=before any section",
        "[Alpha]",
        "  Name = value with blanks \t",
        "empty=",
        "quoted=\"  q  \"",
        "single='x'",
        "half=\"abc",
        "eq=a=b",
        "noequals",
        ";Hidden=commented out",
        "[ beta ] trailing text",
        "Name=second",
        "[alpha]",
        "Name=duplicate",
        "Late=only in the second alpha",
    };
    struct Case {
        const char* section;
        const char* key;
        std::size_t maxChars;
        const char* expected;
    };
    // An empty value differs from a missing key: "empty=" gives an empty string, while "noequals"
    // gives the default. The limit counts after trimming, so "value with blanks" cut to 5 is
    // "value". One matching pair of quotes is dropped and the blanks inside it stay, but the lone
    // quote of "half" is kept. Only the first equals sign divides, which leaves "a=b" for eq.
    const Case cases[] = {
        {"Alpha", "Name", 255, "value with blanks"},
        {"ALPHA", "nAmE", 255, "value with blanks"},
        {"alpha", "name", 5, "value"},
        {"alpha", "name", 0, ""},
        {"alpha", "empty", 255, ""},
        {"alpha", "quoted", 255, "  q  "},
        {"alpha", "single", 255, "x"},
        {"alpha", "half", 255, "\"abc"},
        {"alpha", "eq", 255, "a=b"},
        {"alpha", "noequals", 255, "default"},
        {"alpha", "Hidden", 255, "default"},
        {"alpha", "; comment", 255, "default"},
        {"alpha", "Late", 255, "default"},
        {"alpha", "missing", 255, "default"},
        {"Beta", "name", 255, "second"},
        {"gamma", "Name", 255, "default"},
        {"", "top", 255, "default"},
    };
    // A lone CR has to end a line just as LF and CR LF do, so the same expectations run against
    // all three.
    for (const char* ending : {"\n", "\r\n", "\r"}) {
        std::string text;
        for (const char* line : lines) {
            text += std::string(line) + ending;
        }
        Store(text);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << testing::PrintToString(ending) << " " << c.section
                                            << "/" << c.key << " max " << c.maxChars);
            EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "default", c.maxChars, path),
                      c.expected);
        }
    }
}

TEST_F(ProfileTest, LastLineWithoutEndingIsRead) {
    Store("[S]\r\nk= last ");
    EXPECT_EQ(GetPrivateProfileString("s", "K", "d", 255, path), "last");
}

// The start-up writes back what it read; whatever the file's line endings, that must succeed and
// leave the file as it was.
TEST_F(ProfileTest, AValueReadWritesBackUnchanged) {
    // These texts mix endings on purpose. In the third one a lone CR ends the value's line and the
    // CR LF after it forms an empty line; a writer that took both for one ending would lose a
    // byte.
    for (const char* text : {"[S]\nk=0 192 192\r", "[S]\rk=0 192 192\rnext=1\n",
                             "[S]\r\nk=0 192 192\r\r\n", "[S]\nk=0 192 192"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        Store(text);
        // The value has 9 characters and the limit is 11, so nothing is cut before it is written
        // back.
        const std::string value = GetPrivateProfileString("S", "k", "d", 11, path);
        EXPECT_EQ(value, "0 192 192");
        EXPECT_EQ(WritePrivateProfileString("S", "k", value, path), 1);
        EXPECT_EQ(Contents(), text);
    }
}

TEST_F(ProfileTest, WriteCreatesFileAndSection) {
    EXPECT_EQ(WritePrivateProfileString("ZOVAVA", "Monitor", "0", path), 1);
    EXPECT_EQ(Contents(), std::string("[ZOVAVA]") + NewLine + "Monitor=0" + NewLine);
    EXPECT_EQ(GetPrivateProfileString("zovava", "MONITOR", "1", 4, path), "0");
}

// Each write starts from the same file; only the written line may differ afterwards.
TEST_F(ProfileTest, WriteKeepsEveryOtherLine) {
    // The last line has no ending, so the cases can tell replacing it, which adds none, from
    // adding a line after it, which must end it first.
    const std::string crlf =
        "; settings\r\n"
        "[Zovava]\r\n"
        "Farbe gesetzt = 1 2 3 \r\n"
        "Other=x\r\n"
        "\r\n"
        "[Next]\r\n"
        "k=v";
    struct Case {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };
    // A replaced line keeps the file's spelling of the key but loses the blanks around the equals
    // sign. An added line goes before the blank lines that close its section, and a new section is
    // set off by an empty line. In "[S]\nk=1\r" the old CR stays, while the added line ends in LF
    // as the first line does.
    const Case cases[] = {
        {"replace in place, file's spelling of the key", crlf, "ZOVAVA", "farbe GESETZT", "255 0 0",
         "; settings\r\n[Zovava]\r\nFarbe gesetzt=255 0 0\r\nOther=x\r\n\r\n[Next]\r\nk=v"},
        {"new key after the section's last non-blank line", crlf, "zovava", "Monitor", "0",
         "; settings\r\n[Zovava]\r\nFarbe gesetzt = 1 2 3 \r\nOther=x\r\nMonitor=0\r\n\r\n"
         "[Next]\r\nk=v"},
        {"new key after a last line without ending", crlf, "next", "new", "1",
         "; settings\r\n[Zovava]\r\nFarbe gesetzt = 1 2 3 \r\nOther=x\r\n\r\n[Next]\r\nk=v\r\n"
         "new=1\r\n"},
        {"replace the last line without ending", crlf, "Next", "K", "w",
         "; settings\r\n[Zovava]\r\nFarbe gesetzt = 1 2 3 \r\nOther=x\r\n\r\n[Next]\r\nk=w"},
        {"new section at the end", crlf, "Added", "a", "b",
         "; settings\r\n[Zovava]\r\nFarbe gesetzt = 1 2 3 \r\nOther=x\r\n\r\n[Next]\r\nk=v\r\n"
         "\r\n[Added]\r\na=b\r\n"},
        {"LF file keeps LF", "[S]\nk=1\n", "S", "m", "2", "[S]\nk=1\nm=2\n"},
        {"CR file keeps CR", "[S]\rk=1\r", "S", "m", "2", "[S]\rk=1\rm=2\r"},
        {"a last line ending in a lone CR keeps it and its value", "[S]\nk=1\r", "S", "m", "2",
         "[S]\nk=1\rm=2\n"},
        {"a lone CR inside a line ends it", "[S]\nk=1\rj=2\n", "S", "j", "3", "[S]\nk=1\rj=3\n"},
        {"empty section before another", "[S]\n\n[T]\nx=1\n", "s", "k", "v",
         "[S]\nk=v\n\n[T]\nx=1\n"},
        {"commented key is not replaced", "[S]\n;k=old\n", "S", "k", "new", "[S]\n;k=old\nk=new\n"},
        {"only the first of two same sections", "[S]\nk=1\n[s]\nk=2\n", "S", "k", "3",
         "[S]\nk=3\n[s]\nk=2\n"},
        {"empty file", "", "S", "k", "v", std::string("[S]") + NewLine + "k=v" + NewLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store(c.before);
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, path), 1);
        EXPECT_EQ(Contents(), c.after);
    }
}

// Only the round trip is fixed here: the outer blanks are gone after reading, whichever of the two
// calls drops them.
TEST_F(ProfileTest, WrittenValueReadsBackTrimmed) {
    ASSERT_EQ(WritePrivateProfileString("S", "k", "  spaced out  ", path), 1);
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", 255, path), "spaced out");
}

TEST_F(ProfileTest, RefusedNamesLeaveFileAlone) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each name or value here would read back as something else: "]" closes the header early, "="
    // ends the key early, ";" makes a comment, "[" starts a header, and a line break splits the
    // line. A key of blanks counts as empty.
    const Case cases[] = {
        {"", "k", "v"},    {"S", "", "v"},    {"S", "  ", "v"},   {"S]", "k", "v"},
        {"S", "k=", "v"},  {"S", ";k", "v"},  {"S", "[k", "v"},   {"S", "k", "a\nb"},
        {"S\r", "k", "v"}, {"S", "k\n", "v"}, {"S", "k", "a\rb"},
    };
    const std::string before = "[S]\nk=1\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.section << "] " << c.key << "=" << c.value);
        Store(before);
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, path), 0);
        EXPECT_EQ(Contents(), before);
    }
}

// The first write creates the file and the second replaces it, so both ways are checked for
// leftovers.
TEST_F(ProfileTest, WriteLeavesNoTemporaryFile) {
    ASSERT_EQ(WritePrivateProfileString("S", "k", "v", path), 1);
    ASSERT_EQ(WritePrivateProfileString("S", "k", "w", path), 1);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"TEST.INI"});
}

TEST_F(ProfileTest, WriteProtectedFileIsRefusedAndKept) {
    Store("[S]\nk=1\n");
    fs::permissions(path, fs::perms(0444));
    EXPECT_EQ(WritePrivateProfileString("S", "k", "2", path), 0);
    fs::permissions(path, fs::perms(0644));
    EXPECT_EQ(Contents(), "[S]\nk=1\n");
}

// Replacing the name itself would turn the link into a regular file and leave real.ini with the
// old value. A replacement made with default permissions would open a 0600 file to other users.
TEST_F(ProfileTest, WriteGoesThroughALinkAndKeepsAPrivateFilePrivate) {
    const fs::path real = folder / "real.ini";
    { std::ofstream(real, std::ios::binary) << "[S]\nk=1\n"; }
    fs::permissions(real, fs::perms(0600));
    fs::create_symlink(real, path);

    EXPECT_EQ(WritePrivateProfileString("S", "k", "2", path), 1);

    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(Contents(), "[S]\nk=2\n");
    EXPECT_EQ(fs::status(real).permissions(), fs::perms(0600));
}

TEST_F(ProfileTest, MissingFolderOrUnreadableTargetFails) {
    const std::string nowhere = (folder / "missing" / "TEST.INI").string();
    EXPECT_EQ(WritePrivateProfileString("S", "k", "v", nowhere), 0);
    EXPECT_FALSE(fs::exists(nowhere));
    // A folder in place of the file cannot be read, so it is neither read nor replaced.
    fs::create_directory(path);
    EXPECT_EQ(WritePrivateProfileString("S", "k", "v", path), 0);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(GetPrivateProfileString("S", "k", "d", 255, path), "d");
}

// The profile functions themselves, as any caller uses them, refuse what a settings file must not
// be: the file is neither read to its end nor replaced.
TEST_F(ProfileTest, FilesThatAreNoProfileAreNeitherReadNorReplaced) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
    };
    // The large file starts with a valid k=1, so a read that accepted it would return "1" and not
    // the default "d". resize_file fills the rest with zero bytes.
    const Case cases[] = {
        {"FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0600); }},
        {"link to /dev/zero",
         [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
        {"above 1 MB",
         [](const std::string& path) {
             std::ofstream(path) << "[S]\nk=1\n";
             fs::resize_file(path, LargestProfileSize + 1);
         }},
    };
    // Opening a FIFO without a partner can block and /dev/zero has no end, so a failure here could
    // otherwise hang the whole run.
    const TimeLimit limit(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        c.make(path);
        // symlink_status looks at the link itself. Following it would give the type of /dev/zero
        // and hide that the link had been replaced.
        const fs::file_status before = fs::symlink_status(path);

        EXPECT_EQ(GetPrivateProfileString("S", "k", "d", 255, path), "d");
        EXPECT_EQ(WritePrivateProfileString("S", "k", "v", path), 0);

        EXPECT_EQ(fs::symlink_status(path).type(), before.type());
        if (before.type() == fs::file_type::regular) {
            EXPECT_EQ(fs::file_size(path), LargestProfileSize + 1);
        }
    }
}

// The limit itself is still accepted: 1048576 bytes pass and 1048577 do not. The text still holds
// the first result when the second call starts, so its being empty afterwards shows that a refusal
// clears it.
TEST(ProfileBytes, MoreThanOneMegabyteIsRefused) {
    std::string text;
    std::string reason;
    const std::vector<uint8_t> largest(LargestProfileSize, 'x');
    EXPECT_TRUE(ParseProfileBytes(largest, text, reason));
    EXPECT_EQ(text.size(), LargestProfileSize);
    const std::vector<uint8_t> above(LargestProfileSize + 1, 'x');
    EXPECT_FALSE(ParseProfileBytes(above, text, reason));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(reason, "larger than 1 MB: 1048577 bytes");
}

}  // namespace
