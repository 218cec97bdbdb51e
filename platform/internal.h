#pragma once

// Shared state of the platform layer's modules; not for the editor's code.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/test_hooks.h"
#include "platform/window.h"
#include "resources/dialog_template.h"

class QLabel;
class QTimer;
class QEventLoop;
struct DeviceContext;

enum class WindowKind { Surface, Dialog, Control };

// Qt's rectangle as the platform's: right and bottom lie just outside it.
inline Rect RectOf(const QRect& r) {
    return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

struct RegisteredClass {
    std::string name;
    WindowClass info;
};

struct Window {
    uint16_t handle = 0;
    WindowKind kind = WindowKind::Surface;
    ControlKind control = ControlKind::PushButton;
    const RegisteredClass* windowClass = nullptr;
    WindowProc proc = nullptr;  // window procedure, or dialog procedure of a dialog
    QPointer<QWidget> widget;   // client area (surface) or the control
    QPointer<QWidget> frame;    // outermost widget: a menu or border frame, else the widget
    Window* parent = nullptr;
    int id = 0;
    uint32_t style = 0;
    std::vector<Window*> children;
    bool destroyed = false;

    // Surface and painting. The surface is made when something first draws on it: until then
    // it is all the fill colour at surfaceSize, which a window covered by its children or never
    // shown need not hold in memory.
    QImage surface;
    QSize surfaceSize{1, 1};
    DeviceContext* painting = nullptr;  // the context whose painter is open on the surface
    QRegion updateRegion;
    bool eraseBackground = false;
    QColor background;
    bool hasBackground = false;
    bool inPaintEvent = false;
    Cursor cursor = nullptr;
    Menu* menu = nullptr;
    std::map<int, QTimer*> timers;

    // Dialogs.
    std::string templateName;
    intptr_t dialogResult = 0;
    bool dialogEnded = false;
    int defaultId = IDOK;
    int baseX = 8, baseY = 16;
    QEventLoop* modalLoop = nullptr;

    // Controls.
    bool programmaticChange = false;
    bool notify = false;
    int scrollMin = 0, scrollMax = 0, scrollPos = 0;
    int radioGroup = 0;  // auto radio buttons of one group share the number
    bool verticalBar = false;
};

// A window that still has its widget: not null, not destroyed.
inline bool Usable(Window* w) {
    return w != nullptr && !w->destroyed && w->widget != nullptr;
}

// Ends the painter that a context keeps open on the window's surface; whatever replaces, copies
// or paints the surface other than through that context calls it first.
void EndSurfacePainting(Window* window);
// Fills the surface's new area and resizes it to the widget.
void ResizeSurface(Window* window, int width, int height);
// The colour of a surface where nothing has drawn.
QColor SurfaceFill(const Window* window);
// The surface to draw on or read, made now when nothing has drawn on it yet.
QImage& MadeSurface(Window* window);
// The widget that shows a window's surface; its events become the window's messages.
QWidget* MakeSurfaceWidget(Window* window, QWidget* parent);
// Registers a new window object and gives it a handle.
Window* NewWindow(WindowKind kind, Window* parent, int id);
// Controls of dialogs and the "BUTTON" and "SCROLLBAR" classes: made hidden, then placed and
// shown unless the style hides them. Placed before shown, or Qt would first size the control to
// its text, which costs a text layout per control.
void MakeControl(Window* control, ControlKind kind, std::string_view text, uint32_t style,
                 QWidget* parentWidget);
void PlaceControl(Window* control, const QRect& box, uint32_t style);
intptr_t ControlProc(Window* control, unsigned message, uintptr_t wParam, intptr_t lParam);
intptr_t DialogWindowProc(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
// Enter and Esc inside a dialog; returns true when the key was taken.
bool DialogKey(Window* dialog, int qtKey);
Window* DialogOf(Window* window);
Window* WindowOfWidget(QWidget* widget);
void ApplyCursor(Window* window);
void NotifyParent(Window* control, unsigned code);
QColor ToQColor(uint32_t colour);
uint32_t FromQColor(const QColor& colour);
QString FromText(std::string_view text);
// The top-level widget an owned dialog, message box or help window opens over; null without.
QWidget* OwnerWidget(Window* owner);
// The icon of that resource name; a null image when there is none.
QImage IconImage(std::string_view name);

class QMenuBar;
// Builds the named menu into the bar; choosing an item sends WM_COMMAND to the window.
Menu* LoadMenu(std::string_view name, Window* window, QMenuBar* bar);
// The Qt cursor of a platform cursor (nullptr: the arrow).
class QCursor;
QCursor CursorShape(Cursor cursor);
// Choosing a menu item as the user would; 0 when it is missing or greyed.
int TriggerMenuCommand(Menu* menu, int command);
// The key of a menu item as the menu shows it; empty when it has none or is missing.
std::string MenuItemKeyText(Menu* menu, int command);

// Scripted answers of the test hooks; each returns false when none is waiting.
bool TakeMessageBoxAnswer(const MessageBoxRecord& record, int* answer);
bool TakeFileDialogAnswer(const FileDialogRecord& record, std::string* path, bool* ok);
bool TakeColourAnswer(const ChooseColour& request, ColorRef* colour, bool* ok);
void RecordBeep(unsigned type);
void RecordControlTip(const ControlTipRecord& record);
// The tip shown at a dialog's field, nullptr when none is shown.
QLabel* ShownFieldTip();
void HideFieldTip();
void RecordHelpRequest(const HelpRequest& request);
void RunDialogScript(Window* dialog);

// Files dragged onto a window (drop_files.cpp): whether local files are offered, and taking
// them, which posts WM_DROPFILES to the window.
class QMimeData;
bool OfferedFiles(const QMimeData* data);
bool TakeDroppedFiles(Window* window, const QMimeData* data);

// Where a top-level frame shows when it is neither maximized nor minimized (window_place.cpp):
// kept from its creation on, for GetWindowPlacement.
class QWidget;
void KeepNormalPlace(QWidget* frame);

// File names between the system's bytes and Qt's text (file_names.cpp). A name Qt decoded with
// U+FFFD in place of bytes it could not read is matched against the folders' entries.
class QUrl;
std::string SystemFileName(const QString& name);
std::string SystemFileName(const QUrl& localFile);
QString FileNameQString(std::string_view systemName);

// The help window (help_window.cpp): a page by context number, or the keyword index beside the
// page shown.
enum class HelpView { Page, Index };
void ShowHelp(Window* owner, unsigned long context, HelpView view);
void QuitHelp();
// Called as a modal dialog opens, so that an open help window stays usable beside it.
void KeepHelpUsableBeside(QWidget* modalDialog);
