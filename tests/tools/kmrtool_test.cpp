#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/profile.h"
#include "files/program_file.h"
#include "files/settings.h"
#include "model/program.h"
#include "model/variant.h"
#include "tests/support/examples.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

class KmrtoolTest : public testing::Test {
  protected:
    void SetUp() override { dir_ = MakeScratchFolder("kmrtool-test"); }
    void TearDown() override { fs::remove_all(dir_); }

    RunResult Execute(const std::string& arguments) {
        const fs::path out = dir_ / "out.txt";
        const fs::path err = dir_ / "err.txt";
        // A command that blocks fails the test instead of hanging it.
        const std::string command = "timeout 10 " + std::string(KMRTOOL_PATH) + " " + arguments +
                                    " >" + out.string() + " 2>" + err.string();
        const int status = std::system(command.c_str());
        return {WEXITSTATUS(status), ReadText(out), ReadText(err)};
    }

    fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    fs::path dir_;
};

void Put(std::vector<uint8_t>& bytes, std::size_t offset, std::string_view text) {
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

void Put16(std::vector<uint8_t>& bytes, std::size_t offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// A program of 360 positions made byte by byte: track 1 on over 1..100 and 351..360, track 3
// over 180 alone, and a few odd header fields.
std::vector<uint8_t> HandMadeProgram() {
    std::vector<uint8_t> bytes(8528, 0);
    Put(bytes, 0, Variant.magic);
    Put(bytes, 10, "Version 1.2");
    bytes[35] = 1;
    Put16(bytes, 116, 20);   // view first
    Put16(bytes, 118, 300);  // view count
    constexpr std::size_t record = 120;
    for (int n = 1; n <= 16; ++n) {
        Put(bytes, record + 10 * (n - 1), "B" + std::to_string(n));
    }
    Put(bytes, record + 10, "Gl\"ue");
    Put16(bytes, record + 160, 360);
    Put16(bytes, record + 162, 16);
    Put(bytes, record + 164, "******");
    Put(bytes, record + 184, "ABCDEFGH");
    bytes[record + 193] = 3;
    bytes[record + 194] = '1';
    bytes[record + 195] = 150;
    Put16(bytes, record + 196, 12);
    bytes[record + 198] = 0;
    bytes[record + 199] = 12;
    for (int p = 1; p <= 360; ++p) {
        uint16_t word = 0;
        if (p <= 100 || p > 350) {
            word |= 0x0001;
        }
        if (p == 180) {
            word |= 0x0004;
        }
        Put16(bytes, record + 203 + 2 * static_cast<std::size_t>(p - 1), word);
    }
    bytes[record + 8403] = 1;
    Put16(bytes, record + 8404, 1010);
    Put16(bytes, record + 8406, 360);
    return bytes;
}

// A program of 360 positions, given in the whole-record layout, laid out for this build's
// variant: the test tower stores the header, the view, the record's first 203 bytes, the table
// resampled to 72000 words (200 for each of the 360 positions) and the three grid fields.
std::vector<uint8_t> InVariantLayout(const std::vector<uint8_t>& whole) {
    if constexpr (!IsTestTower) {
        return whole;
    }
    constexpr std::size_t record = 120;
    std::vector<uint8_t> tower(whole.begin(), whole.begin() + record + 203);
    for (int p = 0; p < 360; ++p) {
        for (int copy = 0; copy < 200; ++copy) {
            tower.push_back(whole[record + 203 + 2 * p]);
            tower.push_back(whole[record + 203 + 2 * p + 1]);
        }
    }
    tower.insert(tower.end(), whole.begin() + record + 8403, whole.end());
    return tower;
}

TEST_F(KmrtoolTest, InfoPrintsEveryFieldOfAHandMadeFile) {
    const RunResult run = Execute(
        "info " + Write(ProgramFileName("HAND"), InVariantLayout(HandMadeProgram())).string());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string expectedStart =
        "{\n  \"magic\": \"" + std::string(Variant.magic) +
        "\",\n"
        "  \"version\": \"Version 1.2\",\n"
        "  \"modified\": 1,\n"
        "  \"view\": {\n    \"first\": 20,\n    \"count\": 300\n  },\n"
        "  \"positionCount\": 360,\n"
        "  \"trackCount\": 16,\n"
        "  \"reservedText\": \"******\",\n"
        "  \"deviceTag\": \"ABCDEFGH\",\n"
        "  \"selectedTrack\": 3,\n"
        "  \"codeRise\": \"1\",\n"
        "  \"reservedByte\": 150,\n"
        "  \"zeroPoint\": 12,\n"
        "  \"zeroPointBytes\": [0, 12, 0, 0, 0],\n"
        "  \"showGrid\": 1,\n"
        "  \"gridChoice\": 1010,\n"
        "  \"gridSize\": 360,\n"
        "  \"tracks\": [\n"
        "    {\n      \"number\": 1,\n"
        "      \"description\": \"B1\",\n"
        "      \"areas\": [\n        [1, 100],\n        [351, 360]\n"
        "      ]\n    },\n"
        "    {\n      \"number\": 2,\n"
        "      \"description\": \"Gl\\\"ue\",\n"
        "      \"areas\": []\n    },\n"
        "    {\n      \"number\": 3,\n"
        "      \"description\": \"B3\",\n"
        "      \"areas\": [\n        [180, 180]\n      ]\n    },\n";
    EXPECT_EQ(run.out.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(run.out.find("\"number\": 16"), std::string::npos);
    EXPECT_EQ(run.out.substr(run.out.size() - 4), "]\n}\n");
}

TEST_F(KmrtoolTest, AreasGivesTheAngleOfEachEdge) {
    const RunResult run = Execute(
        "areas " + Write(ProgramFileName("HAND"), InVariantLayout(HandMadeProgram())).string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("0001 - 0100       0.00 deg -   100.00 deg"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("0351 - 0360     350.00 deg -   360.00 deg"), std::string::npos);
    EXPECT_NE(run.out.find("0180 - 0180     179.00 deg -   180.00 deg"), std::string::npos);
    EXPECT_EQ(run.out.find("Track 2"), std::string::npos);
}

// Texts of files (and of the settings, and names typed) reach the terminal as characters, with
// their control bytes as escapes: a description holding ESC [31m recolours nothing.
TEST_F(KmrtoolTest, TextsFromFilesReachTheTerminalAsCharactersWithControlsEscaped) {
    std::vector<uint8_t> bytes = HandMadeProgram();
    constexpr std::size_t record = 120;
    Put(bytes, record, std::string("D\xFCse\x80\0\0", 7));
    Put(bytes, record + 20, "\x1B[31m\x81\\");
    Put(bytes, record + 164, std::string("T\xE4xt\0\0", 6));
    const std::string file = Write(ProgramFileName("TEXTS"), InVariantLayout(bytes)).string();
    const std::string config = (dir_ / "config").string();
    fs::create_directories(config);
    setenv("KMR_CONFIG_DIR", config.c_str(), 1);  // for this process and the tool alike
    WritePrivateProfileString(SettingsSection, "COM2", "/dev/tty\x1B]0;x\x07", SettingsFilePath());

    const struct {
        std::string arguments;
        int status;
        std::string shown;  // in the output, or in the error line
    } cases[] = {
        {"areas " + file, 0, "\nTrack 1  Düse€\n"},
        {"areas " + file, 0, "\nTrack 3  \\x1B[31m\\x81\\\\\n"},
        {"info " + file, 0, "\"description\": \"Düse€\""},
        {"info " + file, 0, "\"description\": \"\\u001b[31m\\u0081\\\\\""},
        {"info " + file, 0, "\"reservedText\": \"Täxt\""},
        {"info '" + (dir_ / ProgramFileName("no\x1B[2J")).string() + "'", 1, "no\\x1B[2J."},
        {"ports", 0, "COM2 = /dev/tty\\x1B]0;x\\x07\n"},
        {"ports --json", 0, "\"COM2\": \"/dev/tty\\u001b]0;x\\u0007\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const RunResult run = Execute(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::string& text = c.status == 0 ? run.out : run.err;
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
        EXPECT_EQ(run.out.find('\x1B'), std::string::npos);
        EXPECT_EQ(run.err.find('\x1B'), std::string::npos);
    }
    unsetenv("KMR_CONFIG_DIR");
}

TEST_F(KmrtoolTest, RefusedFilesGiveOneLineAndStatusOne) {
    std::vector<uint8_t> wrongMagic = HandMadeProgram();
    Put(wrongMagic, 0, "XXXXXXXX");
    // Each line names the file and says why it was refused.
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {(dir_ / ProgramFileName("missing")).string(), "No such file or directory"},
        {Write(ProgramFileName("short"), std::vector<uint8_t>(100, 0)).string(), "too short"},
        {Write(ProgramFileName("wrong"), InVariantLayout(wrongMagic)).string(), ""},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        if (IsTestTower && path.ends_with(ProgramFileName("wrong"))) {
            EXPECT_EQ(Execute("info " + path).status, 0);  // the test tower does not check it
            continue;
        }
        const RunResult run = Execute("info " + path);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.empty());
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(path), std::string::npos);
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    }
}

// Nothing but a regular file is opened: a FIFO without a writer, an endless device or a folder
// is refused at once with the load's message.
TEST_F(KmrtoolTest, WhatIsNotARegularFileIsRefusedAtOnce) {
    const fs::path fifo = dir_ / "fifo.KMZ";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir_ / "zero.KMZ");
    fs::create_directory(dir_ / "folder.KMZ");
    for (const std::string& path : {fifo.string(), (dir_ / "zero.KMZ").string(),
                                    (dir_ / "folder.KMZ").string(), std::string("/dev/null")}) {
        for (const char* command : {"info ", "areas "}) {
            SCOPED_TRACE(command + path);
            const RunResult run = Execute(command + path);
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(run.out.empty());
            EXPECT_EQ(run.err,
                      "kmrtool: " + path + ": File could not be loaded (not a regular file)\n");
        }
    }
}

// Bad arguments give one line on standard error and status 2; help and the version go to
// standard output with status 0.
TEST_F(KmrtoolTest, CommandLine) {
    const struct {
        std::string arguments;
        int status;
        std::string start;  // of standard error, or of standard output for status 0
    } cases[] = {
        {"", 2, "kmrtool: A subcommand is required"},
        {"frobnicate x", 2, "kmrtool: frobnicate is no command of kmrtool"},
        {"info", 2, "kmrtool: FILE is required"},
        {"info a b", 2, "kmrtool: The following argument was not expected: b"},
        {"areas --frob x", 2, "kmrtool: The following argument was not expected: --frob"},
        {"render x.KMZ", 2, "kmrtool: -o is required"},
        {"--version", 0, "kmrtool 1.2 for the models S (ZADAREZ, KMr-PCS, 8 tracks, *.KMZ); "},
        {"--help", 0, "Program files of the cam controller"},
        {"info --help", 0, "All fields of a program file, as JSON."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const RunResult run = Execute(c.arguments);
        EXPECT_EQ(run.status, c.status);
        const std::string& text = c.status == 0 ? run.out : run.err;
        EXPECT_EQ(text.rfind(c.start, 0), 0u) << text;
        if (c.status != 0) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_TRUE(run.out.empty());
        }
    }
}

// An output that names the command's own input is refused before anything is written: a picture,
// a table or a report must never take the place of the program it was made from.
TEST_F(KmrtoolTest, AnOutputNeverReplacesItsInput) {
    const fs::path program = dir_ / ProgramFileName("P");
    fs::copy_file(ExamplePath("PACKING"), program);
    const std::string same = (dir_ / "." / program.filename()).string();
    const fs::path table = dir_ / "T.csv";
    std::ofstream(table) << "track,first,last\n";
    const struct {
        std::string arguments;
        std::string line;
    } cases[] = {
        {"render " + program.string() + " -o " + same,
         "kmrtool render: -o names the program file itself\n"},
        {"report " + program.string() + " -o " + same,
         "kmrtool report: -o names the program file itself\n"},
        {"export " + program.string() + " -o " + same,
         "kmrtool export: -o names the program file itself\n"},
        {"import " + table.string() + " -o " + table.string() + " --positions 10 --tracks 8",
         "kmrtool import: -o names the table itself\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const RunResult run = Execute(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.line);
    }
    EXPECT_EQ(ReadText(program), ReadText(ExamplePath("PACKING")));
    EXPECT_EQ(ReadText(table), "track,first,last\n");
}

// The committed samples are what the current code saves, byte for byte. Only the S variant's
// are committed; the others' are written by the build with the current code.
#if KMR_PRODUCT_VARIANT == 2
TEST_F(KmrtoolTest, ExamplesAreUpToDate) {
    ASSERT_EQ(std::system((std::string(MAKE_EXAMPLES_PATH) + " " + dir_.string()).c_str()), 0);
    int compared = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
        const fs::path committed = fs::path(EXAMPLES_DIR) / entry.path().filename();
        SCOPED_TRACE(committed.string());
        ASSERT_TRUE(fs::exists(committed));
        EXPECT_TRUE(ReadText(entry.path()) == ReadText(committed));
        ++compared;
    }
    EXPECT_GT(compared, 0);
}
#endif

// The grid dialog opens with the sample's GridChoice checked and OK takes that button's grid:
// a choice that does not name the sample's GridSize would change the grid on OK.
TEST_F(KmrtoolTest, ExamplesGridChoiceNamesTheirGrid) {
    const uint16_t buttonGrids[] = {360, 720, 1000, 1440, 2000, 4096};
    int checked = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(EXAMPLES_DIR)) {
        SCOPED_TRACE(entry.path().string());
        ASSERT_EQ(LoadProgramFile(entry.path().string()), LoadResult::Loaded);
        ASSERT_GE(Program.GridChoice, 1009);
        ASSERT_LE(Program.GridChoice, 1015);
        if (Program.GridChoice != 1015) {
            EXPECT_EQ(Program.GridSize, buttonGrids[Program.GridChoice - 1009]);
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
