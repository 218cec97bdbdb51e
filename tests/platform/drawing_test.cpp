/*
 * Draws into a real 200 × 100 window and checks the pixels that result. Before each test the
 * fixture creates and shows a window of the CANVAS class; its procedure counts paints and hands
 * the mapped context to whatever PaintContent holds. A test changes the picture by replacing
 * PaintContent, invalidating and calling UpdateWindow, or draws directly through GetDC, which
 * causes no paint. SurfacePixel takes device pixels, while drawing calls take logical units, 2
 * pixels each under SetUpMapping, so expected positions are usually twice the drawn coordinates.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <functional>

#include "platform/device_context.h"
#include "platform/sunken_frame.h"
#include "platform/test_hooks.h"
#include "platform/window.h"

namespace {

// Inverted, this gives (255, 127, 127), which equals none of the colours below, so an inverted
// pixel cannot pass for an untouched or a drawn one.
constexpr ColorRef Background = RGB(0, 128, 128);
constexpr ColorRef Red = RGB(255, 0, 0);
constexpr ColorRef Black = RGB(0, 0, 0);
constexpr ColorRef White = RGB(255, 255, 255);

// Called by the window procedure with the mapping already set. While it is empty, a paint adds
// nothing over the background.
std::function<void(DeviceContext*)> PaintContent;
int PaintCount = 0;

// Logical units of 100 × 50 over the client area, as the editor's windows set them up.
void SetUpMapping(Window* window, DeviceContext* dc) {
    MapOntoClientArea(window, dc, 0, 0, 100, 50);
}

intptr_t CANVASWNDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (message != WM_PAINT) {
        return DefWindowProc(window, message, wParam, lParam);
    }
    // Counts a paint even when PaintContent is empty, so a test can tell a repaint from drawing
    // that went straight to the surface.
    ++PaintCount;
    PaintStruct paint;
    // BeginPaint and EndPaint must run even with nothing to draw: together they erase where asked
    // and mark the area valid. Otherwise the window would stay invalid and be painted again.
    DeviceContext* dc = BeginPaint(window, &paint);
    SetUpMapping(window, dc);
    if (PaintContent) {
        PaintContent(dc);
    }
    EndPaint(window, &paint);
    return 0;
}

// The demonstration window: a red box with a black outline and a diagonal hairline.
void DemoPaint(DeviceContext* dc) {
    Brush* red = CreateSolidBrush(Red);
    // The earlier brush has to go back into the context before the red one is deleted, because an
    // object must not be deleted while it is selected.
    Brush* previous = SelectObject(dc, red);
    Rectangle(dc, 10, 10, 30, 20);
    SelectObject(dc, previous);
    DeleteObject(red);
    // Drawn with the context's default black pen. In device pixels it falls one row per column,
    // from (100, 0) towards (200, 100), and so passes (150, 50).
    MoveTo(dc, 50, 0);
    LineTo(dc, 100, 50);
}

// Inverts a rectangle through a context taken outside any paint, as a rubber band does.
void InvertOutsidePaint(Window* window, const Rect& rect) {
    // This context does not come through CANVASWNDPROC, so the mapping has to be set here before
    // logical coordinates mean anything.
    DeviceContext* dc = GetDC(window);
    SetUpMapping(window, dc);
    InvertRect(dc, &rect);
    ReleaseDC(window, dc);
}

class DrawingTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        WindowClass canvas;
        canvas.name = "CANVAS";
        canvas.proc = CANVASWNDPROC;
        // The class erases its windows with this brush, so it has to outlive this function and is
        // not deleted here.
        canvas.background = CreateSolidBrush(Background);
        RegisterClass(canvas);
    }
    static void TearDownTestSuite() { UnregisterClass("CANVAS"); }

    void SetUp() override {
        // Both variables are set before the window exists, because showing and updating it already
        // runs the first paint. Every test therefore starts with the demonstration picture and a
        // PaintCount of 1.
        PaintContent = DemoPaint;
        PaintCount = 0;
        window = CreateWindow("CANVAS", "", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, 0);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
    }
    void TearDown() override {
        DestroyWindow(window);
        // Keeps a painter installed by one test from reaching the next.
        PaintContent = nullptr;
    }
    Window* window = nullptr;
};

TEST_F(DrawingTest, PaintDrawsThroughTheMapping) {
    EXPECT_EQ(PaintCount, 1);
    // Logical (10, 10)–(30, 20) is device (20, 20)–(60, 40).
    EXPECT_EQ(SurfacePixel(window, 20, 30), Black);
    // Right and bottom edges are exclusive: 30 × 2 = 60, so the outline's last column is 59, the
    // red ends at 58 and column 60 is background again. The same holds for rows 39, 38 and 40.
    EXPECT_EQ(SurfacePixel(window, 59, 30), Black);
    EXPECT_EQ(SurfacePixel(window, 21, 21), Red);
    EXPECT_EQ(SurfacePixel(window, 58, 38), Red);
    EXPECT_EQ(SurfacePixel(window, 60, 30), Background);
    EXPECT_EQ(SurfacePixel(window, 30, 40), Background);
    // The diagonal hairline from device (100, 0) leaves out its end point (200, 100).
    EXPECT_EQ(SurfacePixel(window, 100, 0), Black);
    EXPECT_EQ(SurfacePixel(window, 150, 50), Black);
}

TEST_F(DrawingTest, DrawingOutsideAPaintShowsOnSurfaceAndScreen) {
    InvertOutsidePaint(window, Rect{70, 30, 90, 40});  // device (140, 60)–(180, 80)
    // Inverting flips every colour bit, which is the same as XOR with white: (0, 128, 128) becomes
    // (255, 127, 127).
    EXPECT_EQ(SurfacePixel(window, 150, 70), White ^ Background);
    EXPECT_EQ(SurfacePixel(window, 139, 70), Background);
    EXPECT_EQ(SurfacePixel(window, 180, 70), Background);
    EXPECT_EQ(PaintCount, 1);  // no repaint was needed to show it
    const QImage screen = GrabWindow(window);
    ASSERT_FALSE(screen.isNull());
    // Spelled out as separate channels, so that red and blue swapped on the way from surface to
    // screen would show. The second point lies inside the red box of the demonstration picture.
    EXPECT_EQ(screen.pixelColor(150, 70), QColor(255, 127, 127));
    EXPECT_EQ(screen.pixelColor(25, 25), QColor(255, 0, 0));
}

TEST_F(DrawingTest, InvertingTwiceRestoresThePixels) {
    // A deep copy, so that later drawing on the surface cannot change the reference image as well.
    const QImage before = SurfaceImage(window).copy();
    // Nearly everything, the whole client area, a single unit (2 × 2 pixels), and a rectangle with
    // its corners swapped, which still has to invert something.
    const Rect cases[] = {{5, 5, 95, 45}, {0, 0, 100, 50}, {12, 3, 13, 4}, {30, 20, 10, 10}};
    for (const Rect& r : cases) {
        SCOPED_TRACE(testing::Message()
                     << r.left << "," << r.top << "-" << r.right << "," << r.bottom);
        InvertOutsidePaint(window, r);
        // Without this check, an InvertRect that did nothing would pass the test.
        EXPECT_NE(SurfaceImage(window), before);
        InvertOutsidePaint(window, r);
        EXPECT_EQ(SurfaceImage(window), before);
    }
}

TEST_F(DrawingTest, InvertedOutlineOfAHollowRectangleComesOffAgain) {
    const QImage before = SurfaceImage(window).copy();
    DeviceContext* dc = GetDC(window);
    SetUpMapping(window, dc);
    // With R2_NOT the pen inverts what lies under it whatever its own colour is, and the hollow
    // brush leaves the interior alone. Drawing the same outline again therefore removes it.
    SetROP2(dc, R2_NOT);
    SelectObject(dc, GetStockBrush(HOLLOW_BRUSH));
    Rectangle(dc, 5, 5, 40, 30);
    // If two edges of the outline both inverted this shared pixel, it would be back to the
    // background colour, so it also proves that corners are touched once.
    EXPECT_EQ(SurfacePixel(window, 10, 10), White ^ Background);  // the corner
    EXPECT_EQ(SurfacePixel(window, 70, 50), Background);          // inside stays
    Rectangle(dc, 5, 5, 40, 30);
    ReleaseDC(window, dc);
    EXPECT_EQ(SurfaceImage(window), before);
}

TEST_F(DrawingTest, ThinPenIsOnePixelWideUnderAnyMapping) {
    struct Case {
        int windowWidth, windowHeight, penWidth;
    };
    // The mappings range from 20 pixels per unit across (200 / 10) down to a fifth of a pixel (200
    // / 1000), and 3 × 7 gives fractions. Widths 0 and 1 must both come out as one pixel.
    const Case cases[] = {{10, 10, 0}, {10, 10, 1}, {1000, 500, 1}, {3, 7, 0}, {200, 100, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.windowWidth << "x" << c.windowHeight << " pen " << c.penWidth);
        // Erases the picture first. The demonstration's diagonal crosses row 10 at x = 110 and
        // would be counted as another black column, as would lines left from the previous case.
        PaintContent = nullptr;
        InvalidateRect(window, nullptr, 1);
        UpdateWindow(window);
        DeviceContext* dc = GetDC(window);
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExt(dc, c.windowWidth, c.windowHeight);
        SetViewportExt(dc, 200, 100);
        Pen* pen = CreatePen(PS_SOLID, c.penWidth, Black);
        Pen* previous = SelectObject(dc, pen);
        // The halves are rounded down: for 3 × 7 the lines run at units 1 and 3, near device x =
        // 66 and y = 42. In no case does a line come near x = 10 or y = 10, so each count below
        // crosses just one of them.
        MoveTo(dc, c.windowWidth / 2, 0);
        LineTo(dc, c.windowWidth / 2, c.windowHeight);
        MoveTo(dc, 0, c.windowHeight / 2);
        LineTo(dc, c.windowWidth, c.windowHeight / 2);
        SelectObject(dc, previous);
        DeleteObject(pen);
        ReleaseDC(window, dc);
        int columns = 0, rows = 0;
        for (int x = 0; x < 200; ++x) {
            columns += SurfacePixel(window, x, 10) == Black ? 1 : 0;
        }
        for (int y = 0; y < 100; ++y) {
            rows += SurfacePixel(window, 10, y) == Black ? 1 : 0;
        }
        EXPECT_EQ(columns, 1);
        EXPECT_EQ(rows, 1);
    }
}

TEST_F(DrawingTest, WidePenScalesWithTheMapping) {
    PaintContent = nullptr;
    InvalidateRect(window, nullptr, 1);
    UpdateWindow(window);
    DeviceContext* dc = GetDC(window);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 50, 25);  // 4 pixels per unit
    SetViewportExt(dc, 200, 100);
    Pen* pen = CreatePen(PS_SOLID, 2, Black);
    SelectObject(dc, pen);
    MoveTo(dc, 25, 0);
    LineTo(dc, 25, 25);
    // Selecting a stock pen releases the wide one from the context, so that it can be deleted.
    SelectObject(dc, GetStockPen(BLACK_PEN));
    DeleteObject(pen);
    ReleaseDC(window, dc);
    int columns = 0;
    for (int x = 0; x < 200; ++x) {
        columns += SurfacePixel(window, x, 10) == Black ? 1 : 0;
    }
    // Two units at 4 pixels each.
    EXPECT_EQ(columns, 8);
}

TEST_F(DrawingTest, InvalidatingWithoutErasingKeepsWhatWasThere) {
    InvertOutsidePaint(window, Rect{70, 30, 90, 40});
    // With no painter, whatever is left after the next paint was either kept or erased by the
    // window itself. The last argument of InvalidateRect decides which: 0 keeps the inverted
    // pixels, 1 brings the background back.
    PaintContent = nullptr;
    InvalidateRect(window, nullptr, 0);
    UpdateWindow(window);
    EXPECT_EQ(PaintCount, 2);
    EXPECT_EQ(SurfacePixel(window, 150, 70), White ^ Background);
    InvalidateRect(window, nullptr, 1);
    UpdateWindow(window);
    EXPECT_EQ(PaintCount, 3);
    EXPECT_EQ(SurfacePixel(window, 150, 70), Background);
    UpdateWindow(window);  // nothing invalid: no paint
    EXPECT_EQ(PaintCount, 3);
}

TEST_F(DrawingTest, PaintDrawsOnlyInsideTheInvalidArea) {
    // Tries to fill the whole client area, so only the limits of the invalid part can keep the
    // white out of the right side.
    PaintContent = [](DeviceContext* dc) {
        const Rect all{0, 0, 100, 50};
        FillRect(dc, &all, GetStockBrush(WHITE_BRUSH));
    };
    const Rect part{0, 0, 50, 100};  // device pixels
    InvalidateRect(window, &part, 0);
    UpdateWindow(window);
    EXPECT_EQ(SurfacePixel(window, 10, 90), White);
    EXPECT_EQ(SurfacePixel(window, 49, 90), White);
    EXPECT_EQ(SurfacePixel(window, 50, 90), Background);
}

TEST_F(DrawingTest, ClipRegionLimitsDrawing) {
    DeviceContext* dc = GetDC(window);
    // A ring: the ellipse of the whole client minus an inner one, in device pixels.
    Region* outer = CreateEllipticRgn(0, 0, 200, 100);
    Region* inner = CreateEllipticRgn(50, 25, 150, 75);
    // CombineRgn writes into a region that already exists, so an empty one is made first to
    // receive the result.
    Region* ring = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(ring, outer, inner, RGN_DIFF), COMPLEXREGION);
    EXPECT_NE(SelectClipRgn(dc, ring), ERROR);
    // No mapping is set in this test, so logical units are pixels and match the coordinates of the
    // regions.
    const Rect all{0, 0, 200, 100};
    FillRect(dc, &all, GetStockBrush(WHITE_BRUSH));
    SelectClipRgn(dc, nullptr);
    DeleteObject(outer);
    DeleteObject(inner);
    DeleteObject(ring);
    ReleaseDC(window, dc);
    EXPECT_EQ(SurfacePixel(window, 10, 50), White);        // in the ring
    EXPECT_EQ(SurfacePixel(window, 100, 50), Background);  // in the hole
    EXPECT_EQ(SurfacePixel(window, 1, 1), Background);     // outside the outer ellipse
}

TEST_F(DrawingTest, PieGoesCounterClockwiseFromTheFirstRadial) {
    PaintContent = nullptr;
    InvalidateRect(window, nullptr, 1);
    UpdateWindow(window);
    DeviceContext* dc = GetDC(window);
    SetMapMode(dc, MM_ANISOTROPIC);
    // Device x is logical x + 100, and device y is half of logical y + 100. The checked point
    // (130, 30) is thus logical (30, -40), right of the centre and above it, since y grows
    // downwards.
    SetWindowOrg(dc, -100, -100);  // logical (0, 0) in the middle of a 200 × 200 space
    SetWindowExt(dc, 200, 200);
    SetViewportExt(dc, 200, 100);
    Brush* red = CreateSolidBrush(Red);
    SelectObject(dc, red);
    // From the radial to the right round to the radial upwards: the upper right quarter.
    Pie(dc, -90, -90, 90, 90, 90, 0, 0, -90);
    SelectObject(dc, GetStockBrush(WHITE_BRUSH));
    DeleteObject(red);
    ReleaseDC(window, dc);
    EXPECT_EQ(SurfacePixel(window, 130, 30), Red);
    // Going clockwise would fill the other three quarters instead and turn this point and the next
    // one red.
    EXPECT_EQ(SurfacePixel(window, 70, 30), Background);
    EXPECT_EQ(SurfacePixel(window, 130, 70), Background);
}

TEST_F(DrawingTest, TextStaysInItsRectangleUnlessNotClipped) {
    PaintContent = nullptr;
    InvalidateRect(window, nullptr, 1);
    UpdateWindow(window);
    // Counts the pixels in columns left to right - 1 that differ from the background. Comparing
    // with the background rather than with white also counts the blended edges of smoothed glyphs.
    const auto inkIn = [this](int left, int right) {
        int ink = 0;
        for (int x = left; x < right; ++x) {
            for (int y = 0; y < 100; ++y) {
                ink += SurfacePixel(window, x, y) != Background ? 1 : 0;
            }
        }
        return ink;
    };
    DeviceContext* dc = GetDC(window);
    // An opaque text background would count as ink too.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, White);
    const Rect narrow{100, 10, 110, 60};
    DrawText(dc, "12345678", &narrow, DT_RIGHT | DT_TOP | DT_SINGLELINE);
    EXPECT_GT(inkIn(100, 110), 0);
    EXPECT_EQ(inkIn(0, 100), 0);
    // Nothing needs erasing in between: the columns left of 100 were just found empty, so ink
    // there now comes from this call.
    DrawText(dc, "12345678", &narrow, DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(inkIn(0, 100), 0);  // the number reaches left of its rectangle
    ReleaseDC(window, dc);
}

TEST_F(DrawingTest, SunkenFrameHasGreyTopLeftAndWhiteBottomRightEdges) {
    constexpr ColorRef Grey = RGB(128, 128, 128);
    constexpr ColorRef LightGrey = RGB(192, 192, 192);
    // The units (10, 10)–(90, 40) become device (20, 20)–(180, 80), which puts the last row at 79
    // and the last column at 179.
    PaintContent = [](DeviceContext* dc) { DrawSunkenFrame(dc, 10, 10, 90, 40); };
    InvalidateRect(window, nullptr, 1);
    UpdateWindow(window);
    EXPECT_EQ(SurfacePixel(window, 100, 20), Grey);        // top
    EXPECT_EQ(SurfacePixel(window, 20, 50), Grey);         // left
    EXPECT_EQ(SurfacePixel(window, 100, 79), White);       // bottom
    EXPECT_EQ(SurfacePixel(window, 179, 50), White);       // right
    EXPECT_EQ(SurfacePixel(window, 100, 50), LightGrey);   // inside
    EXPECT_EQ(SurfacePixel(window, 100, 85), Background);  // outside
}

}  // namespace

namespace {

TEST_F(DrawingTest, RectangleWithoutInteriorFillsNothingBesideIt) {
    // Zero and one unit wide (0 and 2 pixels): the fill must not spread to the neighbours.
    PaintContent = [](DeviceContext* dc) {
        Brush* red = CreateSolidBrush(Red);
        Brush* previous = SelectObject(dc, red);
        // Left and right both fall on device x = 20, so there is not even an outline, and columns
        // 18 to 21 stay background.
        Rectangle(dc, 10, 10, 10, 20);
        // Covers device columns 80 and 81. Both belong to the outline, which leaves no column for
        // the red brush.
        Rectangle(dc, 40, 10, 41, 20);
        SelectObject(dc, previous);
        DeleteObject(red);
    };
    InvalidateRect(window, nullptr, 1);
    UpdateWindow(window);
    for (int x : {18, 19, 20, 21}) {
        EXPECT_EQ(SurfacePixel(window, x, 30), Background) << x;
    }
    EXPECT_EQ(SurfacePixel(window, 79, 30), Background);
    EXPECT_EQ(SurfacePixel(window, 80, 30), Black);
    EXPECT_EQ(SurfacePixel(window, 81, 30), Black);
    EXPECT_EQ(SurfacePixel(window, 82, 30), Background);
}

}  // namespace

namespace {

// Converts a surface colour for comparison with a screen grab, whose pixels are read as QColor.
QColor Shown(ColorRef colour) {
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// A surface is made when something first draws on it. Until then it has to read, show, grow
// and take a drawing as the plain background it stands for, white for a class without one.
TEST_F(DrawingTest, SurfaceNothingDrewOnActsAsItsBackground) {
    WindowClass blank;
    blank.name = "BLANK";
    blank.proc = DefWindowProc;
    RegisterClass(blank);
    PaintContent = nullptr;  // the canvas's paint erases only
    struct Case {
        const char* className;
        ColorRef fill;
    };
    for (const Case& c : {Case{"CANVAS", Background}, Case{"BLANK", White}}) {
        SCOPED_TRACE(c.className);
        Window* undrawn = CreateWindow(c.className, "", WS_OVERLAPPED, 0, 0, 120, 80, nullptr, 0);
        ASSERT_NE(undrawn, nullptr);
        ShowWindow(undrawn, SW_SHOW);
        UpdateWindow(undrawn);
        EXPECT_EQ(GrabClientArea(undrawn).pixelColor(60, 40), Shown(c.fill));
        // Grown before anything drew, then drawn on in the new part only.
        MoveWindow(undrawn, 0, 0, 200, 100, 1);
        UpdateWindow(undrawn);
        DeviceContext* dc = GetDC(undrawn);
        Brush* red = CreateSolidBrush(Red);
        // Lies wholly outside the former 120 × 80 area. Of the points checked below, (10, 10) is
        // in the old part and (190, 90) in the added one, so both must have received the
        // background.
        const Rect box{150, 70, 160, 80};
        FillRect(dc, &box, red);
        DeleteObject(red);
        ReleaseDC(undrawn, dc);
        const QImage screen = GrabClientArea(undrawn);
        for (const auto& [x, y, colour] :
             {std::tuple{155, 75, Red}, std::tuple{10, 10, c.fill}, std::tuple{190, 90, c.fill}}) {
            EXPECT_EQ(SurfacePixel(undrawn, x, y), colour) << x << "," << y;
            EXPECT_EQ(screen.pixelColor(x, y), Shown(colour)) << x << "," << y;
        }
        DestroyWindow(undrawn);
    }
    QApplication::processEvents();  // the windows are forgotten before their class goes
    EXPECT_EQ(UnregisterClass("BLANK"), 1);
}

}  // namespace
