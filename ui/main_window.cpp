/*
 * Runs the main window: MAINWNDPROC receives its messages and passes menu commands to OnCommand,
 * which handles them itself or looks them up in the EditingDialogs table. A command that changes
 * the program, the view or the device then redraws the windows that show it. Device commands share
 * the DeviceBusy flag and the TransferSucceeded result, and commands that would lose work ask
 * about unsaved changes before they go on. Closing the window takes the same path as the "Program
 * end" menu item.
 */
#include "ui/main_window.h"

#include <ctime>
#include <string>
#include <string_view>

#include "device/device_busy.h"
#include "device/port.h"
#include "dialogs/device/device_dialogs.h"
#include "dialogs/editing/dialogs.h"
#include "dialogs/shell/shell_dialogs.h"
#include "files/settings.h"
#include "model/grid.h"
#include "model/program.h"
#include "model/variant.h"
#include "platform/dialog.h"
#include "platform/drop_files.h"
#include "platform/file_names.h"
#include "platform/menu.h"
#include "platform/services.h"
#include "resources/ids.h"
#include "ui/file_commands.h"
#include "ui/info_dial.h"
#include "ui/settings_ui.h"
#include "ui/shell.h"
#include "ui/status_panel.h"
#include "ui/text.h"
#include "ui/windows.h"

