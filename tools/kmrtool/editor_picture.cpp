/*
 * Runs the editor's window code on Qt's offscreen platform and turns the main window into an
 * image. The constructor prepares Qt, Start builds the windows and loads a program, and
 * DrawMainWindow then sizes, lays out and grabs the window, so they must be called in that order.
 * They share the editor's global window, view and brushes as well as the command name kept here,
 * which SaveOutputFile also puts in its error line.
 */
#include "tools/kmrtool/editor_picture.h"

#include <cstdio>
#include <span>
#include <string>

#include "files/atomic_save.h"
#include "files/record_text.h"
#include "files/settings.h"
#include "model/grid.h"
#include "platform/window.h"
#include "platform/window_picture.h"
#include "tools/kmrtool/load_program.h"
#include "ui/child_windows.h"
#include "ui/drawing_objects.h"
#include "ui/settings_ui.h"
#include "ui/windows.h"

namespace {

const char* CommandName = "kmrtool";
// QApplication keeps references to the argument count and array it is given, so both have static
// storage and outlive it.
int QtArgc = 1;
char QtName[] = "kmrtool";
char* QtArgv[] = {QtName, nullptr};

// Qt's notes about the offscreen platform are no concern of the user.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Debug, info and warning messages are dropped; only critical and fatal ones reach standard
    // error.
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "kmrtool %s: %s\n", CommandName,
                     TerminalText(message.toStdString()).c_str());
    }
}

// The colours of the settings file, or their defaults when it has none or cannot be used; the
// file is only read.
void MakeTrackBrushes() {
    // A refused settings file is reported but does not fail Start: the colours are still read and
    // the brushes made.
    if (const FileFailure* refusal = SettingsRefusal()) {
        std::fprintf(stderr, "kmrtool %s: %s: the settings file is not used (%s)\n", CommandName,
                     TerminalText(refusal->path).c_str(), refusal->reason.c_str());
    }
    const Colour set = ReadTrackColour(TrackColour::Set);
    const Colour cleared = ReadTrackColour(TrackColour::Cleared);
    SetBrush = CreateSolidBrush(RGB(set.red, set.green, set.blue));
    ClearedBrush = CreateSolidBrush(RGB(cleared.red, cleared.green, cleared.blue));
}

// The main window's client area made exactly width x height.
void SetClientSize(Window* main, int width, int height) {
    int outerWidth = width, outerHeight = height;
    // The outer size is corrected by what the client area lacks: if 800 x 600 is asked for and the
    // client comes out 800 x 580, the next outer height is 620. After three tries the last size
    // stands, without an error.
    for (int attempt = 0; attempt < 3; ++attempt) {
        MoveWindow(main, 0, 0, outerWidth, outerHeight, 1);
        QApplication::processEvents();
        Rect client;
        GetClientRect(main, &client);
        if (client.right == width && client.bottom == height) {
            return;
        }
        outerWidth += width - client.right;
        outerHeight += height - client.bottom;
    }
}

}  // namespace

OffscreenEditor::OffscreenEditor(const char* command, int scale) {
    // Only the pointer is kept, so the caller's string must outlive every later message.
    CommandName = command;
    // Drawn without a display, whatever the environment names.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt reads both variables while QApplication is constructed, so they must be set before it.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    qInstallMessageHandler(QuietQtMessages);
    application_ = std::make_unique<QApplication>(QtArgc, QtArgv);
}

int OffscreenEditor::Start(const std::string& file) {
    RegisterWindowClasses();
    CreateSharedDrawingObjects();
    Window* main = CreateMainWindow();
    if (main == nullptr) {
        std::fprintf(stderr, "kmrtool %s: the main window cannot be made\n", CommandName);
        return 1;
    }
    CreateChildWindows(main);
    MakeTrackBrushes();
    if (std::string line; !LoadProgramForTool(file, line)) {
        std::fprintf(stderr, "kmrtool %s: %s\n", CommandName, TerminalText(line).c_str());
        return 1;
    }
    RebuildGridMap();
    return 0;
}

QImage OffscreenEditor::DrawMainWindow(int width, int height, ViewRangeValue view) {
    // This sets the editor's global, which keeps the value after the call.
    ViewRange = view;
    ShowWindow(MainWindow, SW_SHOWNORMAL);
    SetClientSize(MainWindow, width, height);
    LayoutMainWindow(MainWindow);
    // Events still queued by the layout are handled before the grab.
    QApplication::processEvents();
    return GrabClientArea(MainWindow);
}

int SaveOutputFile(const QByteArray& bytes, const std::string& out, const char* what) {
    // The span only views the array's bytes, which the caller's reference keeps alive during the
    // save.
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                        static_cast<std::size_t>(bytes.size()));
    if (FileFailure failure; !SaveFileAtomically(out, data, &failure)) {
        std::fprintf(stderr, "kmrtool %s: %s: the %s cannot be written (%s)\n", CommandName,
                     TerminalText(failure.path).c_str(), what, failure.reason.c_str());
        return 1;
    }
    return 0;
}
