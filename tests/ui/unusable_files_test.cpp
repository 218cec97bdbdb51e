#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "files/settings.h"
#include "model/program.h"
#include "model/variant.h"
#include "platform/test_hooks.h"
#include "platform/window.h"
#include "resources/strings.h"
#include "tests/support/time_limit.h"
#include "tests/ui/main_window_size.h"
#include "ui/file_commands.h"
#include "ui/shell.h"
#include "ui/windows.h"

namespace {

namespace fs = std::filesystem;

constexpr int LoadCommand = 1101;

// The editor started with a FIFO for its settings file (which a start-up used to wait on for
// ever).
class UnusableFilesTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kmr-unusable-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("KMR_CONFIG_DIR", folder.c_str(), 1);
        settings = folder + "/ZOVAVA.INI";
        ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
        ASSERT_EQ(mkfifo((folder + "/FIFO.KMZ").c_str(), 0600), 0);
        fs::create_symlink("/dev/zero", folder + "/ZERO.KMZ");
        ResetTestHooks();
    }
    void TearDown() override {
        ::TearDown();
        QuitAfterPosted();
        ResetTestHooks();
        unsetenv("KMR_CONFIG_DIR");
        fs::remove_all(folder);
    }

    // The defaults name /dev/ttyS0 for the port, which a user outside its group cannot open:
    // then its message and the port dialog come too, and are answered.
    static int StartWithTheDefaultPort() {
        ScriptMessageBoxAnswer(IDOK);  // the settings file
        ScriptMessageBoxAnswer(IDOK);  // the port, where it cannot be opened
        ScriptDialog([](Window* dialog) { ClickControl(GetDlgItem(dialog, IDCANCEL)); });
        return StartUp();
    }

    std::string folder;
    std::string settings;
};

TEST_F(UnusableFilesTest, StartUpSaysWhyTheSettingsAreNotUsedAndGoesOnWithTheDefaults) {
    const TimeLimit limit(30);
    ASSERT_EQ(StartWithTheDefaultPort(), 1);

    EXPECT_EQ(IsWindowVisible(MainWindow), 1);
    const std::string told = "The settings file cannot be used; the default settings apply.\n\n" +
                             settings + ": not a regular file";
    ASSERT_FALSE(MessageBoxLog().empty());
    EXPECT_EQ(MessageBoxLog()[0].text, told);
    EXPECT_EQ(std::count_if(MessageBoxLog().begin(), MessageBoxLog().end(),
                            [&](const MessageBoxRecord& box) { return box.text == told; }),
              1);
    EXPECT_EQ(MessageBoxLog()[0].caption, Variant.programName);
    EXPECT_NE(MessageBoxLog()[0].flags & MB_ICONEXCLAMATION, 0u);
    EXPECT_EQ(SetColour, DefaultSetColour);
    EXPECT_EQ(ClearedColour, DefaultClearedColour);
    EXPECT_EQ(MonitorVisible, 0);
    EXPECT_EQ(fs::status(settings).type(), fs::file_type::fifo);
}

// The named file of the command line and the menu's Load refuse what is not a regular file at
// once, with the load's message, and keep the program.
TEST_F(UnusableFilesTest, ProgramFilesThatAreNotRegularFilesAreRefusedAtOnce) {
    const TimeLimit limit(30);
    ASSERT_EQ(StartWithTheDefaultPort(), 1);
    Program.TrackTable[5] = 0x0042;
    ModifiedFlag = 0;
    for (const std::string& path : {folder + "/FIFO.KMZ", folder + "/ZERO.KMZ", folder}) {
        for (const bool named : {true, false}) {
            SCOPED_TRACE(path + (named ? " named" : " loaded"));
            ResetTestHooks();
            ScriptMessageBoxAnswer(IDOK);
            if (named) {
                EXPECT_EQ(LoadNamedFile(path), 0);
            } else {
                ScriptFileDialogAnswer(path);
                ChooseMenuItem(MainWindow, LoadCommand);
            }
            ASSERT_EQ(MessageBoxLog().size(), 1u);
            EXPECT_EQ(MessageBoxLog()[0].text,
                      std::string(StringText(807)) + "\n\n" + path + ": not a regular file");
            EXPECT_EQ(Program.TrackTable[5], 0x0042);
            EXPECT_EQ(CurrentFileName, "");
        }
    }
}

}  // namespace
