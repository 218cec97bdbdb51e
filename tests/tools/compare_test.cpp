#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "device/transfer_image.h"
#include "files/program_file.h"
#include "model/areas.h"
#include "model/gray.h"
#include "model/program.h"
#include "model/variant.h"
#include "tests/support/examples.h"
#include "tests/support/kmr_sim_process.h"
#include "tests/support/tool_run.h"

// kmrtool compare, and send with --verify and --backup, against files, the built-in simulator
// and kmr-sim on a pseudo-terminal.

namespace {

namespace fs = std::filesystem;

ToolRun Kmrtool(const std::string& arguments) {
    return RunTool(KMRTOOL_PATH, arguments);
}

class CompareTest : public testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("compare-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        base = Save("BASE", [](ProgramRecord&) {});
    }
    void TearDown() override { fs::remove_all(folder); }

    // The base program, changed by edit, saved in the folder under stem: 4096 positions, an area
    // on track 1 and one at the end of the variant's last track, a named track 1, a grid, and a
    // description longer than the 8 bytes a controller keeps of it.
    fs::path Save(const std::string& stem, const std::function<void(ProgramRecord&)>& edit) {
        InitialiseProgram();
        SetArea(1, {101, 200});
        SetArea(DefaultTrackCount, {4000, 4096});
        SetSlotText(Program.TrackDescription[0], "Feed");
        SetSlotText(Program.TrackDescription[2], "Conveyor1");
        Program.ShowGrid = 1;
        Program.GridSize = 360;
        edit(Program);
        const fs::path path = folder / ProgramFileName(stem);
        EXPECT_EQ(SaveProgramFile(path.string()), SaveResult::Saved);
        return path;
    }

    fs::path folder;
    fs::path base;
};

