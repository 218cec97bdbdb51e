#include <gtest/gtest.h>

#include <QImage>
#include <random>
#include <utility>

#include "platform/dialog.h"
#include "tests/ui/started_editor.h"
#include "ui/child_windows.h"
#include "ui/diagram.h"
#include "ui/info_dial.h"
#include "ui/status_fields.h"
#include "ui/status_panel.h"

namespace {

ColorRef Of(Colour c) {
    return RGB(c.red, c.green, c.blue);
}

constexpr ColorRef Black = RGB(0, 0, 0);
constexpr ColorRef White = RGB(255, 255, 255);
constexpr ColorRef RulerGrey = RGB(192, 192, 192);

using DiagramTest = StartedEditor;

int BlackPixelsInRow(int row, int from, int to) {
    int black = 0;
    for (int x = from; x < to; ++x) {
        black += SurfacePixel(DiagramWindow, x, StartedEditor::At(0, row).y()) == Black ? 1 : 0;
    }
    return black;
}

TEST_F(DiagramTest, RunsRulerAndEndOfRevolution) {
    for (int i = 100; i < 200; ++i) {
        SetTrackBit(Program.TrackTable, static_cast<std::size_t>(i), 2);
    }
    Show({0, DiagramWidth});
    EXPECT_EQ(Pixel(DiagramWindow, At(150, 2)), Of(SetColour));
    EXPECT_EQ(Pixel(DiagramWindow, At(50, 2)), Of(ClearedColour));
    EXPECT_EQ(Pixel(DiagramWindow, At(250, 2)), Of(ClearedColour));
    EXPECT_EQ(Pixel(DiagramWindow, At(100, 2)), Black);  // each run has its own outline
    EXPECT_EQ(Pixel(DiagramWindow, At(199, 2)), Black);
    EXPECT_EQ(Pixel(DiagramWindow, At(150, 1)), Of(ClearedColour));
    // The ruler strip, below its ticks, in the scroll bar colour.
    const int belowTicks = DiagramHeight / (Program.TrackCount + 1) - 3;
    EXPECT_EQ(SurfacePixel(DiagramWindow, 255, belowTicks), RulerGrey);
    // No end-of-revolution line when the view ends inside the revolution.
    for (int x = 0; x < DiagramWidth; ++x) {
        ASSERT_NE(SurfacePixel(DiagramWindow, x, At(0, 3).y()), White) << x;
    }

    // Past N the view repeats the revolution, with a white line at x = N.
    Show({4000, DiagramWidth});
    const int atN = 4096 - 4000;
    EXPECT_EQ(Pixel(DiagramWindow, QPoint(atN, At(0, 3).y())), White);
    EXPECT_EQ(Pixel(DiagramWindow, QPoint(atN, At(0, 8).y())), White);
    EXPECT_EQ(Pixel(DiagramWindow, At(4096 + 150, 2)), Of(SetColour));
    EXPECT_EQ(Pixel(DiagramWindow, At(4096 + 50, 2)), Of(ClearedColour));
    EXPECT_EQ(SurfacePixel(DiagramWindow, atN, belowTicks),
              RulerGrey);  // the line starts at track 1
}

// The ruler's numbers are black: white, the diagram's text colour, would be lost on the strip's
// light grey. At 18 pixels a position no tick comes near a number, so what is not the strip
// between two ticks is the number: black, and the greys between black and the strip that the
// font's smoothing puts at its edges.
TEST_F(DiagramTest, RulerNumbersAreBlackOnTheStrip) {
    constexpr int count = 50;
    Show({0, count});
    const int stripBottom = DiagramHeight / (Program.TrackCount + 1);
    for (int v : {10, 20, 30, 40}) {
        SCOPED_TRACE(v);
        const int tick = v * DiagramWidth / count;
        const int tickBefore = (v - 1) * DiagramWidth / count;
        int black = 0;
        int otherColours = 0;
        for (int x = tickBefore + 2; x <= tick - 2; ++x) {
            for (int y = 2; y <= stripBottom - 2; ++y) {
                const ColorRef pixel = SurfacePixel(DiagramWindow, x, y);
                const int red = GetRValue(pixel);
                const bool grey = red == GetGValue(pixel) && red == GetBValue(pixel);
                black += pixel == Black ? 1 : 0;
                otherColours += grey && red <= GetRValue(RulerGrey) ? 0 : 1;
            }
        }
        EXPECT_GE(black, 5);
        EXPECT_EQ(otherColours, 0);
    }
}

TEST_F(DiagramTest, GridLinesFollowTheDensityRule) {
    Program.ShowGrid = 1;
    SetGrid(360);
    Show({0, DiagramWidth});  // 918 ÷ 11 = 83 steps, below 459
    EXPECT_EQ(Pixel(DiagramWindow, QPoint(11, At(0, 4).y())), Black);  // step 2 starts at 11
    EXPECT_EQ(Pixel(DiagramWindow, QPoint(23, At(0, 4).y())), Black);
    EXPECT_EQ(Pixel(DiagramWindow, QPoint(17, At(0, 4).y())), Of(ClearedColour));
    const int shown = BlackPixelsInRow(4, 1, DiagramWidth - 1);
    EXPECT_GE(shown, 80);

    SetGrid(1000);  // 4096 ÷ 4 = 1024 steps: denser than one line per two pixels
    Show({0, 4096});
    EXPECT_EQ(BlackPixelsInRow(4, 1, DiagramWidth - 1), 0);
    Program.ShowGrid = 0;
    SetGrid(360);
    Show({0, DiagramWidth});
    EXPECT_EQ(BlackPixelsInRow(4, 1, DiagramWidth - 1), 0);

    // Steps narrower than a position: no division by zero, one line per position at most.
    Program.ShowGrid = 1;
    Program.PositionCount = 360;
    SetGrid(4096);
    Show({0, 360});  // 2.55 pixels per position
    EXPECT_GT(BlackPixelsInRow(4, 1, DiagramWidth - 1), 300);
    Show({0, 360 + 300});  // closer than two pixels: none
    EXPECT_EQ(BlackPixelsInRow(4, 1, DiagramWidth - 1), 0);
}

// Every track on for `on` positions and off for `off`, each a position later than the one above;
// with on 0, runs of random lengths and values.
void LoadStripes(int on, int off) {
    if (on == 0) {
        std::mt19937 random(7);
        for (std::size_t i = 0; i < MaxPositions; ++i) {
            Program.TrackTable[i] =
                static_cast<PositionWord>(random() % 7 == 0 ? random() : i / 37 * 5);
        }
        return;
    }
    for (std::size_t i = 0; i < MaxPositions; ++i) {
        PositionWord word = 0;
        for (unsigned k = 0; k < 16; ++k) {
            if (static_cast<int>((i + k) % static_cast<std::size_t>(on + off)) < on) {
                word = static_cast<PositionWord>(word | (1u << k));
            }
        }
        Program.TrackTable[i] = word;
    }
}

// The surface made white, then a full paint in the given drawing: a paint that left pixels out
// would show white where the other drawing has its colours.
QImage PaintFromWhite(RunDrawing drawing) {
    Rect client;
    GetClientRect(DiagramWindow, &client);
    DeviceContext* dc = GetDC(DiagramWindow);
    FillRect(dc, &client, GetStockBrush(WHITE_BRUSH));
    ReleaseDC(DiagramWindow, dc);
    DiagramRunDrawing = drawing;
    RedrawWindow(DiagramWindow);
    DiagramRunDrawing = RunDrawing::Rows;
    return SurfaceImage(DiagramWindow);
}

// The edited rows drawn again over a full paint of the program before the edit.
QImage RepaintAfterEdit(RunDrawing drawing, int on, int off) {
    LoadStripes(on, off);
    PaintFromWhite(RunDrawing::OnePerRun);
    LoadStripes(off, on);
    DiagramRunDrawing = drawing;
    RepaintRows(DiagramWindow, RowArea{0, 2, 100, 5});
    DiagramRunDrawing = RunDrawing::Rows;
    return SurfaceImage(DiagramWindow);
}

// The row drawing against the reference of one outlined rectangle per run and one line per
// grid line: stripe programs whose runs are narrower than a pixel up to several pixels wide,
// at the sizes of common screens, with the densest grid that is still drawn and without, over
// the whole revolution, a view across its end and a close view.
TEST_F(DiagramTest, RowsDrawTheReferencePicture) {
    struct Size {
        int width, height;
        uint16_t gridSize;  // 4096 ÷ this is the densest grid drawn at this width
    };
    const Size sizes[] = {{1920, 1080, 819}, {3840, 2160, 1365}};
    const std::pair<int, int> stripes[] = {{1, 1}, {2, 1}, {1, 3}, {4, 1}, {7, 2}, {5, 7}, {0, 0}};
    const ViewRangeValue views[] = {{0, 4096}, {4000, 2000}, {7, 300}};
    for (const Size& size : sizes) {
        MoveWindow(DiagramWindow, 0, 0, size.width + 4, size.height + 4, 1);
        HandlePosted();
        Rect client;
        GetClientRect(DiagramWindow, &client);
        ASSERT_EQ(client.right, size.width);
        ASSERT_EQ(client.bottom, size.height);
        for (const uint8_t grid : {uint8_t{0}, uint8_t{1}}) {
            Program.ShowGrid = grid;
            SetGrid(grid != 0 ? size.gridSize : 360);
            for (const ViewRangeValue view : views) {
                ViewRange = view;
                for (const auto& [on, off] : stripes) {
                    SCOPED_TRACE(testing::Message()
                                 << size.width << "x" << size.height << " grid " << int{grid}
                                 << " view " << view.first << "+" << view.count << " " << on
                                 << " on " << off << " off");
                    LoadStripes(on, off);
                    const QImage reference = PaintFromWhite(RunDrawing::OnePerRun);
                    EXPECT_TRUE(PaintFromWhite(RunDrawing::Rows) == reference);
                }
                SCOPED_TRACE(testing::Message() << "repaint " << view.first << "+" << view.count);
                const QImage reference = RepaintAfterEdit(RunDrawing::OnePerRun, 1, 3);
                EXPECT_TRUE(RepaintAfterEdit(RunDrawing::Rows, 1, 3) == reference);
            }
        }
    }
}

TEST_F(DiagramTest, DamagedTrackCountAndZeroSizeDrawWithoutReadingPastTables) {
    Program.TrackTable.fill(0xFFFF);
    for (uint16_t tracks : {uint16_t{0}, uint16_t{40}, uint16_t{65535}}) {
        SCOPED_TRACE(tracks);
        Program.TrackCount = tracks;
        Show({8000, 4096});  // also a view past 2 N
        SendMessage(StatusWindow, MSG_SHOW_POSITION, 0, MakeLong(8100, 20));
        SendMessage(DiagramWindow, WM_MOUSEMOVE, 0, MakeLong(10, 400));
        RepaintRows(DiagramWindow, RowArea{0, 1, 10, 40});
    }
    Program.TrackCount = 8;
    MoveWindow(DiagramWindow, 80, 80, 0, 0, 1);
    HandlePosted();
    Rect client;
    GetClientRect(DiagramWindow, &client);
    EXPECT_EQ(client.right, 0);
    RedrawWindow(DiagramWindow);
    SendMessage(DiagramWindow, WM_MOUSEMOVE, 0, MakeLong(0, 0));
    SendMessage(DiagramWindow, WM_LBUTTONDOWN, MK_LBUTTON, MakeLong(0, 0));
    SendMessage(DiagramWindow, WM_MOUSEMOVE, MK_LBUTTON, MakeLong(3, 3));
    SendMessage(DiagramWindow, WM_LBUTTONUP, 0, MakeLong(3, 3));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DiagramTest, RepaintRowsDrawsOnlyTheEditedRows) {
    Show({0, DiagramWidth});
    for (int i = 0; i < 300; ++i) {
        Program.TrackTable[static_cast<std::size_t>(i)] = 0x00FF;
    }
    RepaintRows(DiagramWindow, RowArea{0, 3, 299, 4});
    EXPECT_EQ(Pixel(DiagramWindow, At(150, 3)), Of(SetColour));
    EXPECT_EQ(Pixel(DiagramWindow, At(150, 4)), Of(SetColour));
    EXPECT_EQ(Pixel(DiagramWindow, At(150, 2)), Of(ClearedColour));  // not repainted
    EXPECT_EQ(Pixel(DiagramWindow, At(150, 5)), Of(ClearedColour));
}

TEST_F(DiagramTest, DialWedgeSunkenFramesAndInfoStrip) {
    const QPoint inWedge(57, 23), outside(23, 57), hub(40, 40);
    Show({0, 1024});
    EXPECT_EQ(Pixel(DialWindow, inWedge), Of(SetColour));
    EXPECT_EQ(Pixel(DialWindow, outside), Of(ClearedColour));
    EXPECT_EQ(Pixel(DialWindow, hub), RulerGrey);
    Show({0, 30});
    RedrawWindow(DialWindow);
    EXPECT_EQ(Pixel(DialWindow, inWedge), Of(ClearedColour));  // only the outline
    Show({4096, 1024});  // the second revolution looks like the first
    EXPECT_EQ(Pixel(DialWindow, inWedge), Of(SetColour));
    EXPECT_EQ(Pixel(DialWindow, outside), Of(ClearedColour));

    // The whole revolution fills the disc, also where the truncated ends differ by one.
    Program.PositionCount = 360;
    for (uint16_t first : {0, 30, 60, 200, 400}) {
        SCOPED_TRACE(first);
        Show({first, 360});
        EXPECT_EQ(Pixel(DialWindow, inWedge), Of(SetColour));
        EXPECT_EQ(Pixel(DialWindow, outside), Of(SetColour));
    }
    Program.PositionCount = 4096;

    // The frame of the dial and of the info strip: grey top and left, white bottom and right.
    EXPECT_EQ(Pixel(DialWindow, QPoint(40, 3)), RGB(128, 128, 128));
    EXPECT_EQ(Pixel(DialWindow, QPoint(40, 76)), White);
    Rect info;
    GetClientRect(InfoWindow, &info);
    RedrawWindow(InfoWindow);
    EXPECT_EQ(Pixel(InfoWindow, QPoint(info.right / 2, 1)), RGB(128, 128, 128));
    EXPECT_EQ(Pixel(InfoWindow, QPoint(info.right / 2, info.bottom / 2)), RulerGrey);
}

TEST_F(DiagramTest, StatusPanelRedrawsOnlyWhatChanged) {
    Program.TrackTable[20] = 0x0003;
    HandlePosted();
    EXPECT_EQ(ReportedPosition(), NoPosition);
    int before = DeviceContextCount();
    SendMessage(StatusWindow, MSG_SHOW_POSITION, 0, MakeLong(20, 1));
    EXPECT_EQ(DeviceContextCount(), before + 1);
    EXPECT_EQ(ReportedPosition(), 20);
    before = DeviceContextCount();
    SendMessage(StatusWindow, MSG_SHOW_POSITION, 0, MakeLong(20, 1));
    EXPECT_EQ(DeviceContextCount(), before);  // nothing changed, nothing drawn
    SendMessage(StatusWindow, MSG_SHOW_POSITION, 0, MakeLong(4096 + 20, 1));
    EXPECT_EQ(DeviceContextCount(), before);  // the same index of the second revolution
    EXPECT_EQ(ReportedPosition(), 20);
    SendMessage(StatusWindow, MSG_SHOW_POSITION, 0, MakeLong(21, 1));
    EXPECT_EQ(DeviceContextCount(), before + 1);
}

TEST_F(DiagramTest, ScrollBarsScrollAndZoomTheDiagram) {
    Window* firstBar = GetDlgItem(StatusWindow, 1235);
    Window* widthBar = GetDlgItem(StatusWindow, 1236);
    ASSERT_NE(firstBar, nullptr);
    ASSERT_NE(widthBar, nullptr);
    Show({100, 200});
    EXPECT_EQ(GetScrollPos(firstBar, SB_CTL), 100);  // the panel's paint set the bars
    EXPECT_EQ(GetScrollPos(widthBar, SB_CTL), 200);
    // The bars sit where the panel's units put them: inside the Width and Range boxes.
    const Rect place = ControlGeometry(widthBar);
    EXPECT_EQ(place.left, (614 * 920 + 500) / 1000);
    EXPECT_EQ(place.top, (132 * 80 + 250) / 500);

    // Through the real scroll bars.
    ScrollBarAction(firstBar, SB_LINEDOWN);
    EXPECT_EQ(ViewRange.first, 101);
    ScrollBarAction(firstBar, SB_PAGEDOWN);
    EXPECT_EQ(ViewRange.first, 301);
    ScrollBarAction(widthBar, SB_PAGEUP);
    EXPECT_EQ(ViewRange.count, 100);
    EXPECT_EQ(ViewRange.first, 301);  // changing the width keeps first
    EXPECT_EQ(GetScrollPos(widthBar, SB_CTL), 100);
    ScrollBarAction(widthBar, SB_LINEUP);
    EXPECT_EQ(ViewRange.count, 99);

    // Dragging the thumb moves the view fields but not the diagram until it is let go.
    Show({0, DiagramWidth});
    const QImage before = SurfaceImage(DiagramWindow);
    SendMessage(StatusWindow, WM_HSCROLL, SB_THUMBTRACK, MakeLong(500, WindowHandle(firstBar)));
    EXPECT_EQ(ViewRange.first, 500);
    EXPECT_TRUE(SurfaceImage(DiagramWindow) == before);
    SendMessage(StatusWindow, WM_HSCROLL, SB_THUMBPOSITION, MakeLong(500, WindowHandle(firstBar)));
    EXPECT_FALSE(SurfaceImage(DiagramWindow) == before);
    EXPECT_EQ(GetScrollPos(firstBar, SB_CTL), 500);

    // From any other window, or with a code the bars do not know: nothing changes.
    SendMessage(StatusWindow, WM_HSCROLL, SB_LINEDOWN, MakeLong(0, WindowHandle(DialWindow)));
    SendMessage(StatusWindow, WM_HSCROLL, SB_TOP, MakeLong(0, WindowHandle(firstBar)));
    EXPECT_EQ(ViewRange.first, 500);

    // A program of fewer than 5 positions has a view wider than both revolutions: scrolling
    // to the right keeps it at 0.
    for (uint16_t n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        Program.PositionCount = n;
        for (uintptr_t code : {SB_LINEDOWN, SB_PAGEDOWN}) {
            Show({0, 10});
            ScrollBarAction(firstBar, code);
            ScrollBarAction(firstBar, code);
            EXPECT_EQ(ViewRange.first, n <= 5 ? 0 : 2);
        }
    }
    Program.PositionCount = 4096;

    // View all puts both bars and the view at the whole revolution.
    SendMessage(MainWindow, WM_COMMAND, 1203, 0);
    EXPECT_EQ(ViewRange, (ViewRangeValue{0, 4096}));
    EXPECT_EQ(GetScrollPos(firstBar, SB_CTL), 0);
    EXPECT_EQ(GetScrollPos(widthBar, SB_CTL), 4096);
}

}  // namespace
