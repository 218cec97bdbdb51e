/*
 * Runs the tool as a child process and checks the plain text it prints for a program. Apart from
 * the samples, the inputs are made here: a small CSV table is written to a scratch folder and
 * imported into a program file, which the text command or git then reads. The last test commits
 * two versions of such a program to a repository in the scratch folder, so the diff it checks
 * comes from git calling the tool on both versions.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/examples.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tool_run.h"

// kmrtool text, the form of a program that version control diffs, and git using it.

namespace {

namespace fs = std::filesystem;

// Keeps a path with spaces one word for the shell. The path itself must hold no single quote,
// which would end the quoting early.
std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// A run that hangs is ended by timeout after 10 seconds with exit status 124, so it cannot hold up
// the whole test program.
ToolRun Kmrtool(const std::string& arguments) {
    return RunTool("timeout 10 " KMRTOOL_PATH, arguments);
}

// The newline that ends the text adds no empty last line, and an empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Compares whole lines, so anything extra at the end of a cam's line counts as a mismatch; the
// order of the lines does not matter.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class TextFormTest : public testing::Test {
  protected:
    void SetUp() override { dir_ = MakeScratchFolder("kmrtool-text-test"); }
    void TearDown() override { fs::remove_all(dir_); }

    // A program made by import from a table, on a new program of the given size.
    fs::path Imported(const std::string& name, const std::string& table, const std::string& size) {
        const fs::path csv = dir_ / (name + ".csv");
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the tool reads the file.
        std::ofstream(csv, std::ios::binary) << table;
        const fs::path program = dir_ / ProgramFileName(name);
        const ToolRun run =
            Kmrtool("import " + Quoted(csv) + " -o " + Quoted(program) + " " + size);
        // EXPECT, because ASSERT cannot be used in a function that returns a value. After a failed
        // import the caller still gets the path.
        EXPECT_EQ(run.status, 0) << run.err;
        return program;
    }

    fs::path dir_;
};

TEST_F(TextFormTest, EachCamIsOneLineThatNamesItsTrack) {
    struct Case {
        const char* name;
        std::string table;
        std::string size;
        std::vector<std::string> expected;
    };
    // The degrees run from the start of the first position to the end of the last. For 3900-0200
    // of 4096 that is 3899 × 360 / 4096 = 342.69 and 200 × 360 / 4096 = 17.58. A single position
    // of one therefore spans 0.00 to 360.00.
    const Case cases[] = {
        {"across the end",
         "track,description,first,last\n3,Knife,3900,200\n1,Feed,5,6\n",
         "--positions 4096 --tracks 8",
         {"positions 4096", "track 1 description \"Feed\"", "track 1 cam 0005-0006 0.35-0.53 deg",
          "track 3 cam 3900-0200 342.69-17.58 deg (across the end)"}},
        {"one position per revolution",
         "track,first,last\n2,1,1\n",
         "--positions 1 --tracks 8",
         {"positions 1", "track 2 cam 0001-0001 0.00-360.00 deg"}},
        {"sixteen tracks",
         "track,first,last\n16,10,20\n",
         "--positions 100 --tracks 16",
         {"tracks 16", "track 16 cam 0010-0020 32.40-72.00 deg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun text = Kmrtool("text " + Quoted(Imported("EDGE", c.table, c.size)));
        ASSERT_EQ(text.status, 0) << text.err;
        const std::vector<std::string> lines = Lines(text.out);
        for (const std::string& line : c.expected) {
            EXPECT_TRUE(HasLine(lines, line)) << line << "\nin:\n" << text.out;
        }
    }
}

// A sample's text form names each of its cams once and is the same on every run.
TEST_F(TextFormTest, TheSamplesGiveStableText) {
    for (const char* name : {"PACKING", "DEGREES", "GRAY8"}) {
        SCOPED_TRACE(name);
        const ToolRun first = Kmrtool("text " + Quoted(ExamplePath(name)));
        const ToolRun second = Kmrtool("text " + Quoted(ExamplePath(name)));
        ASSERT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(first.out, second.out);
        // The leading newline ties the match to the start of a line.
        EXPECT_NE(first.out.find("\ntrack 1 description "), std::string::npos);
    }
}

// Through git's textconv, a changed cam is one removed and one added line of the diff.
TEST_F(TextFormTest, GitShowsAChangedCamAsOneChangedLine) {
    const fs::path repository = dir_ / "plant";
    fs::create_directories(repository);
    const auto git = [&repository](const std::string& arguments) {
        return RunTool("git -C " + Quoted(repository), arguments);
    };
    ASSERT_EQ(git("init -q").status, 0);
    // A commit needs an identity; setting it in the repository makes the test independent of the
    // machine's own git settings.
    git("config user.email plant@example.invalid");
    git("config user.name Plant");
    // Git appends the name of a file holding one version to this command and diffs what the
    // command prints. The inner quotes keep the command and its argument one value.
    git("config diff.kmz.textconv '" KMRTOOL_PATH " text'");
    std::ofstream(repository / ".gitattributes") << "*." PROGRAM_EXTENSION " diff=kmz\n";

    const std::string table = "track,description,first,last\n1,Feed,1,1024\n3,Knife,3900,200\n";
    const fs::path program = repository / ProgramFileName("PRESS");
    fs::copy_file(Imported("PRESS", table, "--positions 4096 --tracks 8"), program);
    ASSERT_EQ(git("add -A").status, 0);
    ASSERT_EQ(git("commit -q -m first").status, 0);

    std::string changed = table;
    // Both texts are 8 characters long, so the cam's first position changes and the rest of the
    // table stays.
    changed.replace(changed.find("3900,200"), 8, "3950,200");
    fs::copy_file(Imported("PRESS2", changed, "--positions 4096 --tracks 8"), program,
                  fs::copy_options::overwrite_existing);
    ASSERT_EQ(git("commit -q -a -m second").status, 0);

    // The empty format drops the commit's header and leaves the patch of the second commit. Git
    // log applies textconv by default.
    const ToolRun diff = git("log -p -1 --format=");
    ASSERT_EQ(diff.status, 0) << diff.err;
    std::vector<std::string> changes;
    for (const std::string& line : Lines(diff.out)) {
        // The file headers of a patch also begin with a minus or plus sign, three of them, and are
        // not changes.
        if ((line.starts_with('-') || line.starts_with('+')) && !line.starts_with("---") &&
            !line.starts_with("+++")) {
            changes.push_back(line);
        }
    }
    EXPECT_EQ(changes, (std::vector<std::string>{
                           "-track 3 cam 3900-0200 342.69-17.58 deg (across the end)",
                           "+track 3 cam 3950-0200 347.08-17.58 deg (across the end)"}))
        << diff.out;
}

}  // namespace
