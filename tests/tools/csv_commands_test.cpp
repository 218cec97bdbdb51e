/*
 * Drives the kmrtool binary through the shell and judges it by exit status, standard error and the
 * files left in a scratch folder. Tables are written or exported there, imported into program
 * files, and those are compared through the JSON that kmrtool info prints. Accepted tables must
 * survive a further export and import without any change in that JSON. Refused ones must leave no
 * output, with status 1 for a job that failed and 2 for arguments that make no sense.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/examples.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tool_run.h"

// kmrtool export and import as a person runs them: the files they write, read back with
// kmrtool info.

namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, made before it and removed after it, so the fixed file names
// below cannot clash between tests. Within one test the same name means the same file, and a later
// write replaces the earlier one.
class CsvCommandsTest : public testing::Test {
  protected:
    void SetUp() override { dir_ = MakeScratchFolder("kmrtool-csv-test"); }
    void TearDown() override { fs::remove_all(dir_); }

    // A command that blocks fails the test instead of hanging it.
    static ToolRun Kmrtool(const std::string& arguments) {
        return RunTool("timeout 10 " KMRTOOL_PATH, arguments);
    }

    // The command line passes through a shell, so spaces and semicolons in a path need the quotes.
    // A path must not itself contain a single quote, which would end the quoting early.
    static std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

    fs::path Path(const std::string& name) const { return dir_ / name; }

    fs::path Write(const std::string& name, const std::string& text) const {
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a command can open the file.
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }

    // kmrtool info of a program file: every field of its header and record.
    static std::string Info(const fs::path& program) {
        const ToolRun run = Kmrtool("info " + Quoted(program));
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and so compiles
        // only in a void function. After a failure the caller still gets whatever was printed.
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }

    // Export (with exportOptions), then import onto the program itself: the file it gives.
    fs::path RoundTrip(const fs::path& program, const std::string& delimiter,
                       const std::string& exportOptions = "") {
        // Both names are the same on every call, so a second round trip overwrites the first. The
        // program passed in must not be the one named ROUND, or the import would write over its
        // own base.
        const fs::path table = Path("table.csv");
        const fs::path result = Path(ProgramFileName("ROUND"));
        // The same delimiter goes to both commands, while exportOptions reach only the export. The
        // quotes keep the shell from taking a semicolon as the end of the command.
        const std::string option = " --delimiter '" + delimiter + "'";
        const ToolRun exported =
            Kmrtool("export " + Quoted(program) + " -o " + Quoted(table) + option + exportOptions);
        EXPECT_EQ(exported.status, 0) << exported.err;
        const ToolRun imported = Kmrtool("import " + Quoted(table) + " -o " + Quoted(result) +
                                         " --base " + Quoted(program) + option);
        EXPECT_EQ(imported.status, 0) << imported.err;
        // A table that the tool wrote itself must come back without even a warning.
        EXPECT_EQ(imported.err, "");
        return result;
    }

    fs::path dir_;
};

TEST_F(CsvCommandsTest, ExamplesComeBackFromTheirTables) {
    // Three examples, two delimiters and the mark on or off make 12 round trips. The import is
    // never told about the mark, so it has to cope with it unaided.
    for (const char* name : {"PACKING", "DEGREES", "GRAY8"}) {
        for (const char* delimiter : {",", ";"}) {
            for (const char* mark : {"", " --bom"}) {
                SCOPED_TRACE(testing::Message() << name << " " << delimiter << mark);
                const std::string original = Info(ExamplePath(name));
                EXPECT_EQ(Info(RoundTrip(ExamplePath(name), delimiter, mark)), original);
            }
        }
    }
}

TEST_F(CsvCommandsTest, TheMarkAndTheDecimalCommaAreWrittenWhenAsked) {
    const fs::path table = Path("marked.csv");
    const ToolRun exported = Kmrtool("export " + Quoted(ExamplePath("PACKING")) + " -o " +
                                     Quoted(table) + " --delimiter ';' --bom");
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::ifstream in(table, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // rfind from position 0 matches only at the very start of the text. The three bytes are the
    // UTF-8 byte order mark; the last escape ends at the "t" because that is no hex digit, whereas
    // a column name starting with a to f would be swallowed by it.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBFtrack;description;", 0), 0u);
    // The degrees have a decimal comma: no point anywhere in the table.
    EXPECT_NE(text.find(",00"), std::string::npos);
    // This also relies on the descriptions in PACKING having no point in them.
    EXPECT_EQ(text.find('.'), std::string::npos);
}

struct EdgeTable {
    const char* name;
    std::string options;  // the size of the new program and the delimiter
    std::string csv;
    // Track numbers count from 1. The areas are what info should print, in rising order, whatever
    // the order or direction in the table; a track without areas needs json::array(), since an
    // empty brace pair would give null.
    std::vector<std::pair<unsigned, nlohmann::json>> tracks;  // track, its areas
    // A track the table gives no description is expected to be called B and its number, such as
    // B2.
    std::vector<std::pair<unsigned, std::string>> descriptions;
};

// Tables written by hand build new programs; the programs' own tables bring them back.
TEST_F(CsvCommandsTest, HandMadeTablesBuildProgramsThatComeBackFromTheirTables) {
    // An area whose first position is greater than its last runs across the end and is split: 350
    // to 10 of 360 becomes 1 to 10 and 350 to 360. The third row swaps the columns, so "2,1,4096"
    // means last 1, first 4096, and gives 1 to 1 and 4096 to 4096. In the fourth, the degrees
    // disagree with the positions, and the positions decide; the two rows of track 12 add up to
    // one set of areas.
    const EdgeTable tables[] = {
        {"across the end",
         "--positions 360 --tracks 8",
         "track,description,first,last\n1,Feed,350,10\n",
         {{1, {{1, 10}, {350, 360}}}, {2, nlohmann::json::array()}},
         {{1, "Feed"}, {2, "B2"}}},
        {"one position",
         "--positions 1 --tracks 8",
         "track,first,last\r\n1,1,1\r\n8,1,1\r\n",
         {{1, {{1, 1}}}, {8, {{1, 1}}}, {7, nlohmann::json::array()}},
         {{1, "B1"}, {8, "B8"}}},
        {"4096 positions, 16 tracks",
         "--positions 4096 --tracks 16",
         "track,last,first\n16,4096,1\n1,4096,4096\n2,1,4096\n9,2000,1000\n",
         {{16, {{1, 4096}}}, {1, {{4096, 4096}}}, {2, {{1, 1}, {4096, 4096}}}, {9, {{1000, 2000}}}},
         {{16, "B16"}}},
        {"quotes and semicolons in descriptions",
         "--positions 720 --tracks 16 --delimiter ';'",
         "track;description;first;last;first degrees;last degrees\n"
         "3;\"x;y\";1;2;0;1\n4;\"q\"\"r\";5;6;2;3\n5;a,b;7;8;3;4\n12;\"\"\"\";9;9;4;5\n"
         "12;\"\"\"\";700;3;4;5\n",
         {{3, {{1, 2}}}, {4, {{5, 6}}}, {5, {{7, 8}}}, {12, {{1, 3}, {9, 9}, {700, 720}}}},
         {{3, "x;y"}, {4, "q\"r"}, {5, "a,b"}, {12, "\""}, {13, "B13"}}},
    };
    for (const EdgeTable& t : tables) {
        SCOPED_TRACE(t.name);
        const fs::path built = Path(ProgramFileName("BUILT"));
        const ToolRun run = Kmrtool("import " + Quoted(Write("hand.csv", t.csv)) + " -o " +
                                    Quoted(built) + " " + t.options);
        // Stops the whole test, because parsing the info of a program that was not built would
        // only throw.
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string info = Info(built);
        const nlohmann::json program = nlohmann::json::parse(info);
        for (const auto& [track, areas] : t.tracks) {
            // The JSON array counts from 0, so track 1 is element 0. The program is const, and a
            // const lookup past the end is undefined in this JSON library, so a row may name only
            // tracks that info lists.
            EXPECT_EQ(program["tracks"][track - 1]["areas"], areas) << "track " << track;
        }
        for (const auto& [track, description] : t.descriptions) {
            EXPECT_EQ(program["tracks"][track - 1]["description"], description) << track;
        }
        // What the editor's New gives for the size.
        EXPECT_EQ(program["gridSize"], 4096);
        EXPECT_EQ(program["codeRise"], "2");
        EXPECT_EQ(program["zeroPoint"], 0);
        const std::string delimiter = t.options.ends_with("';'") ? ";" : ",";
        // Compares the whole printed text, so fields that the checks above do not name must
        // survive as well.
        EXPECT_EQ(Info(RoundTrip(built, delimiter)), info);
    }
}

TEST_F(CsvCommandsTest, NewProgramsTakeTheSizeGiven) {
    // A header without rows is a valid table, and the size then comes from the options alone.
    const fs::path table = Write("t.csv", "track,first,last\n");
    const fs::path built = Path(ProgramFileName("NEW"));
    ASSERT_EQ(Kmrtool("import " + Quoted(table) + " -o " + Quoted(built) +
                      " --positions 1000 --tracks 12")
                  .status,
              0);
    const nlohmann::json program = nlohmann::json::parse(Info(built));
    EXPECT_EQ(program["positionCount"], 1000);
    EXPECT_EQ(program["trackCount"], 12);
    EXPECT_EQ(program["view"]["first"], 0);
    EXPECT_EQ(program["view"]["count"], 100);
}

// The atomic save replaces the base only with the whole new file.
TEST_F(CsvCommandsTest, TheBaseMayBeTheOutput) {
    const fs::path program = Path(ProgramFileName("SAME"));
    // Works on a copy, since the import overwrites its base.
    fs::copy_file(ExamplePath("PACKING"), program);
    const std::string before = Info(program);
    const ToolRun run =
        Kmrtool("import " + Quoted(Write("t.csv", "track,description,first,last\n2,Dry,5,9\n")) +
                " -o " + Quoted(program) + " --base " + Quoted(program));
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json expected = nlohmann::json::parse(before);
    // Import clears the areas of every track up to the track count, including those the table does
    // not mention, and then sets the table's own. Tracks beyond the count keep what the base had,
    // and so do all descriptions except that of track 2.
    for (auto& track : expected["tracks"]) {
        if (track["number"] <= expected["trackCount"]) {
            track["areas"] = nlohmann::json::array();
        }
    }
    expected["tracks"][1]["areas"] = {{5, 9}};
    expected["tracks"][1]["description"] = "Dry";
    EXPECT_EQ(nlohmann::json::parse(Info(program)), expected);
}

struct RefusedTable {
    // The message is only the part that follows the program name and the table's path, and only
    // its beginning needs to be given.
    std::string csv;
    std::string message;
};

TEST_F(CsvCommandsTest, ARefusedTableWritesNothingAndNamesTheLine) {
    const RefusedTable tables[] = {
        {"track,first,last\n1,1,2\n1,1,2\n1,1,2\n1,1,2\n1,1,2\n1,1,5000\n",
         "line 7: last position 5000 is beyond 4096"},
        {"track,first,last\n17,1,2\n", "line 2: track 17 is beyond 16"},
        {"track,description,first,last\n1,\"open,1,2\n", "line 2, column 2: the quote that opens"},
        {"track,description,first,last\n1,\xe4\xb8\xad,1,2\n",
         "line 2: description \"\xe4\xb8\xad\" has the character U+4E2D"},
        {"track;first;last\n", "line 1, column 1: unknown column \"track;first;last\""},
    };
    const fs::path existing = Path(ProgramFileName("KEPT"));
    fs::copy_file(ExamplePath("DEGREES"), existing);
    const std::string kept = ReadText(existing);
    for (const RefusedTable& t : tables) {
        SCOPED_TRACE(t.csv);
        const fs::path table = Write("bad.csv", t.csv);
        const fs::path fresh = Path(ProgramFileName("FRESH"));
        const ToolRun run = Kmrtool("import " + Quoted(table) + " -o " + Quoted(fresh) +
                                    " --positions 4096 --tracks 16");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.find("kmrtool: " + table.string() + ": " + t.message), 0u) << run.err;
        EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(fresh));
        // The same table again, now onto a program that exists: a refusal must leave its bytes as
        // they were.
        EXPECT_EQ(Kmrtool("import " + Quoted(table) + " -o " + Quoted(existing) + " --base " +
                          Quoted(existing))
                      .status,
                  1);
        EXPECT_EQ(ReadText(existing), kept);
    }
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left.size(), 2u);  // the table and the kept program, no temporary file
}

TEST_F(CsvCommandsTest, FilesThatCannotBeReadFailTheJob) {
    const fs::path table = Write("t.csv", "track,first,last\n1,1,2\n");
    const fs::path out = Path(ProgramFileName("OUT"));
    // The size is valid here, so the absent table is the only reason to fail.
    const ToolRun noTable = Kmrtool("import " + Quoted(Path("none.csv")) + " -o " + Quoted(out) +
                                    " --positions 10 --tracks 8");
    EXPECT_EQ(noTable.status, 1);
    EXPECT_NE(noTable.err.find("none.csv: the table could not be read"), std::string::npos)
        << noTable.err;
    // The table serves as its own base: it exists and can be opened, but it is not a program file.
    const ToolRun badBase =
        Kmrtool("import " + Quoted(table) + " -o " + Quoted(out) + " --base " + Quoted(table));
    EXPECT_EQ(badBase.status, 1);
    EXPECT_NE(badBase.err.find("t.csv: "), std::string::npos) << badBase.err;
    const ToolRun badProgram = Kmrtool("export " + Quoted(table) + " -o " + Quoted(Path("x.csv")));
    EXPECT_EQ(badProgram.status, 1);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(Path("x.csv")));
}

TEST_F(CsvCommandsTest, BadArgumentsEndWithTwo) {
    // The table and the base are both good, so that status 2 can come only from the arguments.
    const std::string table = Quoted(Write("t.csv", "track,first,last\n"));
    const std::string out = " -o " + Quoted(Path(ProgramFileName("OUT")));
    const std::string base = " --base " + Quoted(ExamplePath("PACKING"));
    // A new program needs either a base or both sizes, never a mix: the first four lines break
    // that. The next three leave the ranges, with 5000 and 0 positions and 17 tracks. The rest
    // give a delimiter that is not accepted or leave out the output.
    const std::string lines[] = {
        "import " + table + out,
        "import " + table + out + base + " --positions 10 --tracks 8",
        "import " + table + out + " --positions 10",
        "import " + table + out + " --tracks 8",
        "import " + table + out + " --positions 5000 --tracks 8",
        "import " + table + out + " --positions 0 --tracks 8",
        "import " + table + out + " --positions 10 --tracks 17",
        "import " + table + out + base + " --delimiter :",
        "import " + table + base,
        "export " + Quoted(ExamplePath("PACKING")),
        "export " + Quoted(ExamplePath("PACKING")) + " -o " + Quoted(Path("x.csv")) +
            " --delimiter tab",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const ToolRun run = Kmrtool(line);
        EXPECT_EQ(run.status, 2);
        // Exactly one line on standard error, so no usage text follows the message.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_FALSE(fs::exists(Path(ProgramFileName("OUT"))));
    EXPECT_FALSE(fs::exists(Path("x.csv")));
}

}  // namespace
