#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/syscall_faults.h"

#include "model/variant.h"
#include "tests/support/examples.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int status;
    std::string err;
};

const QColor Set(0, 192, 192), Cleared(0, 0, 192), White(255, 255, 255);

class RenderTest : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = MakeScratchFolder("kmrtool-render");
        fs::create_directories(dir_ / "config");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Run with a settings folder of its own and no display, after a prefix that runs it
    // (strace) when given; a render that blocks fails instead of hanging.
    RunResult Render(const std::string& arguments, const std::string& prefix = "") {
        const fs::path err = dir_ / "err.txt";
        const std::string command =
            "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "
            "KMR_CONFIG_DIR=" +
            (dir_ / "config").string() + " timeout 60 " + prefix + KMRTOOL_PATH + " render " +
            arguments + " >/dev/null 2>" + err.string();
        const int status = std::system(command.c_str());
        return {WEXITSTATUS(status), ReadText(err)};
    }
    std::string Out() const { return (dir_ / "out.png").string(); }

    fs::path dir_;
};

long Lines(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

// The diagram lies at (80, 80) with a border of two pixels; the samples' tracks (8 in the S
// variant, 16 in the others) below the ruler.
QPoint TrackPoint(const QImage& image, double fraction, int track) {
    const int left = 4 * (image.width() / 50) + 2;
    const int width = image.width() - left - 2;
    const int height = image.height() - 100 - 4;
    return QPoint(left + static_cast<int>(fraction * width),
                  80 + 2 + static_cast<int>((track + 0.5) * height / (DefaultTrackCount + 1)));
}

TEST_F(RenderTest, DrawsTheEditorWindowOfEachSample) {
    for (const char* name : {"PACKING", "DEGREES", "GRAY8"}) {
        SCOPED_TRACE(name);
        const RunResult run = Render(ExamplePath(name) + " -o " + Out());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        QImage image(QString::fromStdString(Out()));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(1000, 600));
        // Status panel and dial on top, the info strip at the bottom: light grey boxes.
        EXPECT_EQ(image.pixelColor(500, 40), QColor(192, 192, 192));
        EXPECT_EQ(image.pixelColor(500, 590), QColor(192, 192, 192));
        fs::remove(Out());
    }
    // DEGREES: one quadrant per track, tracks 1 to 4.
    ASSERT_EQ(Render(ExamplePath("DEGREES") + " -o " + Out()).status, 0);
    QImage image(QString::fromStdString(Out()));
    EXPECT_EQ(image.pixelColor(TrackPoint(image, 0.13, 1)), Set);
    EXPECT_EQ(image.pixelColor(TrackPoint(image, 0.6, 1)), Cleared);
    EXPECT_EQ(image.pixelColor(TrackPoint(image, 0.6, 3)), Set);
    // No end-of-revolution line over the whole revolution.
    for (int x = 100; x < 990; ++x) {
        ASSERT_NE(image.pixelColor(x, TrackPoint(image, 0, 6).y()), White) << x;
    }
}

TEST_F(RenderTest, SizeViewAndColoursOfTheSettings) {
    std::ofstream(dir_ / "config" / "ZOVAVA.INI")
        << "[ZOVAVA]\nFarbe gesetzt=255 0 0\nFarbe geloescht=0 255 0\n";
    // Positions 4001 to 4200: the white line at index 4096 stands at 96 of 200.
    ASSERT_EQ(
        Render(ExamplePath("DEGREES") + " -o " + Out() + " --size 800x400 --view 4001,200").status,
        0);
    QImage image(QString::fromStdString(Out()));
    ASSERT_EQ(image.size(), QSize(800, 400));
    const QPoint line = TrackPoint(image, 96.0 / 200, 6);
    bool white = false;
    for (int dx = -1; dx <= 1; ++dx) {
        white = white || image.pixelColor(line.x() + dx, line.y()) == White;
    }
    EXPECT_TRUE(white);
    EXPECT_EQ(image.pixelColor(TrackPoint(image, 0.3, 4)), QColor(255, 0, 0));  // 4001..4050
    EXPECT_EQ(image.pixelColor(TrackPoint(image, 0.3, 1)), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(TrackPoint(image, 0.8, 1)), QColor(255, 0, 0));  // 1..100 again
    // The settings file is read, never written.
    EXPECT_EQ(ReadText(dir_ / "config" / "ZOVAVA.INI"),
              "[ZOVAVA]\nFarbe gesetzt=255 0 0\nFarbe geloescht=0 255 0\n");

    fs::remove(dir_ / "config" / "ZOVAVA.INI");
    ASSERT_EQ(Render(ExamplePath("DEGREES") + " -o " + Out()).status, 0);
    EXPECT_FALSE(fs::exists(dir_ / "config" / "ZOVAVA.INI"));
}

