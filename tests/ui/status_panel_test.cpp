#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

#include "model/program.h"
#include "tests/ui/started_editor.h"
#include "ui/windows.h"

namespace {

using StatusPanelTest = StartedEditor;

// The columns that ink of one colour takes in a band of the panel's rows.
struct Ink {
    int left = 1 << 30;
    int right = -1;
};

Ink InkOf(const QImage& panel, QRgb colour, int top, int bottom, int left, int right) {
    Ink ink;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (panel.pixel(x, y) == colour) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
        }
    }
    return ink;
}

// The track numbers (black, in the upper half of the track states' box) are centred over the
// states (blue, its lower half) and name every track: 16 numbers take about twice the width of 8.
TEST_F(StatusPanelTest, TrackNumbersStandOverTheStatesOfEveryTrack) {
    int widthOfEight = 0;
    for (const uint16_t tracks : {uint16_t{8}, uint16_t{16}}) {
        SCOPED_TRACE(tracks);
        Program.TrackCount = tracks;
        RedrawWindow(StatusWindow);
        const QImage panel = SurfaceImage(StatusWindow).convertToFormat(QImage::Format_RGB32);
        // The box (34, 264)-(376, 456) of the panel's 1000 x 500 units.
        const int left = panel.width() * 34 / 1000, right = panel.width() * 376 / 1000;
        const int top = panel.height() * 264 / 500, bottom = panel.height() * 456 / 500;
        const int middle = (top + bottom) / 2;
        const Ink numbers = InkOf(panel, qRgb(0, 0, 0), top + 2, middle, left + 2, right - 2);
        const Ink states = InkOf(panel, qRgb(0, 0, 255), middle, bottom - 2, left + 2, right - 2);
        ASSERT_GE(numbers.right, 0);
        ASSERT_GE(states.right, 0);
        // Centres (doubled) within a quarter of the states' width: the fonts differ.
        EXPECT_NEAR(numbers.left + numbers.right, states.left + states.right,
                    (states.right - states.left) / 2);
        const int width = numbers.right - numbers.left;
        if (tracks == 8) {
            widthOfEight = width;
        } else {
            EXPECT_GT(width, widthOfEight * 18 / 10);
        }
    }
}

}  // namespace