// Two files: status 0 and "equal", or 1 and every difference, in the order of the header, the
// descriptions and the tracks.
TEST_F(CompareTest, TwoFilesTellEveryDifference) {
    const std::string tracks = std::to_string(DefaultTrackCount);
    struct Case {
        const char* name;
        std::function<void(ProgramRecord&)> edit;
        std::string differences;  // empty: equal
    };
    const Case cases[] = {
        {"equal", [](ProgramRecord&) {}, ""},
        {"one bit", [](ProgramRecord& r) { ClearTrackBit(r.TrackTable, 149, 1); },
         "  track 1 differs at:\n    0150 - 0150      13.10 deg -    13.18 deg   on in A\n"},
        {"the last position of the last track",
         [](ProgramRecord& r) { ClearTrackBit(r.TrackTable, 4095, DefaultTrackCount); },
         "  track " + tracks +
             " differs at:\n    4096 - 4096     359.91 deg -   360.00 deg   on in A\n"},
        // Each side's runs named: where the cam was, and where it is.
        {"a cam moved ten positions later",
         [](ProgramRecord& r) {
             ClearArea(1, {101, 200}, r.TrackTable);
             SetArea(1, {111, 210}, r.TrackTable);
         },
         "  track 1 differs at:\n"
         "    0101 - 0110       8.79 deg -     9.67 deg   on in A\n"
         "    0201 - 0210      17.58 deg -    18.46 deg   on in B\n"},
        {"position count", [](ProgramRecord& r) { r.PositionCount = 1000; },
         "  position count: A 4096, B 1000\n  tracks: not comparable, the position counts "
         "differ\n"},
        {"track count", [](ProgramRecord& r) { r.TrackCount = 12; },
         "  track count: A " + tracks + ", B 12\n"},
        {"zero point", [](ProgramRecord& r) { r.ZeroPoint = 99; }, "  zero point: A 1, B 100\n"},
        {"code rise", [](ProgramRecord& r) { r.CodeRise = '1'; }, "  code rise: A 2, B 1\n"},
        {"grid",
         [](ProgramRecord& r) {
             r.ShowGrid = 0;
             r.GridChoice = 1015;
             r.GridSize = 720;
         },
         "  grid shown: A 1, B 0\n  grid choice: A 1014, B 1015\n  grid size: A 360, B 720\n"},
        {"descriptions, in the file's character set",
         [](ProgramRecord& r) {
             SetSlotText(r.TrackDescription[1], "S\xE4ge");
             SetSlotText(r.TrackDescription[2], "Conveyor2");
         },
         "  description of track 2: A \"B2\", B \"S\xC3\xA4ge\"\n"
         "  description of track 3: A \"Conveyor1\", B \"Conveyor2\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path other = Save("OTHER", c.edit);
        const ToolRun run = Kmrtool("compare " + base.string() + " " + other.string());
        const std::string names = "A: " + base.string() + "\nB: " + other.string() + "\n";
        EXPECT_EQ(run.status, c.differences.empty() ? 0 : 1) << run.err;
        EXPECT_EQ(run.out,
                  names + (c.differences.empty() ? "The programs are equal.\n"
                                                 : "The programs differ:\n" + c.differences));
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(CompareTest, JsonGivesTheSameDifferences) {
    const fs::path other = Save("OTHER", [](ProgramRecord& r) {
        r.ZeroPoint = 9;
        SetArea(2, {1, 2}, r.TrackTable);
        SetArea(2, {2048, 2048}, r.TrackTable);
        SetSlotText(r.TrackDescription[1], "Glue");
    });
    const ToolRun run = Kmrtool("compare --json " + base.string() + " " + other.string());
    EXPECT_EQ(run.status, 1) << run.err;
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(run.out);
    const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(R"({
        "a": {"file": ")" + base.string() + R"("},
        "b": {"file": ")" + other.string() + R"("},
        "equal": false,
        "header": [{"field": "zeroPoint", "a": 1, "b": 10}],
        "descriptions": [{"track": 2, "a": "B2", "b": "Glue"}],
        "tracksComparable": true,
        "tracks": [{"track": 2, "areas": [
            {"first": 1, "last": 2, "firstDegrees": 0.0, "lastDegrees": 0.17578125, "on": "B"},
            {"first": 2048, "last": 2048, "firstDegrees": 179.912109375, "lastDegrees": 180.0,
             "on": "B"}
        ]}]
    })");
    EXPECT_EQ(json, expected);

    const ToolRun equal = Kmrtool("compare --json " + base.string() + " " + base.string());
    EXPECT_EQ(equal.status, 0);
    const nlohmann::ordered_json same = nlohmann::ordered_json::parse(equal.out);
    EXPECT_EQ(same["equal"], true);
    EXPECT_EQ(same["tracks"], nlohmann::ordered_json::array());

    const fs::path smaller = Save("SMALLER", [](ProgramRecord& r) { r.PositionCount = 360; });
    const ToolRun sizes = Kmrtool("compare --json " + base.string() + " " + smaller.string());
    const nlohmann::ordered_json notComparable = nlohmann::ordered_json::parse(sizes.out);
    EXPECT_EQ(notComparable["tracksComparable"], false);
    EXPECT_EQ(notComparable["header"][0]["field"], "positionCount");
}

// A controller holds no grid and 8 bytes of each description: a file it was sent to compares
// equal with it; a file it was not sent to differs in its tracks.
TEST_F(CompareTest, AFileAgainstTheControllersProgram) {
    KmrSimProcess sim({"--program", base.string(), "--speed", "0"});
    ASSERT_FALSE(sim.path.empty());
    const ToolRun same = Kmrtool("compare " + base.string() + " --port " + sim.path);
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "A: " + base.string() + "\nB: the controller on " + sim.path +
                            "\nThe programs are equal.\n");

    const fs::path other =
        Save("OTHER", [](ProgramRecord& r) { ClearTrackBit(r.TrackTable, 149, 1); });
    const ToolRun differs = Kmrtool("compare " + other.string() + " --port " + sim.path);
    EXPECT_EQ(differs.status, 1) << differs.err;
    EXPECT_NE(differs.out.find("The programs differ:\n  track 1 differs at:\n    0150 - 0150"),
              std::string::npos)
        << differs.out;
    const ToolRun json = Kmrtool("compare --json " + other.string() + " --port " + sim.path);
    EXPECT_EQ(nlohmann::ordered_json::parse(json.out)["b"],
              nlohmann::ordered_json({{"port", sim.path}}));
    EXPECT_EQ(sim.Stop(), 0);

    // The built-in simulator starts empty.
    const ToolRun empty = Kmrtool("compare " + base.string() + " --port simulator");
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.out.find("  track 1 differs at:\n    0101 - 0200"), std::string::npos);
}