namespace {

enum class Redraw { None, Diagram, Status, DiagramAndStatus };
// NonZeroResult skips the redraw when the dialog ends with 0, so a dialog that reports no change
// costs no repaint.
enum class Condition { Always, NonZeroResult };

// The editing dialogs: a template with its procedure, and what is redrawn when it has ended.
struct EditingDialog {
    int command;
    std::string_view templateName;
    DialogProc proc;
    Redraw after;
    Condition when = Condition::Always;
};

// The row alone connects a menu command to its dialog. OnCommand reaches this table from its
// default branch only, so a command that also has a case there never gets here. Rows without a
// condition redraw whatever the dialog returns.
constexpr EditingDialog EditingDialogs[] = {
    {MenuCommand::MoveTracks, "NBVERSCHIEBEN_DLG", NBVERSCHIEBENDLGPROC, Redraw::DiagramAndStatus},
    {MenuCommand::Grid, "DLG_RASTER", RASTERDLGPROC, Redraw::Diagram},
    {MenuCommand::RepeatArea, "DLG_BEREICHWIEDERHOLEN", BEREICHWIEDERHOLENDLGPROC,
     Redraw::DiagramAndStatus},
    {MenuCommand::CalculateCode, "DLG_CODEBERECHNEN", CODEBERECHNENDLGPROC,
     Redraw::DiagramAndStatus},
    {MenuCommand::InvertTracks, "DLG_SPURINVERTIEREN", SPURINVERTIERENDLGPROC,
     Redraw::DiagramAndStatus},
    // The range dialog redraws itself.
    {MenuCommand::ViewRange, "DLG_BEREICH", BEREICHDLGPROC, Redraw::None},
    {MenuCommand::CodeRise, "CODEANSTIEG_DLG", CODEANSTIEGDLGPROC, Redraw::Status},
    {MenuCommand::EditTracks, "BAHNWAHL_DLG", BAHNWAHLDLGPROC, Redraw::DiagramAndStatus,
     Condition::NonZeroResult},
    {MenuCommand::CopyTracks, "COPYBAHNEN_DLG", COPYBAHNENDLGPROC, Redraw::DiagramAndStatus},
};

// A linear search; nullptr means the command is no editing dialog, and OnCommand then leaves it to
// DefWindowProc.
const EditingDialog* FindEditingDialog(int command) {
    for (const EditingDialog& d : EditingDialogs) {
        if (d.command == command) {
            return &d;
        }
    }
    return nullptr;
}

// DiagramAndStatus satisfies both tests, so it redraws the diagram first and then the status
// panel; None satisfies neither.
void RedrawAfter(Redraw after) {
    if (after == Redraw::Diagram || after == Redraw::DiagramAndStatus) {
        RedrawWindow(DiagramWindow);
    }
    if (after == Redraw::Status || after == Redraw::DiagramAndStatus) {
        RedrawWindow(StatusWindow);
    }
}

void RunEditingDialog(Window* main, const EditingDialog& d) {
    const intptr_t result = DialogBox(d.templateName, main, d.proc);
    if (d.when == Condition::Always || result != 0) {
        RedrawAfter(d.after);
    }
}

// The device dialogs run with DeviceBusy set, so that the monitor keeps off the line.
intptr_t RunDeviceDialog(Window* main, std::string_view templateName, DialogProc proc) {
    // A plain flag, not a count: a nested call would clear it while the outer dialog still runs.
    DeviceBusy = 1;
    const intptr_t result = DialogBox(templateName, main, proc);
    DeviceBusy = 0;
    return result;
}

// The read replaces the program as a load does: unsaved changes are offered for saving first,
// and Undo afterwards gives back the program it replaced, whole.
// After a transfer that took the program across, the info strip says where and when.
void TellTransfer(Transfer transfer) {
    // Must be called after the transfer dialog has ended, because that is when TransferSucceeded
    // tells the outcome. Otherwise the strip keeps its text.
    if (TransferSucceeded) {
        ShowTransferLine(TransferLineText(transfer, PortName(SelectedPort), PortLink().Device(),
                                          std::time(nullptr)));
    }
}

// Asks, copies the program, reads, and then brings the windows up to date. DeviceBusy is set here
// by hand instead of through RunDeviceDialog, since it has to stay set until AfterReadBack is
// done.
void OnReceiveData(Window* main) {
    if (AskToSaveChanges(StringId::SaveChangesQuestion, StringId::OpenNewFileCaption) ==
        SaveQuestion::Abort) {
        return;
    }
    // A full copy taken before the dialog, because the read overwrites Program. It becomes the
    // undo state only if the transfer succeeded.
    const ProgramRecord before = Program;
    DeviceBusy = 1;
    DialogBox("DLG_SEND", main, RECEIVETABPROC);
    if (TransferSucceeded) {
        KeepProgramForUndo(before);
    }
    // Called after a failure too, so the windows show whatever Program holds now; only the title
    // depends on the outcome.
    AfterReadBack(main, TransferSucceeded ? ReadOutcome::Read : ReadOutcome::Failed);
    DeviceBusy = 0;
    TellTransfer(Transfer::Read);
}

// DeviceBusy is cleared only after Program has been copied to DeviceImage, which is why
// RunDeviceDialog is not used here.
void OnZeroPointAdjustment(Window* main) {
    DeviceBusy = 1;
    DialogBox("DLG_NULLJUSTAGE", main, NPJUSTDLGPROC);
    // The controller holds the program with its new zero point, whatever the dialog's result.
    DeviceImage = Program;
    DeviceBusy = 0;
    RedrawWindow(StatusWindow);
    RedrawWindow(MonitorWindow);
}

// The status panel too, so that its track states are those of the table now. The undo of a
// read brings back other positions, grid and tracks: everything drawn from them follows.
void OnUndo(Window* main) {
    // Read before Undo, which uses up the step that this describes.
    const UndoScope scope = NextUndoScope();
    Undo();
    // Undoing an ordinary edit needs only the two redraws below. A whole program can differ in
    // position count and grid, so the map, button bar and layout are renewed first.
    if (scope == UndoScope::WholeProgram) {
        RebuildGridMap();
        InvalidateRect(ButtonBarWindow, nullptr, 0);
        LayoutMainWindow(main);
    }
    RedrawAfter(Redraw::DiagramAndStatus);
}

// Gives ChooseCodeDisc the parameterless form that NewProgram takes as a callback; the owner is
// therefore the global MainWindow.
void ChooseCodeDiscForNew() {
    ChooseCodeDisc(MainWindow);
}

void OnNew(Window* main) {
    // The flag is tested first, so an unmodified program is replaced without a question. Abort
    // returns before anything has changed.
    if (ModifiedFlag == 1 &&
        AskToSaveChanges(StringId::SaveChangesQuestion, StringId::OpenNewFileCaption) ==
            SaveQuestion::Abort) {
        return;
    }
    // Only the test tower passes a callback to choose a code disc; other models pass nullptr.
    NewProgram(IsTestTower ? ChooseCodeDiscForNew : nullptr);
    SetWindowText(main, LoadText(StringId::NewProgramTitle, 1));
    InvalidateRect(ButtonBarWindow, nullptr, 0);
    RedrawAfter(Redraw::DiagramAndStatus);
    LayoutMainWindow(main);
}

// Asks up to two questions: whether to leave at all, then, with unsaved changes, whether to save
// them. Either one can stop the exit while the port is still open and the program untouched.
void OnLeaveProgram(Window* main) {
    const std::string_view text = LoadText(StringId::ProgramEndQuestion, 1);
    const std::string_view caption = LoadText(StringId::ProgramEndCaption, 2);
    if (MessageBox(main, text, caption, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1) != IDOK) {
        return;
    }
    if (ModifiedFlag == 1) {
        // Abort also when Yes did not save: nothing unsaved is thrown away.
        if (AskToSaveChanges(StringId::EndSaveChangesQuestion, StringId::ProgramEndCaption) ==
            SaveQuestion::Abort) {
            return;
        }
        ModifiedFlag = 0;
    }
    // Reached only when no question was refused. The quit message ends the message loop; the
    // window itself is not destroyed here.
    ClosePort();
    PostQuitMessage(0);
}

void OnToggleMonitor(Window* main) {
    Menu* menu = GetMenu(main);
    if (MonitorVisible == 1) {
        CheckMenuItem(menu, MenuCommand::Monitor, MF_BYCOMMAND | MF_UNCHECKED);
        // Taken before hiding, so that the next showing can move the monitor by as much as the
        // main window has moved meanwhile.
        KeepMonitorPlace();
        ShowWindow(MonitorWindow, SW_HIDE);
        MonitorVisible = 0;
    } else {
        CheckMenuItem(menu, MenuCommand::Monitor, MF_BYCOMMAND | MF_CHECKED);
        MonitorVisible = 1;
        // Placed while still hidden, so the monitor does not appear at its old place and then
        // jump.
        PlaceMonitorByMainWindow();
        ShowWindow(MonitorWindow, SW_SHOW);
        UpdateWindow(MonitorWindow);
    }
}

// Shows exactly one revolution from position 0: with 360 positions the view runs from 0 to 359.
// The range is set first because the scroll bars, fields and drawings below follow it.
void OnViewAll() {
    ViewRange.first = 0;
    ViewRange.count = Program.PositionCount;
    UpdateScrollBars();
    ShowViewFields(StatusWindow);
    RedrawAfter(Redraw::DiagramAndStatus);
}

intptr_t OnCommand(Window* main, uintptr_t wParam, intptr_t lParam) {
    // The command is the low word only; the high word can carry a source code. A wParam of
    // 0x10065, for example, gives command 0x65, or 101.
    const int command = static_cast<int>(wParam & 0xFFFF);
    switch (command) {
        case MenuCommand::Undo:
            OnUndo(main);
            return 0;
        case MenuCommand::HelpContents:
            WinHelp(main, HelpFile, HELP_INDEX, 0);
            return 0;
        case MenuCommand::HelpSearch:
            WinHelp(main, HelpFile, HELP_PARTIALKEY, 0);
            return 0;
        case MenuCommand::About:
            DialogBox("ABOUT", main, ABOUTDLGPROC);
            return 0;
        case MenuCommand::Monitor:
            OnToggleMonitor(main);
            return 0;
        case MenuCommand::MonitorOption:
            DialogBox("KMRMONITOR_DLG", main, KMRMONITORDLGPROC);
            return 0;
        case MenuCommand::SetTrackColour:
        case MenuCommand::ClearedTrackColour:
            ChooseTrackColour(command);  // redraws the diagram and the status panel
            return 0;
        case MenuCommand::Load:
            LoadCommand();
            return 0;
        // Save and SaveAs return their own result instead of 0, so a caller using SendMessage
        // learns it.
        case MenuCommand::Save:
            return SaveCommand();
        case MenuCommand::SaveAs:
            return SaveAsCommand();
        case MenuCommand::ProgramEnd:
            OnLeaveProgram(main);
            return 0;
        case MenuCommand::ViewAll:
            OnViewAll();
            return 0;
        case MenuCommand::DataTransmission:
            DataTransmissionCommand();
            return 0;
        case MenuCommand::SendData:
            RunDeviceDialog(main, "DLG_SEND", SENDTABPROC);
            TellTransfer(Transfer::Sent);
            return 0;
        case MenuCommand::ReceiveData:
            OnReceiveData(main);
            return 0;
        case MenuCommand::ZeroPointAdjustment:
            OnZeroPointAdjustment(main);
            return 0;
        case MenuCommand::ZeroPoint:
            RunDeviceDialog(main, "DLG_NPSEND", NPSENDDLGPROC);
            RedrawWindow(StatusWindow);
            return 0;
        case MenuCommand::New:
            OnNew(main);
            return 0;
        default:
            // Commands without a case above are tried as editing dialogs before they go to default
            // handling.
            if (const EditingDialog* d = FindEditingDialog(command)) {
                RunEditingDialog(main, *d);
                return 0;
            }
            return DefWindowProc(main, WM_COMMAND, wParam, lParam);
    }
}

// Draws nothing. By the Win32 rules the BeginPaint and EndPaint pair marks the area as painted;
// without it WM_PAINT would keep coming.
intptr_t OnPaint(Window* main) {
    PaintStruct paint;
    BeginPaint(main, &paint);
    EndPaint(main, &paint);
    return 0;
}

intptr_t OnKeyDown(Window* main, uintptr_t key) {
    if (key == VK_F1) {
        WinHelp(main, HelpFile, HELP_INDEX, 0);
    }
    return 0;
}

intptr_t OnSysCommand(Window* main, uintptr_t wParam, intptr_t lParam) {
    // The low four bits of a system command are reserved for the system, so they are masked off
    // before comparing: 0xF063 still counts as SC_CLOSE, 0xF060. Returning 0 keeps the default
    // handling from destroying the window before the user has answered.
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        // Through "Program end", so that its questions are asked.
        PostMessage(main, WM_COMMAND, MenuCommand::ProgramEnd, 0);
        return 0;
    }
    return DefWindowProc(main, WM_SYSCOMMAND, wParam, lParam);
}

