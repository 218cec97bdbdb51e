#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>
#include <filesystem>
#include <string>

#include "device/make_line.h"
#include "files/profile.h"
#include "files/settings.h"
#include "model/grid.h"
#include "model/program.h"
#include "platform/test_hooks.h"
#include "platform/window.h"
#include "tests/ui/main_window_size.h"
#include "ui/shell.h"
#include "ui/windows.h"

// The editor after its real start-up, in a settings folder of its own, with the main window's
// client area at 1000 × 600 (the diagram's client 916 × 496 inside its border), and the view
// at one pixel per position.
class StartedEditor : public testing::Test {
  public:
    void SetUp() override {
        char pattern[] = "/tmp/kmr-diagram-XXXXXX";
        folder_ = mkdtemp(pattern);
        setenv("KMR_CONFIG_DIR", folder_.c_str(), 1);
        ResetTestHooks();
        WritePrivateProfileString(SettingsSection, "COM1", SimulatorDevice, SettingsFilePath());
        // The built-in controller is not there yet: its message and the port dialog, cancelled.
        ScriptMessageBoxAnswer(IDOK);
        ScriptDialog([](Window* dialog) { ClickControl(GetDlgItem(dialog, IDCANCEL)); });
        ASSERT_EQ(StartUp(), 1);
        ResetTestHooks();
        SetMainClientSize(1000, 600);
        Rect client;
        GetClientRect(DiagramWindow, &client);
        ASSERT_EQ(client.right, DiagramWidth);
        ASSERT_EQ(client.bottom, DiagramHeight);
        Show({0, DiagramWidth});
    }

    void TearDown() override {
        ::TearDown();
        HandlePosted();
        ResetTestHooks();
        QCursor::setPos(0, 0);
        unsetenv("KMR_CONFIG_DIR");
        std::filesystem::remove_all(folder_);
    }

    // Handles whatever is posted or pending in Qt.
    static void HandlePosted() { QuitAfterPosted(); }

    // A new view, painted at once.
    static void Show(ViewRangeValue view) {
        ViewRange = view;
        RedrawWindow(DiagramWindow);
        RedrawWindow(StatusWindow);
    }

    static void SetGrid(uint16_t gridSize) {
        Program.GridSize = gridSize;
        RebuildGridMap();
    }

    // The client pixel in the middle of a position and a row, with one pixel per position; the
    // ruler strip and the program's tracks share the height.
    static QPoint At(int position, int row) {
        const double rowHeight = static_cast<double>(DiagramHeight) / (Program.TrackCount + 1);
        return QPoint(position - ViewRange.first, static_cast<int>((row + 0.5) * rowHeight));
    }

    // A Qt mouse event to the diagram as the window system would deliver it, with the cursor
    // put where the event says.
    static void Mouse(QEvent::Type type, QPoint local, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
        QWidget* widget = ClientWidget(DiagramWindow);
        const QPoint global = widget->mapToGlobal(local);
        QCursor::setPos(global);
        QMouseEvent event(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    static void Press(QPoint at, Qt::MouseButton button, Qt::MouseButtons held = {}) {
        Mouse(QEvent::MouseButtonPress, at, button, held | button);
    }
    static void MoveTo(QPoint at, Qt::MouseButtons held) {
        Mouse(QEvent::MouseMove, at, Qt::NoButton, held);
    }
    static void Release(QPoint at, Qt::MouseButton button, Qt::MouseButtons held = {}) {
        Mouse(QEvent::MouseButtonRelease, at, button, held);
    }
    // Press, one movement away, then the given path, and the release at its last point.
    static void Drag(Qt::MouseButton button, std::initializer_list<QPoint> path) {
        const QPoint first = *path.begin();
        Press(first, button);
        MoveTo(first + QPoint(1, 0), button);
        QPoint last = first;
        for (QPoint p : path) {
            MoveTo(p, button);
            last = p;
        }
        Release(last, button);
    }

    static ColorRef Pixel(Window* window, QPoint p) { return SurfacePixel(window, p.x(), p.y()); }

    // The test's own folder, removed with it.
    const std::string& Folder() const { return folder_; }

    static constexpr int DiagramWidth = 916;
    static constexpr int DiagramHeight = 496;

  private:
    std::string folder_;
};
