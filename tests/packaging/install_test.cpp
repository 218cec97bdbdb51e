/*
 * Installs the build tree once into a scratch prefix under the temporary directory and checks what
 * arrived there, from programs and help pages to icons and MIME data. The suite set-up runs the
 * install through the shell and keeps its exit status, which is asserted before each test body
 * runs. main has to work out the same prefix on its own, because the environment for the MIME
 * lookup is set before the tests start. Checks that need an outside desktop or systemd tool are
 * left out where that tool is absent.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <QMimeDatabase>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "resources/images.h"
#include "tests/support/examples.h"

namespace {

namespace fs = std::filesystem;

// Gives the exit code, or -1 if the command did not end by exiting, for example because a signal
// killed the shell. Exit codes are never negative, so the two cannot be confused.
int RunShell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Have(const std::string& program) {
    return RunShell("command -v " + program + " >/dev/null 2>&1") == 0;
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so a later search
// in it fails the expectation instead of throwing.
std::string Text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// stat follows symbolic links, so a link to a program counts. The regular file test is needed
// because directories usually carry execute bits too; 0111 accepts the bit of owner, group or
// others.
bool Executable(const fs::path& file) {
    struct stat status {};
    return stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0111);
}

// One installation into a scratch prefix for all the tests of this file.
class Installed : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        prefix = fs::temp_directory_path() / ("kmr-install-" + std::to_string(getpid()));
        // Process ids are reused, so a leftover directory of an earlier run could otherwise
        // satisfy the checks with old files.
        fs::remove_all(prefix);
        // Only standard output is discarded; the install's error messages still reach the test
        // log.
        installStatus = RunShell(std::string(CMAKE_COMMAND) + " --install " + BUILD_DIR +
                                 " --prefix " + prefix.string() + " >/dev/null");
    }
    static void TearDownTestSuite() { fs::remove_all(prefix); }

    void SetUp() override { ASSERT_EQ(installStatus, 0); }

    // Static, because googletest builds a new fixture object for each test while the installation
    // is shared.
    static fs::path prefix;
    static int installStatus;
};

fs::path Installed::prefix;
// Stays non-zero until an install has really run, so the assertion in SetUp cannot pass by
// default.
int Installed::installStatus = -1;

const std::string Program = PROGRAM_NAME;

TEST_F(Installed, ProgramsHelpPagesAndDesktopFilesAreInPlace) {
    EXPECT_TRUE(Executable(prefix / "bin" / Program));
    EXPECT_TRUE(Executable(prefix / "bin/kmrtool"));
    // With an empty name the path would be the bin directory itself, which Executable rejects.
    if (!std::string(SIMULATOR_NAME).empty()) {
        EXPECT_TRUE(Executable(prefix / "bin" / SIMULATOR_NAME));
    }
    EXPECT_TRUE(fs::exists(prefix / "share/doc" / Program / "help/index.html"));
    EXPECT_TRUE(fs::exists(prefix / "share/doc" / Program / "help/context-39.html"));
    EXPECT_EQ(RunShell((prefix / "bin" / Program).string() + " --version >/dev/null"), 0);
    // The installed kmrtool finds the program of the file's model beside it.
    EXPECT_EQ(RunShell((prefix / "bin/kmrtool").string() + " info " + ExamplePath("DEGREES") +
                       " >/dev/null"),
              0);

    const fs::path entry = prefix / "share/applications" / (Program + ".desktop");
    const std::string desktop = Text(entry);
    // The newlines on both sides tie the match to a whole line, so a longer value with the same
    // beginning does not pass.
    EXPECT_NE(desktop.find("\nExec=" + Program + " %f\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nIcon=" + Program + "\n"), std::string::npos);
    EXPECT_NE(desktop.find("\nMimeType=" MIME_TYPE ";\n"), std::string::npos);
    if (Have("desktop-file-validate")) {
        EXPECT_EQ(RunShell("desktop-file-validate " + entry.string()), 0);
    }
}

// The nightly drift check's units come as examples beside the documentation, sound as systemd
// reads them (an unknown key or a bad value is only a warning there, so its output must be
// empty too).
TEST_F(Installed, DriftCheckUnitsAreSoundExamples) {
    const fs::path examples = prefix / "share/doc/kmr-tools/examples";
    const fs::path service = examples / "kmrtool-drift-check.service";
    const fs::path timer = examples / "kmrtool-drift-check.timer";
    ASSERT_TRUE(fs::exists(service));
    ASSERT_TRUE(fs::exists(timer));
    // systemd turns $$ into a single dollar sign, so the variables reach the started command
    // unexpanded.
    EXPECT_NE(Text(service).find("kmrtool compare \"$$PROGRAMS/\" --ports \"$$PORTS\" --json"),
              std::string::npos);
    EXPECT_NE(Text(timer).find("\nWantedBy=timers.target\n"), std::string::npos);
    // The skip comes after the checks of the files' text, so those still count on a machine
    // without systemd.
    if (!Have("systemd-analyze")) {
        GTEST_SKIP() << "systemd-analyze is not installed";
    }
    const fs::path output = prefix / "verify.txt";
    EXPECT_EQ(RunShell("systemd-analyze verify " + timer.string() + " " + service.string() + " >" +
                       output.string() + " 2>&1"),
              0);
    EXPECT_EQ(Text(output), "");
}

TEST_F(Installed, IconsOfEveryThemeSizeAreDrawnFromTheProgramIcon) {
    const ImageResource* icon = FindIcon("ICON_1");
    ASSERT_NE(icon, nullptr);
    // QImage uses the resource's pixels in place without copying them; a row is four bytes per
    // pixel.
    const QImage original(reinterpret_cast<const uchar*>(icon->pixels.data()), icon->width,
                          icon->height, icon->width * 4, QImage::Format_ARGB32);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const QImage image(QString::fromStdString(
            (prefix / "share/icons/hicolor" / folder / "apps" / (Program + ".png")).string()));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), size);
        EXPECT_EQ(image.height(), size);
        // The centre of the drawing is the centre of the icon, in every size.
        EXPECT_EQ(image.pixelColor(size / 2, size / 2).rgb(),
                  original.pixelColor(icon->width / 2, icon->height / 2).rgb());
    }
    const QImage same(QString::fromStdString(
        (prefix / "share/icons/hicolor/32x32/apps" / (Program + ".png")).string()));
    // At 32 pixels the whole picture must match, not just its centre. A PNG may load in another
    // pixel format, hence the conversion first.
    EXPECT_EQ(same.convertToFormat(QImage::Format_ARGB32), original);
}

// The MIME database as the desktop builds it from the installed file: names and contents both
// lead to the program's type.
TEST_F(Installed, ProgramFilesAreKnownByNameAndByTheirHeader) {
    if (!Have("update-mime-database")) {
        GTEST_SKIP() << "shared-mime-info is not installed";
    }
    const fs::path mime = prefix / "share/mime";
    ASSERT_TRUE(fs::exists(mime / "packages" / (Program + ".xml")));
    // This generates the magic file read below from the XML in the packages folder, so it has to
    // run before any lookup.
    ASSERT_EQ(RunShell("update-mime-database " + mime.string() + " >/dev/null 2>&1"), 0);
    const std::string magic = Text(mime / "magic");
    EXPECT_NE(magic.find(MIME_TYPE), std::string::npos);

    const fs::path files = prefix / "files";
    fs::create_directories(files);
    const std::string sample = ExamplePath("DEGREES");
    // Names with the variant's extension in lower case.
    const auto lowerCase = [&](std::string_view stem) {
        return files / QString::fromStdString(ProgramFileName(stem)).toLower().toStdString();
    };
    const fs::path lower = lowerCase("lower");
    const fs::path text = lowerCase("text");
    fs::copy_file(sample, lower);
    fs::copy_file(sample, files / "no-extension");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // database reads it.
    std::ofstream(text) << "not a program\n";

    const QMimeDatabase database;
    struct Case {
        fs::path file;
        QMimeDatabase::MatchMode mode;
        bool ours;
    };
    // MatchContent ignores the name. The copy without an extension must therefore be recognised by
    // its header alone, and the text file must be refused although its name has the right
    // extension.
    const Case cases[] = {
        {sample, QMimeDatabase::MatchDefault, true},
        {lower, QMimeDatabase::MatchDefault, true},
        {files / "no-extension", QMimeDatabase::MatchContent, true},
        {text, QMimeDatabase::MatchContent, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        const QString name =
            database.mimeTypeForFile(QString::fromStdString(c.file.string()), c.mode).name();
        EXPECT_EQ(name == MIME_TYPE, c.ours) << name.toStdString();
    }
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // The installed MIME type is looked up before the system's, as the desktop would.
    const fs::path prefix = fs::temp_directory_path() / ("kmr-install-" + std::to_string(getpid()));
    // The prefix must be built exactly as in SetUpTestSuite, or the lookup would search a
    // directory where nothing was installed.
    setenv("XDG_DATA_DIRS", ((prefix / "share").string() + ":/usr/share").c_str(), 1);
    // The user's data directory outranks XDG_DATA_DIRS, so it is moved into the prefix to keep
    // personal MIME settings out of the result.
    setenv("XDG_DATA_HOME", (prefix / "home").string().c_str(), 1);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