// Status 2, one line, nothing compared: when the arguments, a file or the controller fail; 3
// when the controller could not be reached at all.
TEST_F(CompareTest, NothingComparedEndsWithStatusTwoOrThree) {
    KmrSimProcess sim({"--speed", "0", "--fault", "wrong-byte:R:1"});
    ASSERT_FALSE(sim.path.empty());
    const std::string missing = (folder / ProgramFileName("NONE")).string();
    struct Case {
        std::string arguments;
        std::string error;  // the start of the one line
        int status = 2;
    };
    const Case cases[] = {
        {base.string(), "kmrtool compare: give two program files, or one program file and --port"},
        {base.string() + " " + base.string() + " --port simulator",
         "kmrtool compare: give two program files, or one program file and --port"},
        {base.string() + " " + base.string() + " " + base.string(),
         "kmrtool: The following argument was not expected: " + base.string()},
        {"--port simulator", "kmrtool: A is required"},
        {missing + " " + base.string(), "kmrtool: " + missing + ": File could not be loaded"},
        {base.string() + " " + missing, "kmrtool: " + missing + ": File could not be loaded"},
        {missing + " --port simulator", "kmrtool: " + missing + ": File could not be loaded"},
        {base.string() + " --port " + sim.path,
         "kmrtool: compare failed: reading the controller's program: a wrong byte (0x15 instead "
         "of ACK) at the opening handshake"},
        {base.string() + " --port /dev/kmr-no-such-port",
         "kmrtool: the port could not be opened: /dev/kmr-no-such-port", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = Kmrtool("compare " + c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

// The byte of the image that holds track t at device position k, for kmr-sim's flip-bit.
std::string TableByte(uint16_t k) {
    return std::to_string(VariantImageLayout.tableOffset + GrayEncode(k));
}

// The controller stores a bit other than the one sent: the verify names the first difference
// in one line and ends with 1. A read-back that fails is a failed verify too.
TEST_F(CompareTest, AVerifyThatFails) {
    const std::string name = base.string();
    struct Case {
        std::string fault;
        std::string error;
    };
    const Case cases[] = {
        // Device position 100 is position 101 with zero point 0 and code rise 2; bit 2 is track 3.
        {"flip-bit:W:" + TableByte(100) + ":2",
         "verify failed: track 3 differs at position 0101 (8.79 deg), on in the controller"},
        {"flip-bit:W:" + TableByte(0),
         "verify failed: track 1 differs at position 0001 (0.00 deg), on in the controller"},
        // Track 1 is on from position 101 in the file: the controller lost that bit.
        {"flip-bit:W:" + TableByte(100),
         "verify failed: track 1 differs at position 0101 (8.79 deg), on in " + name},
        // The code rise '2' (0x32) with bit 0 changed is '3': the whole table turns round.
        {"flip-bit:W:13", "verify failed: code rise 2 in " + name + ", 3 in the controller"},
        // 'F' with bit 0 changed is 'G'.
        {"flip-bit:W:32", "verify failed: description of track 1 \"Feed\" in " + name +
                              ", \"Geed\" in the controller"},
        {"bad-check:R:3", "verify failed: the program could not be read back: 1 of " +
                              std::to_string(VariantImageLayout.blocks()) +
                              " blocks came with a bad check byte (block 4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        KmrSimProcess sim({"--speed", "0", "--fault", c.fault});
        ASSERT_FALSE(sim.path.empty());
        const ToolRun run = Kmrtool("send " + name + " --verify --port " + sim.path);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "kmrtool: " + c.error + "\n");
    }
    // Without --verify the same send succeeds: only the read-back finds the fault.
    KmrSimProcess sim({"--speed", "0", "--fault", "flip-bit:W:" + TableByte(100)});
    ASSERT_FALSE(sim.path.empty());
    EXPECT_EQ(Kmrtool("send " + name + " --port " + sim.path).status, 0);
}

// Backup, write, verify: the backup holds the controller's old program, the controller the new.
TEST_F(CompareTest, SendWithBackupAndVerify) {
    KmrSimProcess sim({"--program", ExamplePath("GRAY8"), "--speed", "0"});
    ASSERT_FALSE(sim.path.empty());
    const fs::path backup = folder / ProgramFileName("BACKUP");
    const ToolRun run = Kmrtool("send " + base.string() + " --port " + sim.path + " --backup " +
                                backup.string() + " --verify");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Kmrtool("compare " + ExamplePath("GRAY8") + " --port " + sim.path).status, 1);
    EXPECT_EQ(Kmrtool("compare " + base.string() + " --port " + sim.path).status, 0);
    // The backup is what receive would have written.
    const fs::path received = folder / ProgramFileName("RECEIVED");
    ASSERT_EQ(Kmrtool("send " + ExamplePath("GRAY8") + " --port " + sim.path).status, 0);
    ASSERT_EQ(Kmrtool("receive --port " + sim.path + " -o " + received.string()).status, 0);
    EXPECT_EQ(Kmrtool("info " + backup.string()).out, Kmrtool("info " + received.string()).out);
    EXPECT_EQ(sim.Stop(), 0);

    EXPECT_EQ(Kmrtool("send " + base.string() + " --port simulator --verify").status, 0);
}

// A backup that cannot be read or saved: nothing is written, which a receive of the
// controller's program shows.
TEST_F(CompareTest, ABackupThatFailsWritesNothing) {
    const std::string blocks = std::to_string(VariantImageLayout.blocks());
    struct Case {
        const char* name;
        std::string fault;  // empty: none
        std::string backup;
        std::string error;
    };
    const std::string missingFolder = (folder / "none" / ProgramFileName("BACKUP")).string();
    const std::string backup = (folder / ProgramFileName("BACKUP")).string();
    const Case cases[] = {
        {"a folder that does not exist", "", missingFolder,
         "send failed: the backup could not be saved: " + missingFolder +
             ": Error creating file (No such file or directory); nothing written"},
        {"a damaged block", "bad-check:R:0", backup,
         "send failed: the backup could not be read: 1 of " + blocks +
             " blocks came with a bad check byte (block 1); nothing written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"--program", ExamplePath("GRAY8"), "--speed", "0"};
        if (!c.fault.empty()) {
            arguments.insert(arguments.end(), {"--fault", c.fault});
        }
        KmrSimProcess sim(arguments);
        ASSERT_FALSE(sim.path.empty());
        const ToolRun run = Kmrtool("send " + base.string() + " --port " + sim.path +
                                    " --verify --backup " + c.backup);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "kmrtool: " + c.error + "\n");
        EXPECT_FALSE(fs::exists(c.backup));
        const fs::path held = folder / ProgramFileName("HELD");
        ASSERT_EQ(
            Kmrtool("receive --accept-damaged --port " + sim.path + " -o " + held.string()).status,
            0);
        EXPECT_EQ(Kmrtool("compare " + held.string() + " " + ExamplePath("GRAY8")).status, 0);
        fs::remove(held);
    }
    // The backup would replace the file to send before it is read: refused before the port.
    const ToolRun same = Kmrtool("send " + base.string() + " --port /dev/kmr-no-such-port" +
                                 " --backup " + base.string());
    EXPECT_EQ(same.status, 2);
    EXPECT_EQ(same.err, "kmrtool send: --backup " + base.string() + " is the file to send\n");
}

}  // namespace
