/*
 * Drives the save, save-as, load and ask-to-save commands against real files in a temporary
 * folder, with message boxes and file dialogs answered in advance. The fixture puts plain test
 * windows in place of the four global ones and gives them back afterwards. A test queues its
 * answers first, in the order the command will ask for them, then runs one command. It then checks
 * the dialog and message logs, the window title, the files on disk and the shared state in
 * Program, CurrentFileName and ModifiedFlag. Tests that loop over cases reset the hooks for each
 * one, so that neither logs nor unused answers reach the next.
 */
#include "ui/file_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "files/program_file.h"
#include "model/grid.h"
#include "model/program.h"
#include "model/variant.h"
#include "platform/test_hooks.h"
#include "ui/windows.h"

namespace {

namespace fs = std::filesystem;

// Paint count per window. Reading a window that was not painted gives 0, because the map inserts a
// zero for a new key.
std::map<Window*, int> Paints;

// Window procedure shared by all four test windows. It draws nothing but still brackets the paint
// with BeginPaint and EndPaint, as a WM_PAINT handler must for the window to count as painted. The
// count rises only after that pair is complete.
intptr_t FILETESTWNDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_PAINT) {
        PaintStruct paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        ++Paints[window];
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

constexpr char TestClass[] = "FILECMDTESTWIN";

// The file dialog's choices: program files with the extension in either case, and all files.
std::vector<std::string> ProgramFilters() {
    // Only the text before the first bracket is taken from the variant. The pattern list is built
    // anew, upper case first: an extension ABC would give "(*.ABC *.abc)" after that text.
    const std::string_view filter = Variant.fileFilter;
    const std::string upper(Variant.defaultExtension);
    std::string lower = upper;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return {std::string(filter.substr(0, filter.find('('))) + "(*." + upper + " *." + lower + ")",
            "All files (*)"};
}
// The third button of a Yes/No/Cancel box is Cancel, so Enter pressed without reading neither
// saves nor discards the program.
constexpr unsigned QuestionFlags = MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3;

// The windows the commands draw into and title, a settings folder and a folder for programs.
class FileCommandsTest : public testing::Test {
  protected:
    // Order matters here: the old window pointers are saved before they are overwritten, and the
    // main window is created before the three children that name it as parent.
    void SetUp() override {
        ResetTestHooks();
        InitialiseProgram();  // keeps the file name of an earlier test
        RebuildGridMap();
        CurrentFileName.clear();
        // mkdtemp writes the folder's final name over the X characters, so this has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/kmr_filecmds_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        fs::create_directory(folder_ / "config");
        // Settings go into the temporary folder, which lets a test check what a command stored and
        // removes it with everything else in TearDown.
        setenv("KMR_CONFIG_DIR", (folder_ / "config").c_str(), 1);

        // TearDown reads these back by index, so the order main, diagram, status, button bar must
        // be the same in both places.
        saved_ = {MainWindow, DiagramWindow, StatusWindow, ButtonBarWindow};
        WindowClass windowClass;
        windowClass.name = TestClass;
        windowClass.proc = FILETESTWNDPROC;
        RegisterClass(windowClass);  // already there after the first test
        MainWindow = CreateWindow(TestClass, Variant.programName, WS_OVERLAPPEDWINDOW, 0, 0, 800,
                                  425, nullptr, 0);
        const uint32_t child = WS_CHILD | WS_VISIBLE;
        StatusWindow = CreateWindow(TestClass, "", child, 0, 0, 720, 80, MainWindow, 0);
        ButtonBarWindow = CreateWindow(TestClass, "", child, 0, 80, 64, 325, MainWindow, 0);
        DiagramWindow = CreateWindow(TestClass, "", child, 64, 80, 736, 325, MainWindow, 0);
        // Cleared last, so that paints caused by creating the windows are not counted as a
        // command's work.
        Paints.clear();
    }

    void TearDown() override {
        // Must come before the globals are restored, while MainWindow still names the test window.
        // The three child windows are destroyed along with their parent.
        DestroyWindow(MainWindow);
        MainWindow = saved_[0];
        DiagramWindow = saved_[1];
        StatusWindow = saved_[2];
        ButtonBarWindow = saved_[3];
        unsetenv("KMR_CONFIG_DIR");
        std::error_code error;
        // The overload with an error code reports a failed removal without throwing, so the
        // remaining clean-up still runs.
        fs::remove_all(folder_, error);
        ResetTestHooks();
        InitialiseProgram();
        CurrentFileName.clear();
    }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    // The program bound to OLD with the variant's extension, as after a load or save: its name and
    // its title.
    std::string NameProgramOldFile() const {
        // PROGRAM_EXTENSION has to be a string literal macro: the compiler joins it to the literal
        // before it.
        const std::string old = PathOf("OLD." PROGRAM_EXTENSION);
        CurrentFileName = old;
        // The title is set separately, since assigning CurrentFileName does not touch the window.
        SetFileTitle(old);
        return old;
    }

    // Every file in the program folder, the settings folder left out.
    std::vector<std::string> ProgramFiles() const {
        // Not recursive, and in whatever order the file system gives. Callers compare with a list
        // of at most one name, so the order does not matter to them; a test expecting more would
        // have to sort first.
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
            if (entry.path().filename() != "config") {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    static std::string Title() {
        char text[300] = {};
        GetWindowText(MainWindow, text, sizeof text);
        return text;
    }

    // A program on disk whose track 1 is on at position 1 and whose grid has 100 steps.
    std::string WriteProgram(const std::string& name) {
        // Saves Program as it stands, so a caller can set other fields beforehand, as the zero
        // point test does. Program is initialised again after the save, so the marks set here can
        // come back only by loading the file. The save is checked with EXPECT because ASSERT
        // cannot be used in a function that returns a value.
        const std::string path = PathOf(name);
        SetTrackBit(Program.TrackTable, 0, 1);
        Program.GridSize = 100;
        EXPECT_EQ(SaveProgramFile(path), SaveResult::Saved);
        InitialiseProgram();
        RebuildGridMap();
        return path;
    }

    fs::path folder_;
    std::vector<Window*> saved_;
};

// Goes through the outcomes of the question: no question for an unmodified program, Continue after
// No or a successful save, Abort after Cancel, a cancelled dialog or a failed save. No leaves
// ModifiedFlag at 1; only a save brings it to 0.
TEST_F(FileCommandsTest, TheUnsavedChangesQuestionSavesOnlyWhenAskedAndStopsWhenItCannot) {
    struct Case {
        const char* name;
        uint8_t modified;
        int answer;
        const char* fileName;    // current file name inside the folder; empty: none
        const char* fileAnswer;  // the save dialog's answer; nullptr: no dialog expected
        SaveQuestion expected;
        const char* written;  // the file that must exist afterwards; nullptr: none
        uint8_t modifiedAfter;
        std::size_t boxes;  // the question, and the message of a failed save
    };
    // The folder "none" is never created, so the last case fails on a missing folder and brings a
    // second message box.
    const Case cases[] = {
        {"unmodified", 0, 0, "", nullptr, SaveQuestion::Continue, nullptr, 0, 0},
        {"cancel", 1, IDCANCEL, "A." PROGRAM_EXTENSION, nullptr, SaveQuestion::Abort, nullptr, 1,
         1},
        {"no", 1, IDNO, "A." PROGRAM_EXTENSION, nullptr, SaveQuestion::Continue, nullptr, 1, 1},
        {"yes with a name", 1, IDYES, "A." PROGRAM_EXTENSION, nullptr, SaveQuestion::Continue,
         "A." PROGRAM_EXTENSION, 0, 1},
        {"yes, dialog cancelled", 1, IDYES, "", "", SaveQuestion::Abort, nullptr, 1, 1},
        {"yes, dialog chooses", 1, IDYES, "", "B." PROGRAM_EXTENSION, SaveQuestion::Continue,
         "B." PROGRAM_EXTENSION, 0, 1},
        {"yes, save fails", 1, IDYES, "none/C." PROGRAM_EXTENSION, nullptr, SaveQuestion::Abort,
         nullptr, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTestHooks();
        ModifiedFlag = c.modified;
        // An empty name must stay empty and not become the folder's own path, as it is what makes
        // the command ask for a file name.
        CurrentFileName = *c.fileName == '\0' ? std::string() : PathOf(c.fileName);
        ScriptMessageBoxAnswer(c.answer);
        ScriptMessageBoxAnswer(IDOK);  // for the message of a failed save
        if (c.fileAnswer != nullptr) {
            ScriptFileDialogAnswer(*c.fileAnswer == '\0' ? std::string() : PathOf(c.fileAnswer));
        }

        EXPECT_EQ(AskToSaveChanges(804, 805), c.expected);

        ASSERT_EQ(MessageBoxLog().size(), c.boxes);
        if (c.boxes > 0) {
            EXPECT_EQ(MessageBoxLog()[0].text, "Save actual file ?");
            EXPECT_EQ(MessageBoxLog()[0].caption, "Program end");
            EXPECT_EQ(MessageBoxLog()[0].flags, QuestionFlags);
        }
        if (c.boxes > 1) {
            EXPECT_EQ(MessageBoxLog()[1].text,
                      "Error creating file\n\n" + CurrentFileName + ": No such file or directory");
        }
        EXPECT_EQ(FileDialogLog().size(), c.fileAnswer != nullptr ? 1u : 0u);
        if (c.written != nullptr) {
            EXPECT_TRUE(fs::exists(PathOf(c.written)));
            // With the expected file removed, the empty listing below proves that nothing else was
            // written, and the next case starts with an empty folder.
            fs::remove(PathOf(c.written));
        }
        EXPECT_EQ(ProgramFiles(), std::vector<std::string>());
        EXPECT_EQ(ModifiedFlag, c.modifiedAfter);
    }
}

TEST_F(FileCommandsTest, SaveWithoutANameAsksForOneAndCancellingChangesNothing) {
    ModifiedFlag = 1;
    ScriptFileDialogAnswer("");

    EXPECT_EQ(SaveCommand(), 0);

    ASSERT_EQ(FileDialogLog().size(), 1u);
    const FileDialogRecord& dialog = FileDialogLog()[0];
    EXPECT_EQ(dialog.title, "Save KMr-file");
    EXPECT_EQ(dialog.shownFilters, ProgramFilters());
    EXPECT_EQ(dialog.defaultExtension, Variant.defaultExtension);
    // Compared as a whole, so an additional flag fails the test too. The load test checks single
    // flags instead.
    EXPECT_EQ(dialog.flags, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY);
    EXPECT_TRUE(CurrentFileName.empty());
    EXPECT_EQ(ModifiedFlag, 1);
    EXPECT_EQ(Title(), Variant.programName);
    EXPECT_TRUE(MessageBoxLog().empty());
    // A cancelled dialog must not store anything in the settings.
    EXPECT_TRUE(fs::is_empty(folder_ / "config"));
}

TEST_F(FileCommandsTest, AFailedOrCancelledSaveAsKeepsTheFileNameAndTheTitle) {
    // Failures that a user running as root meets as well: a missing folder, a regular file
    // where a folder should be.
    std::ofstream(PathOf("plain")) << "not a folder";
    struct Case {
        const char* name;
        std::string answer;  // of the save dialog; empty: cancelled
        std::string reason;  // empty: no message
    };
    const Case cases[] = {
        {"missing folder", PathOf("no such folder/PROG2." PROGRAM_EXTENSION),
         "No such file or directory"},
        {"under a file", PathOf("plain/PROG2." PROGRAM_EXTENSION), "Not a directory"},
        {"cancelled", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTestHooks();
        // Bound again for each case, so that a name or title changed by one case cannot affect the
        // next.
        const std::string old = NameProgramOldFile();
        ModifiedFlag = 1;
        ScriptFileDialogAnswer(c.answer);
        ScriptMessageBoxAnswer(IDOK);

        EXPECT_EQ(SaveAsCommand(), 0);

        if (c.reason.empty()) {
            EXPECT_TRUE(MessageBoxLog().empty());
        } else {
            ASSERT_EQ(MessageBoxLog().size(), 1u);
            // The message names the path that was refused, while CurrentFileName below still holds
            // the old one.
            EXPECT_EQ(MessageBoxLog()[0].text,
                      "Error creating file\n\n" + c.answer + ": " + c.reason);
            EXPECT_EQ(MessageBoxLog()[0].caption, "Save KMr-file");
            EXPECT_EQ(MessageBoxLog()[0].flags, MB_OK | MB_ICONEXCLAMATION);
        }
        EXPECT_EQ(CurrentFileName, old);
        EXPECT_EQ(Title(), std::string(Variant.programName) + "  -  OLD." PROGRAM_EXTENSION);
        EXPECT_EQ(ModifiedFlag, 1);
        EXPECT_EQ(ShownCursor(), nullptr);
        // Only the helper file is left: a failed save must not leave a partial file behind.
        EXPECT_EQ(ProgramFiles(), std::vector<std::string>{"plain"});
    }
}

TEST_F(FileCommandsTest, SaveAsNamesTheFileAndSaveThenWritesThereWithoutAsking) {
    const std::string path = PathOf("PROG3." PROGRAM_EXTENSION);
    ModifiedFlag = 1;
    ScriptFileDialogAnswer(path);
    EXPECT_EQ(SaveAsCommand(), 1);
    EXPECT_EQ(ModifiedFlag, 0);
    EXPECT_EQ(CurrentFileName, path);
    EXPECT_EQ(Title(), std::string(Variant.programName) + "  -  PROG3." PROGRAM_EXTENSION);

    // A change made after the first save. Finding it in the file at the end proves that the second
    // save wrote to the same path.
    SetTrackBit(Program.TrackTable, 7, 2);
    ModifiedFlag = 1;
    EXPECT_EQ(SaveCommand(), 1);
    // Still the one dialog of the Save as above; the plain save opened none.
    EXPECT_EQ(FileDialogLog().size(), 1u);
    EXPECT_EQ(ModifiedFlag, 0);
    EXPECT_TRUE(MessageBoxLog().empty());
    EXPECT_EQ(ShownCursor(), nullptr);

    // Wipes the program in memory, so the bit checked below can only come from the file.
    InitialiseProgram();
    ASSERT_EQ(LoadProgramFile(path), LoadResult::Loaded);
    EXPECT_TRUE(TrackIsOn(Program.TrackTable, 7, 2));
}

TEST_F(FileCommandsTest, LoadShowsTheProgramAndNamesItsFile) {
    const std::string path = WriteProgram("PROG1." PROGRAM_EXTENSION);
    ModifiedFlag = 1;
    // No lets the load go on without saving, so the only file dialog in the log is the one for
    // opening.
    ScriptMessageBoxAnswer(IDNO);
    ScriptFileDialogAnswer(path);

    EXPECT_EQ(LoadCommand(), 1);

    ASSERT_EQ(MessageBoxLog().size(), 1u);
    EXPECT_EQ(MessageBoxLog()[0].text, "Save actual file ?");
    EXPECT_EQ(MessageBoxLog()[0].caption, "Open new file");
    ASSERT_EQ(FileDialogLog().size(), 1u);
    EXPECT_EQ(FileDialogLog()[0].title, "Open KMr-file");
    EXPECT_EQ(FileDialogLog()[0].shownFilters, ProgramFilters());
    EXPECT_EQ(FileDialogLog()[0].defaultExtension, Variant.defaultExtension);
    EXPECT_EQ(FileDialogLog()[0].flags & OFN_OVERWRITEPROMPT, 0u);
    EXPECT_EQ(FileDialogLog()[0].flags & OFN_HIDEREADONLY, OFN_HIDEREADONLY);

    EXPECT_EQ(Title(), std::string(Variant.programName) + "  -  PROG1." PROGRAM_EXTENSION);
    EXPECT_EQ(ModifiedFlag, 0);
    EXPECT_EQ(CurrentFileName, path);
    EXPECT_TRUE(TrackIsOn(Program.TrackTable, 0, 1));
    // Grid steps are numbered from 1, so the last position carries the step count, here the 100
    // from the file. This shows that the map follows the loaded grid.
    EXPECT_EQ(GridMap[Program.PositionCount - 1], 100);
    // At least one paint: the number of redraws a load causes is left open.
    EXPECT_GE(Paints[DiagramWindow], 1);
    EXPECT_GE(Paints[StatusWindow], 1);
    EXPECT_EQ(ShownCursor(), nullptr);
}

// A zero point beyond the position count loads as the same place on the shaft, and the load
// says so in a hint.
TEST_F(FileCommandsTest, LoadTellsOfAReducedZeroPoint) {
    Program.PositionCount = 360;
    // Zero points are stored from 0 and shown from 1. The stored 1999 is five whole turns of 360
    // plus 199, so it loads as 199, and the message speaks of 2000 and 200.
    Program.ZeroPoint = 1999;
    const std::string path = WriteProgram("Z1999." PROGRAM_EXTENSION);
    ScriptFileDialogAnswer(path);
    ScriptMessageBoxAnswer(IDOK);

    EXPECT_EQ(LoadCommand(), 1);

    EXPECT_EQ(Program.ZeroPoint, 199);
    ASSERT_EQ(MessageBoxLog().size(), 1u);
    EXPECT_EQ(MessageBoxLog()[0].text, path +
                                           ": The zero point 2000 lies beyond the position count "
                                           "360; it is taken as 200, the same place on the shaft.");
    EXPECT_EQ(MessageBoxLog()[0].caption, "Open KMr-file");
    EXPECT_EQ(MessageBoxLog()[0].flags, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(CurrentFileName, path);
}

TEST_F(FileCommandsTest, AFailedLoadTellsWhyAndKeepsTheProgram) {
    struct Case {
        const char* name;
        std::string content;  // empty: no file at all
        std::string reason;   // below the text, after the path; empty: the text alone
        const char* text;
        const char* caption;
        unsigned icon;
        std::vector<unsigned> beeps;
    };
    // Much longer than the 20 bytes of the short case, so that the foreign magic and not the
    // length is what gets this file refused.
    std::string foreign(8528, '\0');
    foreign.replace(0, 8, "NOTMINE1");
    std::string shortFile(Variant.magic);
    shortFile.resize(20, '\0');
    // A sound program of this variant with a grid of 5000 steps.
    Program.GridSize = 5000;
    // Written by the normal save, which accepts this grid size, so the size is the only thing for
    // the load to object to.
    ASSERT_EQ(SaveProgramFile(PathOf("coarse")), SaveResult::Saved);
    std::ifstream coarseIn(PathOf("coarse"), std::ios::binary);
    const std::string coarse((std::istreambuf_iterator<char>(coarseIn)), {});
    fs::remove(PathOf("coarse"));
    InitialiseProgram();
    const char* const notLoaded = "File could not be loaded";
    std::vector<Case> cases = {
        {"missing",
         "",
         "No such file or directory",
         notLoaded,
         "Open KMr-file",
         MB_ICONEXCLAMATION,
         {}},
        {"short",
         shortFile,
         "The file is too short for a program: it ends after 20 bytes.",
         notLoaded,
         "Open KMr-file",
         MB_ICONEXCLAMATION,
         {}},
        {"coarse grid",
         coarse,
         "The grid size 5000 lies outside 1 to 4096.",
         notLoaded,
         "Open KMr-file",
         MB_ICONEXCLAMATION,
         {}},
    };
    // Another model's file names its editor, below the message that this layout gives.
    const ModelInfo& other = &Variant == &Models[0] ? Models[2] : Models[0];
    // The other model is the first in the table, or the third when this build is itself the first,
    // so it is never the build's own. Models therefore needs at least three entries.
    std::string otherFile(8528, '\0');
    otherFile.replace(0, other.magic.size(), other.magic);
    // The explanation is the same in both layouts. The test tower gives it as an ordinary load
    // failure, the others under their version message with an information icon and a beep.
    if constexpr (IsTestTower) {
        cases.push_back({"another model's file",
                         otherFile,
                         OtherModelFileText(other),
                         notLoaded,
                         "Open KMr-file",
                         MB_ICONEXCLAMATION,
                         {}});
    } else {
        cases.push_back({"another model's file",
                         otherFile,
                         OtherModelFileText(other),
                         "Wrong version of file !",
                         "TIP",
                         MB_ICONINFORMATION,
                         {MB_ICONASTERISK}});
    }
    if constexpr (!IsTestTower) {  // the test tower does not check the magic
        cases.push_back({"wrong magic",
                         foreign,
                         "",
                         "Wrong version of file !",
                         "TIP",
                         MB_ICONINFORMATION,
                         {MB_ICONASTERISK}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTestHooks();
        const std::string old = NameProgramOldFile();
        // A mark in the program in memory. It must survive the failed load, which shows that the
        // file's contents did not replace the program.
        SetTrackBit(Program.TrackTable, 3, 4);
        const std::string path = PathOf(std::string(c.name) + "." PROGRAM_EXTENSION);
        // Empty content writes no file, which is what makes the "missing" case missing. The
        // temporary stream closes at the end of its statement, so the bytes are on disk before the
        // load reads them.
        if (!c.content.empty()) {
            std::ofstream(path, std::ios::binary) << c.content;
        }
        ScriptFileDialogAnswer(path);
        ScriptMessageBoxAnswer(IDOK);

        EXPECT_EQ(LoadCommand(), 0);

        ASSERT_EQ(MessageBoxLog().size(), 1u);
        EXPECT_EQ(MessageBoxLog()[0].text,
                  c.reason.empty() ? std::string(c.text)
                                   : std::string(c.text) + "\n\n" + path + ": " + c.reason);
        EXPECT_EQ(MessageBoxLog()[0].caption, c.caption);
        EXPECT_EQ(MessageBoxLog()[0].flags, MB_OK | c.icon);
        EXPECT_EQ(BeepLog(), c.beeps);
        EXPECT_EQ(CurrentFileName, old);
        EXPECT_EQ(Title(), std::string(Variant.programName) + "  -  OLD." PROGRAM_EXTENSION);
        EXPECT_TRUE(TrackIsOn(Program.TrackTable, 3, 4));
        EXPECT_EQ(ShownCursor(), nullptr);
    }
}

TEST_F(FileCommandsTest, LoadStopsWhenTheUnsavedProgramWouldBeLost) {
    struct Case {
        const char* name;
        int answer;
        bool saveDialogCancelled;
    };
    const Case cases[] = {{"cancel", IDCANCEL, false}, {"yes, save cancelled", IDYES, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTestHooks();
        InitialiseProgram();
        // Leaves the bit at position 1 set in the file but not in memory, so finding it clear at
        // the end shows that nothing was loaded.
        const std::string path = WriteProgram("PROG1." PROGRAM_EXTENSION);
        ModifiedFlag = 1;
        ScriptMessageBoxAnswer(c.answer);
        if (c.saveDialogCancelled) {
            // Queued ahead of the path below, so the save dialog takes the empty answer. A command
            // that wrongly went on would take the path next, and the log would hold one dialog too
            // many.
            ScriptFileDialogAnswer("");
        }
        ScriptFileDialogAnswer(path);  // would load, if the command went on

        EXPECT_EQ(LoadCommand(), 0);

        ASSERT_EQ(FileDialogLog().size(), c.saveDialogCancelled ? 1u : 0u);
        if (c.saveDialogCancelled) {
            EXPECT_EQ(FileDialogLog()[0].title, "Save KMr-file");
        }
        EXPECT_FALSE(TrackIsOn(Program.TrackTable, 0, 1));
        EXPECT_EQ(ModifiedFlag, 1);
        EXPECT_TRUE(CurrentFileName.empty());
    }
}

}  // namespace
