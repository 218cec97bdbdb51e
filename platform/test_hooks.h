#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_context.h"
#include "platform/dialog.h"
#include "platform/services.h"
#include "platform/window.h"
#include "platform/window_picture.h"

// Hooks for tests: scripted answers for the modal services, logs of what was asked, the
// controls driven as a user would, and the pixels of a window's surface (the picture of its
// client area is a service of its own, in window_picture.h).

struct MessageBoxRecord {
    std::string text, caption;
    unsigned flags;
};
struct FileDialogRecord {
    std::string filter, defaultExtension, title, initialFile;
    unsigned flags;
    std::vector<std::string> shownFilters;  // the choices of the dialog's file type list
};
struct ControlTipRecord {
    int id;  // the control of the dialog the tip was shown at
    std::string text;
};
struct ControlTip {
    std::string text;  // empty while no tip is shown
    QRect place;       // on the screen
};
struct HelpRequest {
    std::string file;
    unsigned command;
    unsigned long data;
};

// Answers are taken in order, one per box or dialog; a box without an answer is shown.
void ScriptMessageBoxAnswer(int answer);
void ScriptFileDialogAnswer(std::string path);  // empty: cancel
void ScriptColourAnswer(int ok, ColorRef colour);
// Runs step once the next modal dialog is open and initialised; steps queue up for dialogs
// opened one after another or one inside the other.
void ScriptDialog(std::function<void(Window* dialog)> step);
void ResetTestHooks();

const std::vector<MessageBoxRecord>& MessageBoxLog();
const std::vector<FileDialogRecord>& FileDialogLog();
const std::vector<ChooseColour>& ColourDialogLog();
const std::vector<unsigned>& BeepLog();  // the type of every beep
const std::vector<ControlTipRecord>& ControlTipLog();
ControlTip ShownControlTip();  // the tip shown at a dialog's control now
const std::vector<HelpRequest>& HelpRequests();
std::string HelpWindowText();  // the plain text the help window shows, empty when closed
Cursor ShownCursor();

// The user's actions on controls; each returns 0 when the control cannot take it.
int ClickControl(Window* control);
int TypeText(Window* control, std::string_view text);  // focuses the control, then types
int PressKey(Window* window, uintptr_t virtualKey);    // to the focused control of the window
int SelectListItem(Window* listBox, int index);
int ScrollBarAction(Window* scrollBar, uintptr_t code);  // SB_LINEUP ... SB_PAGEDOWN
int ChooseMenuItem(Window* window, int command);
// The key shown beside a menu item ("Ctrl+N"), empty when there is none.
std::string MenuItemKeys(Window* window, int command);
int HasDefaultButtonStyle(Window* button);
// Where the control sits in its dialog, in pixels.
Rect ControlGeometry(Window* control);
// The font a template names, as its dialog is built with it, and a font's base units.
QFont DialogFont(std::string_view fontName, int pointSize);
BaseUnits DialogBaseUnits(const QFont& font);

// Pixels: the surface the window draws on, and the widget as the screen shows it.
ColorRef SurfacePixel(Window* window, int x, int y);
QImage SurfaceImage(Window* window);
QImage GrabWindow(Window* window);

// The outermost Qt widget of a window (the top-level window of a main window or dialog), for
// tests that send Qt's own events; the client area's is ClientWidget.
class QWidget;
QWidget* FrameWidget(Window* window);

// Whether the control's text is shown whole: one line within its width for buttons, the
// wrapped lines within its height for static texts. 1 also for controls without text.
int ControlTextFits(Window* control);