// Covers a window destroyed without "Program end": the port is closed and the message loop ended
// here as well.
intptr_t OnDestroy() {
    ClosePort();
    PostQuitMessage(0);
    return 0;
}

}  // namespace

// The grid map is rebuilt before any redraw, since the drawings depend on it.
void AfterReadBack(Window* main, ReadOutcome outcome) {
    RebuildGridMap();
    InvalidateRect(ButtonBarWindow, nullptr, 0);
    RedrawAfter(Redraw::DiagramAndStatus);
    RedrawWindow(MonitorWindow);
    LayoutMainWindow(main);
    // A failed read leaves the title as the load or save made it.
    if (outcome == ReadOutcome::Read) {
        // The full path, not shortened as after a load.
        SetWindowText(main,
                      std::string(Variant.programName) + "  -  " + FileNameText(CurrentFileName));
    }
}

// Messages handled here return 0, except where a command or the default handling supplies its own
// result.
intptr_t MAINWNDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_CREATE:
            return 0;
        case WM_SIZE:
            LayoutMainWindow(window);
            return 0;
        case WM_PAINT:
            return OnPaint(window);
        case WM_KEYDOWN:
            return OnKeyDown(window, wParam);
        case WM_COMMAND:
            return OnCommand(window, wParam, lParam);
        case WM_SYSCOMMAND:
            return OnSysCommand(window, wParam, lParam);
        case WM_DROPFILES:
            DropFilesCommand(wParam);
            return 0;
        case WM_DESTROY:
            return OnDestroy();
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}
