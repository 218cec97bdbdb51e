/*
 * Paints two small windows, a strip with one line of text and a dial whose wedge shows the
 * positions in view. Their window procedures share PaintOnlyProc and differ in the function it
 * calls for WM_PAINT. TransferLine keeps the strip's text with a copy of the program, so that
 * repaints can draw it until the program differs. The dial keeps nothing and reads ViewRange and
 * Program at each drawing.
 */
#include "ui/info_dial.h"

#include <cmath>
#include <cstdio>

#include "model/program.h"
#include "platform/device_context.h"
#include "platform/sunken_frame.h"
#include "ui/drawing_objects.h"
#include "ui/settings_ui.h"
#include "ui/windows.h"

namespace {

// Ten decimals, as the dial has always been drawn with.
constexpr double Pi = 3.1415926535;
constexpr int Radius = 50;
constexpr int FilledAbove = 30;  // positions in view above which the wedge is filled

enum class Frame { With, Without };

// The transfer line and the program it was true of.
struct {
    std::string text;
    ProgramRecord program;
} TransferLine;

void DrawInfoText(DeviceContext* dc, const std::string& text) {
    SetTextColor(dc, RGB(0, 0, 0));
    Font* previous = SelectObject(dc, LabelFont);
    const Rect box{25, 20, 975, 480};
    DrawText(dc, text, &box, DT_SINGLELINE | DT_LEFT | DT_VCENTER);
    // The earlier font goes back before the caller gives up the context.
    if (previous != nullptr) {
        SelectObject(dc, previous);
    }
}

void DrawDialOn(Window* dial, DeviceContext* dc, Frame frame) {
    MapOntoClientArea(dial, dc, -60, -60, 120, 120);
    SetBkMode(dc, TRANSPARENT);
    if (frame == Frame::With) {
        DrawSunkenFrame(dc, -55, -55, 55, 55);
    }
    Brush* previous = SelectObject(dc, ClearedBrush);
    Ellipse(dc, -Radius, -Radius, Radius, Radius);
    // The count is read as signed, so 40000 counts as negative and leaves the wedge unfilled. A
    // count of 30 is still unfilled, 31 is filled.
    if (static_cast<int16_t>(ViewRange.count) > FilledAbove) {
        SelectObject(dc, SetBrush);
    }
    const DialPoints p = WedgePoints(ViewRange.first, ViewRange.count, Program.PositionCount);
    // Pie draws counterclockwise from its first point to its second. The end of the view therefore
    // comes first; swapped, the rest of the circle would be drawn instead.
    Pie(dc, -Radius, -Radius, Radius, Radius, p.endX, p.endY, p.startX, p.startY);
    // The grey disc is drawn last because it covers the tip of the wedge and leaves a ring.
    SelectObject(dc, GetStockBrush(LTGRAY_BRUSH));
    Ellipse(dc, -24, -24, 24, 25);  // one unit taller than wide
    // previous comes from the first SelectObject, so it is the context's own brush and not one of
    // those selected since.
    if (previous != nullptr) {
        SelectObject(dc, previous);
    }
}

intptr_t OnInfoPaint(Window* info) {
    PaintStruct paint;
    DeviceContext* dc = BeginPaint(info, &paint);
    MapOntoClientArea(info, dc, 0, 0, 1000, 500);
    SetBkMode(dc, TRANSPARENT);
    DrawSunkenFrame(dc, 15, 20, 985, 480);
    if (!TransferLine.text.empty()) {
        DrawInfoText(dc, TransferLine.text);
    }
    EndPaint(info, &paint);
    return 0;
}

intptr_t OnDialPaint(Window* dial) {
    PaintStruct paint;
    DeviceContext* dc = BeginPaint(dial, &paint);
    DrawDialOn(dial, dc, Frame::With);
    EndPaint(dial, &paint);
    return 0;
}

}  // namespace

std::string TransferLineText(Transfer transfer, std::string_view port, std::string_view device,
                             std::time_t at) {
    std::tm local{};
    localtime_r(&at, &local);
    // "14:02:11" with its terminator takes 9 of the 16 bytes.
    char time[16] = {};
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    std::string text = transfer == Transfer::Sent ? "Sent to " : "Read from ";
    text += port;
    if (!device.empty()) {
        text += " (" + std::string(device) + ")";
    }
    return text + " at " + time;
}

void ShowTransferLine(const std::string& text) {
    TransferLine.text = text;
    // EndTransferLineIfChanged compares with this copy. After a read, Program must already hold
    // what was read, or the line would vanish at the next check.
    TransferLine.program = Program;
    RedrawWindow(InfoWindow);
}

void ForgetTransferLine() {
    // Nothing is redrawn here; the old line stays visible until something paints over it.
    TransferLine.text.clear();
}

void ShowInfoText(const std::string& text) {
    DeviceContext* dc = GetDC(InfoWindow);
    // Without a context nothing is drawn and the transfer line stays in force.
    if (dc == nullptr) {
        return;
    }
    MapOntoClientArea(InfoWindow, dc, 0, 0, 1000, 500);
    SetBkMode(dc, TRANSPARENT);
    DrawSunkenFrame(dc, 15, 20, 985, 480);
    // The text is drawn at once and not stored, so a later repaint of the strip shows the frame
    // alone.
    DrawInfoText(dc, text);
    ReleaseDC(InfoWindow, dc);
    ForgetTransferLine();
}

void EndTransferLineIfChanged() {
    // The empty text is tested first, which saves comparing whole programs while no line is shown.
    // The text is cleared before the redraw, so that painting finds none.
    if (!TransferLine.text.empty() && !(Program == TransferLine.program)) {
        TransferLine.text.clear();
        RedrawWindow(InfoWindow);
    }
}

const std::string& ShownTransferLine() {
    return TransferLine.text;
}

// Angles start at the top and run clockwise, as y points down. With 100 positions, first 0 and
// count 25, the start is (0, -50) and the end (50, 0), a quarter. A view past the last position
// goes on round the circle: 90 plus 20 ends where position 10 lies.
DialPoints WedgePoints(uint16_t first, uint16_t count, uint16_t positionCount) {
    // A program without positions is divided by 1 instead of 0.
    const double n = positionCount != 0 ? positionCount : 1;
    const double end = static_cast<int16_t>(first + count);
    const double a0 = 2 * Pi * first / n - Pi / 2;
    const double a1 = 2 * Pi * end / n - Pi / 2;
    return DialPoints{static_cast<int>(std::trunc(Radius * std::cos(a1))),
                      static_cast<int>(std::trunc(Radius * std::sin(a1))),
                      static_cast<int>(std::trunc(Radius * std::cos(a0))),
                      static_cast<int>(std::trunc(Radius * std::sin(a0)))};
}

void DrawDial(Window* dial) {
    DeviceContext* dc = GetDC(dial);
    if (dc == nullptr) {
        return;
    }
    // Only the inside is drawn anew; the frame comes from OnDialPaint.
    DrawDialOn(dial, dc, Frame::Without);
    ReleaseDC(dial, dc);
}

namespace {

// The info window and the dial differ only in what they paint.
intptr_t PaintOnlyProc(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam,
                       intptr_t (*paint)(Window*)) {
    switch (message) {
        case WM_CREATE:
        case WM_SIZE:
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_PAINT:
            return paint(window);
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

intptr_t INFOWNDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    return PaintOnlyProc(window, message, wParam, lParam, OnInfoPaint);
}

intptr_t KREISWNDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    return PaintOnlyProc(window, message, wParam, lParam, OnDialPaint);
}