TEST_F(RenderTest, BadArgumentsAndFilesThatCannotBeLoaded) {
    const std::string good = ExamplePath("PACKING");
    const std::string badArguments[] = {
        "",
        good,
        "-o " + Out(),
        good + " -o",
        good + " -o " + Out() + " --size 1000",
        good + " -o " + Out() + " --size 0x600",
        good + " -o " + Out() + " --size 1000x600x2",
        good + " -o " + Out() + " --size wide",
        good + " -o " + Out() + " --view 1",
        good + " -o " + Out() + " --view 0,100",  // positions count from 1
        good + " -o " + Out() + " --view 1,0",
        good + " -o " + Out() + " --view 1,5000",   // more than one revolution
        good + " -o " + Out() + " --view 8193,10",  // past the second revolution
        good + " -o " + Out() + " --colour red",
        good + " " + good + " -o " + Out(),
    };
    for (const std::string& arguments : badArguments) {
        SCOPED_TRACE(arguments);
        const RunResult run = Render(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(Lines(run.err), 1) << run.err;
        EXPECT_FALSE(fs::exists(Out()));
    }

    const fs::path shortFile = dir_ / ProgramFileName("short");
    std::ofstream(shortFile) << Variant.magic;
    for (const std::string& file :
         {(dir_ / ProgramFileName("missing")).string(), shortFile.string()}) {
        SCOPED_TRACE(file);
        const RunResult run = Render(file + " -o " + Out());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(Lines(run.err), 1) << run.err;
        EXPECT_FALSE(fs::exists(Out()));
    }
    // A picture that cannot be written.
    const RunResult run = Render(good + " -o " + (dir_ / "no-folder" / "out.png").string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.err), 1) << run.err;
}

// The picture is a new file put in the old one's place: a hard link to the old picture keeps
// the old bytes.
TEST_F(RenderTest, ThePictureReplacesTheOldOneAsAWhole) {
    std::ofstream(Out()) << "old picture";
    fs::create_hard_link(Out(), dir_ / "kept.png");

    ASSERT_EQ(Render(ExamplePath("DEGREES") + " -o " + Out()).status, 0);

    EXPECT_EQ(ReadText(dir_ / "kept.png"), "old picture");
    EXPECT_FALSE(QImage(QString::fromStdString(Out())).isNull());
}

// A render that cannot save keeps the old picture whole, says why, and leaves nothing beside it.
TEST_F(RenderTest, AFailedSaveKeepsTheOldPictureAndSaysWhy) {
    struct Case {
        const char* name;
        std::string out;
        std::string prefix;
        const char* reason;
    };
    const std::string picture = Out();
    const Case cases[] = {
        {"write-protected picture", picture, "", "Permission denied"},
        {"missing folder", (dir_ / "none" / "out.png").string(), "", "No such file or directory"},
        {"disk full", picture, Failing("fsync", "ENOSPC"), "No space left on device"},
        {"I/O error", picture, Failing("fsync", "EIO"), "Input/output error"},
        {"rename across file systems", picture, Failing("rename", "EXDEV"),
         "Invalid cross-device link"},
    };
    const bool traced = StraceWorks();
    std::string untraced;  // the rows that need strace where it cannot trace
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.prefix.empty() && !traced) {
            untraced += (untraced.empty() ? "" : ", ") + std::string(c.name);
            continue;
        }
        fs::remove(picture);
        std::ofstream(picture) << "old picture";
        fs::permissions(picture, fs::perms(c.prefix.empty() ? 0444 : 0644));

        const RunResult run = Render(ExamplePath("DEGREES") + " -o " + c.out, c.prefix);

        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "kmrtool render: " + c.out + ": the picture cannot be written (" +
                               c.reason + ")\n");
        EXPECT_EQ(ReadText(picture), "old picture");
        std::vector<std::string> entries;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
            entries.push_back(entry.path().filename().string());
        }
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"config", "err.txt", "out.png"}));
    }
    if (!untraced.empty()) {
        GTEST_SKIP() << "strace cannot trace here, so these rows did not run: " << untraced;
    }
}

// A settings file that cannot be used is said so; the render goes on with the default colours.
TEST_F(RenderTest, AnUnusableSettingsFileGivesTheDefaultColours) {
    const fs::path settings = dir_ / "config" / "ZOVAVA.INI";
    ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);

    const RunResult run = Render(ExamplePath("DEGREES") + " -o " + Out());

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "kmrtool render: " + settings.string() +
                           ": the settings file is not used (not a regular file)\n");
    QImage image(QString::fromStdString(Out()));
    EXPECT_EQ(image.pixelColor(TrackPoint(image, 0.13, 1)), Set);
    EXPECT_EQ(image.pixelColor(TrackPoint(image, 0.6, 1)), Cleared);
    EXPECT_EQ(fs::status(settings).type(), fs::file_type::fifo);
}

}  // namespace
