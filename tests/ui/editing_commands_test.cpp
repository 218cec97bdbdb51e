#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <string>
#include <utility>

#include "platform/dialog.h"
#include "resources/strings.h"
#include "tests/ui/started_editor.h"
#include "tests/ui/window_keys.h"
#include "ui/status_panel.h"

// Edits after the real start-up, followed by the commands that must not lose them: the menu
// keys of New, Load and Undo as the user presses them.

namespace {

class EditingCommandsTest : public StartedEditor {
  public:
    void SetUp() override {
        StartedEditor::SetUp();
        main_ = QtWindowOf(MainWindow);
        ASSERT_NE(main_, nullptr);
        ASSERT_TRUE(Activate(main_));
    }

    // Ctrl and a key, to the main window.
    void CtrlKey(Qt::Key key) { PressOn(main_, key, Qt::ControlModifier); }

  private:
    QWindow* main_ = nullptr;
};

// "C&alculate code..." with a binary code of four quarter revolutions on track 1.
void CalculateQuarters() {
    ScriptDialog([](Window* dialog) {
        ClickControl(GetDlgItem(dialog, 1029));
        const std::pair<int, const char*> fields[] = {{1004, "1"}, {1032, "4"}, {1033, "0"}};
        for (const auto& [id, text] : fields) {
            SetDlgItemText(dialog, id, "");
            TypeText(GetDlgItem(dialog, id), text);
        }
        PressKey(dialog, VK_RETURN);
        QApplication::processEvents();
    });
    ChooseMenuItem(MainWindow, 114);
}

TEST_F(EditingCommandsTest, CodeCalculationIsAskedAboutBeforeNewAndLoadAndUndoneByUndo) {
    // An edit before it, then saved, so that only the calculation is unsaved.
    Drag(Qt::LeftButton, {At(100, 8), At(150, 8)});
    const TrackWords edited = Program.TrackTable;
    ASSERT_TRUE(TrackIsOn(edited, 120, 8));
    ScriptFileDialogAnswer(Folder() + "/EDITED." PROGRAM_EXTENSION);
    CtrlKey(Qt::Key_S);
    ASSERT_EQ(ModifiedFlag, 0);

    CalculateQuarters();
    TrackWords calculated = edited;
    for (std::size_t i = 0; i < MaxPositions; ++i) {
        calculated[i] = static_cast<PositionWord>(calculated[i] | (i / 1024 + 1));
    }
    ASSERT_EQ(Program.TrackTable, calculated);
    EXPECT_EQ(ModifiedFlag, 1);

    struct Case {
        const char* name;
        Qt::Key key;
    };
    const Case cases[] = {{"New", Qt::Key_N}, {"Load", Qt::Key_O}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTestHooks();
        ScriptMessageBoxAnswer(IDCANCEL);
        CtrlKey(c.key);
        ASSERT_EQ(MessageBoxLog().size(), 1u);
        EXPECT_EQ(MessageBoxLog()[0].text, "Save actual file ?");
        EXPECT_EQ(MessageBoxLog()[0].caption, StringText(801));
        EXPECT_TRUE(FileDialogLog().empty());
        EXPECT_EQ(Program.TrackTable, calculated);
        EXPECT_EQ(ModifiedFlag, 1);
    }

    // Undo takes the calculation back, not the edit before it; a second Undo brings it again.
    CtrlKey(Qt::Key_Z);
    EXPECT_EQ(Program.TrackTable, edited);
    CtrlKey(Qt::Key_Z);
    EXPECT_EQ(Program.TrackTable, calculated);
}

// What the status panel shows is what a full paint of it shows now.
void ExpectStatusPanelCurrent() {
    const QImage shown = SurfaceImage(StatusWindow);
    RedrawWindow(StatusWindow);
    EXPECT_TRUE(SurfaceImage(StatusWindow) == shown);
}

TEST_F(EditingCommandsTest, UndoShowsTheTrackStatesUnderTheMouseAsTheyNowAre) {
    Drag(Qt::LeftButton, {At(100, 1), At(150, 3)});
    ASSERT_EQ(ReportedPosition(), 150);
    ASSERT_EQ(Program.TrackTable[150], 0x0007);
    const QImage set = SurfaceImage(StatusWindow);
    ExpectStatusPanelCurrent();

    CtrlKey(Qt::Key_Z);
    ASSERT_EQ(Program.TrackTable[150], 0);
    EXPECT_FALSE(SurfaceImage(StatusWindow) == set);
    ExpectStatusPanelCurrent();
    CtrlKey(Qt::Key_Z);
    EXPECT_TRUE(SurfaceImage(StatusWindow) == set);
}

}  // namespace

namespace {

// The file dialogs open in the folder of the last load or save, also after the editor was
// closed and started again.
TEST_F(StartedEditor, FileDialogsOpenInTheFolderOfTheLastLoadOrSaveAcrossARestart) {
    const std::string saved = Folder() + "/saved", loaded = Folder() + "/loaded";
    std::filesystem::create_directories(saved);
    std::filesystem::create_directories(loaded);
    const auto ctrlKey = [](Qt::Key key) {
        QWindow* main = QtWindowOf(MainWindow);
        ASSERT_TRUE(Activate(main));
        PressOn(main, key, Qt::ControlModifier);
    };
    const auto lastInitialFile = [] {
        return FileDialogLog().empty() ? std::string("none") : FileDialogLog().back().initialFile;
    };

    CurrentFileName.clear();  // an earlier test's file
    ScriptFileDialogAnswer(saved + "/FIRST." PROGRAM_EXTENSION);
    ctrlKey(Qt::Key_S);  // no file yet: Save as
    EXPECT_EQ(lastInitialFile(), "");
    ASSERT_EQ(ModifiedFlag, 0);
    ScriptFileDialogAnswer("");
    ctrlKey(Qt::Key_O);
    EXPECT_EQ(lastInitialFile(), saved + "/");

    // Closed and started again, as the fixture starts it.
    ::TearDown();
    HandlePosted();
    ResetTestHooks();
    ScriptMessageBoxAnswer(IDOK);
    ScriptDialog([](Window* dialog) { ClickControl(GetDlgItem(dialog, IDCANCEL)); });
    ASSERT_EQ(StartUp(), 1);
    ResetTestHooks();
    CurrentFileName.clear();
    std::filesystem::copy_file(saved + "/FIRST." PROGRAM_EXTENSION,
                               loaded + "/SECOND." PROGRAM_EXTENSION);
    ScriptFileDialogAnswer(loaded + "/SECOND." PROGRAM_EXTENSION);
    ctrlKey(Qt::Key_O);
    EXPECT_EQ(lastInitialFile(), saved + "/");
    ASSERT_EQ(CurrentFileName, loaded + "/SECOND." PROGRAM_EXTENSION);
    ScriptFileDialogAnswer("");
    ctrlKey(Qt::Key_O);
    EXPECT_EQ(lastInitialFile(), loaded + "/");
}

}  // namespace
