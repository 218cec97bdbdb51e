#include "ui/file_commands.h"

#include <cctype>
#include <string>

#include "files/program_file.h"
#include "files/settings.h"
#include "model/grid.h"
#include "model/program.h"
#include "model/variant.h"
#include "platform/drop_files.h"
#include "platform/file_names.h"
#include "platform/services.h"
#include "resources/ids.h"
#include "resources/strings.h"
#include "ui/windows.h"

namespace {

enum class FileDialogPurpose { Load, Save };

// Shows the wait cursor for its lifetime; the one it replaced comes back at the end.
class WaitCursor {
  public:
    WaitCursor() : previous_(SetCursor(Shape())) {}
    ~WaitCursor() { SetCursor(previous_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    // Loaded once and kept for the run, as a system cursor would be.
    static Cursor Shape() {
        static const Cursor wait = LoadCursor(IDC_WAIT);
        return wait;
    }
    Cursor previous_;
};

// The fixed text, then the file and why it failed (when that is known), so the user can act on
// it.
void TellFileFailure(int textId, int captionId, const FileFailure& failure,
                     unsigned icon = MB_ICONEXCLAMATION) {
    std::string text(StringText(textId));
    if (!failure.reason.empty()) {
        text += "\n\n";
        text += failure.path.empty() ? failure.reason
                                     : FileNameText(failure.path) + ": " + failure.reason;
    }
    MessageBox(MainWindow, text, StringText(captionId), MB_OK | icon);
}

// Linux file names are case-sensitive: the dialog lists the extension in lower case as well,
// in the description as in the patterns.
std::string ProgramFileFilter() {
    const std::string upper = "*." + std::string(Variant.defaultExtension);
    std::string lower = upper;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::string filter(Variant.fileFilter);
    const auto replace = [&filter](const std::string& from, const std::string& to) {
        const std::size_t at = filter.find(from);
        if (at != std::string::npos) {
            filter.replace(at, from.size(), to);
        }
    };
    replace("(" + upper + ")", "(" + upper + " " + lower + ")");
    replace("|" + upper + "|", "|" + upper + ";" + lower + "|");
    return filter;
}

// The chosen path, or empty when the user cancelled. The platform shows a save dialog for the
// overwrite prompt, so loading leaves that flag out; a typed name need not exist (loading it
// then fails with its own message).
std::string ChooseProgramFile(FileDialogPurpose purpose) {
    const bool saving = purpose == FileDialogPurpose::Save;
    const std::string filter = ProgramFileFilter();
    OpenFileName request;
    request.owner = MainWindow;
    request.filter = filter;
    request.defaultExtension = Variant.defaultExtension;
    request.title = StringText(saving ? StringId::SaveTitle : StringId::LoadTitle);
    request.flags = saving ? OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY : OFN_HIDEREADONLY;
    // In the folder of the last load or save, also of an earlier run.
    const std::string folder = ReadProgramFolder();
    if (!folder.empty()) {
        request.file = folder + "/";
    }
    return GetOpenFileName(&request) != 0 ? request.file : std::string();
}

int SaveTo(const std::string& path) {
    SaveResult result = SaveResult::NotCreated;
    FileFailure failure;
    {
        const WaitCursor wait;
        result = SaveProgramFile(path, &failure);
    }
    if (result != SaveResult::Saved) {
        TellFileFailure(StringId::CreateErrorText, StringId::SaveTitle, failure);
        return 0;
    }
    ModifiedFlag = 0;
    WriteProgramFolder(path);
    return 1;
}

LoadResult LoadFrom(const std::string& path, FileFailure& failure, std::string& note) {
    const WaitCursor wait;
    return LoadProgramFile(path, &failure, &note);
}

void TellLoadFailure(LoadResult result, const FileFailure& failure) {
    if (result == LoadResult::WrongVersion) {
        // A file of another model names the editor that opens it.
        MessageBeep(MB_ICONASTERISK);
        TellFileFailure(StringId::WrongVersionText, StringId::TipCaption, failure,
                        MB_ICONINFORMATION);
        return;
    }
    TellFileFailure(StringId::LoadErrorText, StringId::LoadTitle, failure);
}

// The loaded record may bring other positions, grid and tracks: everything drawn from it follows.
void ShowLoadedProgram(const std::string& path) {
    // Undo works on the loaded program's table now, never brings back one from before a read.
    ForgetProgramUndo();
    RebuildGridMap();
    InvalidateRect(ButtonBarWindow, nullptr, 1);
    RedrawWindow(DiagramWindow);
    RedrawWindow(StatusWindow);
    ModifiedFlag = 0;
    CurrentFileName = path;
    SetFileTitle(path);
    LayoutMainWindow(MainWindow);
    WriteProgramFolder(path);
}

std::string_view FileNameOf(std::string_view path) {
#ifdef _WIN32
    constexpr std::string_view separators = "/\\:";
#else
    constexpr std::string_view separators = "/";
#endif
    const std::size_t last = path.find_last_of(separators);
    return last == std::string_view::npos ? path : path.substr(last + 1);
}

// The load after the question about unsaved changes: a failure is told and the old program stays.
int LoadAndShow(const std::string& path) {
    FileFailure failure;
    std::string note;
    const LoadResult result = LoadFrom(path, failure, note);
    if (result != LoadResult::Loaded) {
        TellLoadFailure(result, failure);
        return 0;
    }
    ShowLoadedProgram(path);
    // What the load changed to keep the program's limits is told, as a hint.
    if (!note.empty()) {
        MessageBox(MainWindow, FileNameText(path) + ": " + note, StringText(StringId::LoadTitle),
                   MB_OK | MB_ICONINFORMATION);
    }
    return 1;
}

}  // namespace

SaveQuestion AskToSaveChanges(int textId, int captionId) {
    if (ModifiedFlag != 1) {
        return SaveQuestion::Continue;
    }
    const int answer = MessageBox(MainWindow, StringText(textId), StringText(captionId),
                                  MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3);
    switch (answer) {
        case IDYES:
            // A save that did not happen must not let the caller discard the program.
            return SaveCommand() == 1 ? SaveQuestion::Continue : SaveQuestion::Abort;
        case IDNO:
            return SaveQuestion::Continue;
        default:
            return SaveQuestion::Abort;
    }
}

void SetFileTitle(std::string_view path) {
    std::string title(Variant.programName);
    title += "  -  ";
    title += FileNameText(FileNameOf(path));
    SetWindowText(MainWindow, title);
}

int LoadCommand() {
    if (AskToSaveChanges(StringId::SaveChangesQuestion, StringId::OpenNewFileCaption) ==
        SaveQuestion::Abort) {
        return 0;
    }
    const std::string path = ChooseProgramFile(FileDialogPurpose::Load);
    if (path.empty()) {
        return 0;
    }
    return LoadAndShow(path);
}

int SaveCommand() {
    if (CurrentFileName.empty()) {
        return SaveAsCommand();
    }
    return SaveTo(CurrentFileName);
}

int SaveAsCommand() {
    const std::string path = ChooseProgramFile(FileDialogPurpose::Save);
    if (path.empty()) {
        return 0;
    }
    // The program stays bound to its old file until the new one has been written: a title
    // naming a file that does not exist would lead the next Save astray.
    if (SaveTo(path) == 0) {
        return 0;
    }
    CurrentFileName = path;
    SetFileTitle(path);
    return 1;
}

int LoadNamedFile(const std::string& path) {
    if (AskToSaveChanges(StringId::SaveChangesQuestion, StringId::OpenNewFileCaption) ==
        SaveQuestion::Abort) {
        return 0;
    }
    return LoadAndShow(path);
}

void DropFilesCommand(uintptr_t drop) {
    // One program at a time: the first file counts.
    const std::string path = DragQueryFile(drop, 0);
    DragFinish(drop);
    if (!path.empty()) {
        LoadNamedFile(path);
    }
}
