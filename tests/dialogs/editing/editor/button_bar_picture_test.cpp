/*
 * Starts the application on a temporary configuration folder, grabs the button bar as an image and
 * checks the pixels at the track buttons' corners. The fixture prepares settings and scripted
 * answers before StartUp(), which needs both, and shuts the application down afterwards. The test
 * converts screen rectangles to picture coordinates before it samples them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "device/make_line.h"
#include "files/profile.h"
#include "files/settings.h"
#include "model/program.h"
#include "platform/dialog.h"
#include "platform/test_hooks.h"
#include "ui/shell.h"
#include "ui/windows.h"

// The track buttons as the screen shows them. With KMR_SCREENSHOT_DIR set, the pictures are
// also written there for a look.

namespace {

namespace fs = std::filesystem;

void SavePicture(const QImage& image, const std::string& name) {
    if (const char* folder = std::getenv("KMR_SCREENSHOT_DIR")) {
        image.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
}

class ButtonBarPictureTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp() replaces the X's in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/kmr-bar-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("KMR_CONFIG_DIR", folder.c_str(), 1);
        ResetTestHooks();
        WritePrivateProfileString(SettingsSection, "COM1", SimulatorDevice, SettingsFilePath());
        // Queued ahead of StartUp(), which shows a message and then the port dialog for this
        // device.
        ScriptMessageBoxAnswer(IDOK);
        ScriptDialog([](Window* dialog) { ClickControl(GetDlgItem(dialog, IDCANCEL)); });
        ASSERT_EQ(StartUp(), 1);
        ResetTestHooks();
    }
    // The qualified call ends the application; unqualified, it would call this method again
    // without end.
    void TearDown() override {
        ::TearDown();
        Msg msg;
        // Takes out messages still queued, so that the next test starts without them.
        while (PeekMessage(&msg) != 0) {
        }
        unsetenv("KMR_CONFIG_DIR");
        fs::remove_all(folder);
    }
    std::string folder;
};

// The bar's background is black; wherever a button covers it, none of it may show through,
// not even in the buttons' corners.
TEST_F(ButtonBarPictureTest, TrackButtonsCoverTheirCornersWithoutStrayMarks) {
    const QImage bar = GrabWindow(ButtonBarWindow);
    SavePicture(bar, "track-buttons");
    ASSERT_FALSE(bar.isNull());
    // The picture covers the bar's outer rectangle; the buttons show within its client area.
    Rect outer, client;
    GetWindowRect(ButtonBarWindow, &outer);
    GetClientRect(ButtonBarWindow, &client);
    Point origin{0, 0};
    ClientToScreen(ButtonBarWindow, &origin);
    const int clientLeft = origin.x - outer.left, clientTop = origin.y - outer.top;
    for (int id = 1237; id < 1237 + Program.TrackCount; ++id) {
        SCOPED_TRACE(id);
        Rect button;
        GetWindowRect(GetDlgItem(ButtonBarWindow, id), &button);
        // The edges are clipped to the client area, and the - 1 turns the exclusive right and
        // bottom into the last pixel: a button from 150 to 182 in a picture starting at 100 spans
        // 50 to 81.
        const int left = std::max(button.left - outer.left, clientLeft);
        const int top = std::max(button.top - outer.top, clientTop);
        const int right = std::min(button.right - outer.left, clientLeft + client.right) - 1;
        const int bottom = std::min(button.bottom - outer.top, clientTop + client.bottom) - 1;
        ASSERT_GT(right, left + 2);
        ASSERT_GT(bottom, top + 2);
        ASSERT_LT(right, bar.width());
        ASSERT_LT(bottom, bar.height());
        for (const auto& [x, y] :
             {std::pair{left, top}, std::pair{right, top}, std::pair{left, bottom},
              std::pair{right, bottom}, std::pair{left + 1, top}, std::pair{left, top + 1},
              std::pair{left + 1, bottom}, std::pair{left, bottom - 1}}) {
            // Lightness runs from 0 for black to 255, so a value above 60 rules out bare
            // background.
            EXPECT_GT(bar.pixelColor(x, y).lightness(), 60) << "at " << x << "," << y;
        }
    }
}

}  // namespace
