/*
 * Draws the status panel and answers its messages: position, grid step, track states, zero point,
 * code rise and the visible range with its two scroll bars. A position report is stored in
 * StatusPosition and StatusRow, then UpdatePositionFields compares it with ShownPosition and
 * redraws just the fields that changed. A scroll message goes through the arithmetic of the status
 * fields into ViewRange, from which the texts, the bars, the dial and the diagram are brought up
 * to date. Drawing uses one logical coordinate system stretched over the client area, so
 * SetUpStatusMapping has to run on a device context before the boxes are used on it.
 */
#include "ui/status_panel.h"

#include <string>
#include <string_view>

#include "model/program.h"
#include "model/variant.h"
#include "platform/device_context.h"
#include "platform/dialog.h"
#include "platform/sunken_frame.h"
#include "resources/ids.h"
#include "ui/child_windows.h"
#include "ui/drawing_objects.h"
#include "ui/info_dial.h"
#include "ui/status_fields.h"
#include "ui/text.h"
#include "ui/windows.h"

namespace {

constexpr ColorRef Black = RGB(0, 0, 0);
constexpr ColorRef Blue = RGB(0, 0, 255);
constexpr ColorRef LightGrey = RGB(192, 192, 192);

// The last report as it came in; UpdatePositionFields later folds the position into the first
// revolution in place.
uint16_t StatusPosition = NoPosition;
uint16_t StatusRow = NoPosition;
// What UpdatePositionFields last drew. Nothing at first, so that the first report is drawn
// even when it is position 0 over the ruler with all tracks off.
struct {
    // position and word decide which fields are drawn again; row only takes part in the test
    // whether there is anything to do.
    uint16_t position = NoPosition, row = NoPosition;
    PositionWord word = 0;
    bool drawn = false;
} ShownPosition;

struct Field {
    int label;
    Rect box;
    unsigned labelFormat;
};

// The label rectangles, which the values share.
constexpr Rect AbsoluteBox{34, 44, 196, 232};
constexpr Rect GridBox{214, 44, 376, 232};
constexpr Rect ZeroPointBox{394, 44, 566, 232};
constexpr Rect TracksBox{34, 264, 376, 456};
constexpr Rect CodeRiseBox{394, 264, 566, 456};
constexpr Rect WidthBox{614, 46, 966, 232};
constexpr Rect RangeBox{614, 263, 966, 456};

// What is cleared before a value is drawn again.
constexpr Rect AbsoluteValueArea{34, 144, 196, 232};
constexpr Rect GridValueArea{214, 144, 376, 232};
constexpr Rect TracksValueArea{34, 364, 376, 456};

constexpr unsigned CentredTop = DT_CENTER | DT_TOP;
// Position values sit at the bottom of the box whose top holds the label. The view values use
// DT_TOP instead and share the label's line, because a scroll bar fills the lower part of their
// boxes.
constexpr unsigned ValueFormat = DT_SINGLELINE | DT_CENTER | DT_BOTTOM;
constexpr unsigned ViewValueFormat = DT_RIGHT | DT_TOP;

// The tracks box has no entry, since its label is made from the track count and drawn in another
// font.
constexpr Field LabelFields[] = {
    {StringId::AbsolutePositionLabel, AbsoluteBox, DT_SINGLELINE | CentredTop},
    {StringId::GridPositionLabel, GridBox, CentredTop},
    {StringId::ZeroPointBoxLabel, ZeroPointBox, CentredTop},
    {StringId::CodeRiseBoxLabel, CodeRiseBox, CentredTop},
    {StringId::WidthLabel, WidthBox, DT_LEFT | DT_TOP},
    {StringId::RangeLabel, RangeBox, DT_LEFT | DT_TOP},
};

constexpr Rect SunkenBoxes[] = {
    {20, 20, 580, 480},  {30, 40, 200, 240},   {210, 40, 380, 240}, {30, 260, 380, 460},
    {390, 40, 570, 240}, {390, 260, 570, 460}, {600, 20, 980, 480}, {610, 40, 970, 460},
};

// The second point is a width and height, not the opposite corner. Each bar lies inside the box of
// its value: 614 + 352 = 966 is the right edge of WidthBox and RangeBox.
struct ScrollBarPlace {
    int id;
    Point corner, size;
};
constexpr ScrollBarPlace ScrollBarPlaces[] = {
    {FirstScrollBarId, {614, 356}, {352, 94}},
    {WidthScrollBarId, {614, 132}, {352, 94}},
};

void SetUpStatusMapping(Window* panel, DeviceContext* dc) {
    MapOntoClientArea(panel, dc, 0, 0, StatusLogicalWidth, 500);
}

void Clear(DeviceContext* dc, const Rect& area) {
    FillRect(dc, &area, GetStockBrush(LTGRAY_BRUSH));
}

void Draw(DeviceContext* dc, const std::string& text, const Rect& box, unsigned format) {
    DrawText(dc, text, &box, format);
}

void DrawLabel(DeviceContext* dc, int id, const Rect& box, unsigned format) {
    DrawText(dc, LoadText(id, 3), &box, format);
}

// Only the lower part of a box is cleared, from 100 units below its top, so the label above stays
// and need not be drawn again.
void DrawPositionValues(DeviceContext* dc, uint16_t p) {
    Clear(dc, GridValueArea);
    Draw(dc, GridPositionText(p), GridBox, ValueFormat);
    Clear(dc, AbsoluteValueArea);
    Draw(dc, AbsolutePositionText(p), AbsoluteBox, ValueFormat);
}

void DrawTrackStates(DeviceContext* dc, uint16_t p) {
    Clear(dc, TracksValueArea);
    Draw(dc, TrackStatesText(p), TracksBox, ValueFormat);
}

// Clears nothing itself. Over an older value the digits would mix, so ShowViewFields empties both
// boxes first.
void DrawViewValues(DeviceContext* dc) {
    Draw(dc, WidthText(), WidthBox, ViewValueFormat);
    Draw(dc, RangeText(), RangeBox, ViewValueFormat);
}

// Gives nullptr while the bar has not been created; UpdateScrollBars relies on that during
// WM_CREATE.
Window* ScrollBar(int id) {
    return GetDlgItem(StatusWindow, id);
}

intptr_t OnHScroll(Window* panel, uintptr_t code, intptr_t lParam) {
    // The bar's handle travels in the high word of lParam and the thumb's place in the low word. A
    // handle that is not a child of this panel gives id 0, and the message is dropped.
    Window* bar = WindowFromHandle(HighWord(lParam));
    const int id = bar != nullptr && GetParent(bar) == panel ? GetDlgCtrlID(bar) : 0;
    if (id != FirstScrollBarId && id != WidthScrollBarId) {
        return 0;
    }
    const uint16_t thumb = LowWord(lParam);
    const uint16_t n = Program.PositionCount;
    const std::optional<uint16_t> value = id == FirstScrollBarId
                                              ? ScrolledFirst(code, thumb, ViewRange, n)
                                              : ScrolledCount(code, thumb, ViewRange, n);
    // No value means a code that moves nothing, such as the end of a scroll; the view stays as it
    // is.
    if (!value) {
        return DefWindowProc(panel, WM_HSCROLL, code, lParam);
    }
    (id == FirstScrollBarId ? ViewRange.first : ViewRange.count) = *value;
    if (code == SB_THUMBTRACK) {
        // The diagram follows when the thumb is let go.
        ShowViewFields(panel);
        DrawDial(DialWindow);
        return 0;
    }
    // A scroll bar control does not move its own thumb on these codes, so it is set from the new
    // ViewRange here. While the thumb is being dragged this is left out together with the diagram.
    UpdateScrollBars();
    ShowViewFields(panel);
    DrawDial(DialWindow);
    RedrawWindow(DiagramWindow);
    return 0;
}

// The high word carries the row and the low word the position. Without force, a repeated report
// ends in the comparison and draws nothing.
intptr_t OnShowPosition(Window* panel, intptr_t lParam) {
    StatusRow = HighWord(lParam);
    StatusPosition = LowWord(lParam);
    UpdatePositionFields(panel, Force::No);
    return 0;
}

// The widest values: four-digit positions, steps and counts, angles below 360.
constexpr std::string_view WidestPosition = "4096 - 359.91°";
constexpr std::string_view WidestCount = "4096";
constexpr std::string_view WidestRange = "4096 - 4096";
// Room a text keeps from its box's edges and from the other text of its line.
constexpr int TextMargin = 3;
constexpr int TextGap = 8;

// Has the same grouping as TrackStatesText, for DefaultTrackCount tracks rather than those of the
// loaded program, so the measured width does not depend on which program is open.
std::string WidestTrackStates() {
    std::string states;
    for (uint16_t i = 0; i < DefaultTrackCount; ++i) {
        states += i % 4 == 0 ? " 0" : "0";
    }
    return states;
}

// The extent comes back in logical units, which are pixels only under the mapping StatusPanelLines
// sets. The font is put back so that the next measurement starts from the same context.
int Pixels(DeviceContext* dc, Font* font, std::string_view text) {
    Font* previous = SelectObject(dc, font);
    const int pixels = GetTextExtent(dc, text).x;
    SelectObject(dc, previous);
    return pixels;
}

}  // namespace

// Compares, for each line of text, the room it needs at its widest with the width of its box. A
// label above its value needs the wider of the two; a label beside its value needs both plus the
// gap. The result is empty when no device context can be had, so a caller must not take an empty
// list as a measurement.
std::vector<StatusLine> StatusPanelLines(Window* panel) {
    DeviceContext* dc = GetDC(panel);
    if (dc == nullptr) {
        return {};
    }
    // One logical unit to the pixel across, the panel's own scale down, so that the fonts take
    // their pixel sizes and an extent reads as pixels.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, StatusLogicalWidth, 500);
    SetViewportExt(dc, StatusLogicalWidth, PanelHeight);
    Font* plain = GetStockFont(SYSTEM_FONT);
    const auto label = [dc](int id) { return Pixels(dc, LabelFont, LoadText(id, 3)); };
    const auto value = [dc, plain](std::string_view text) { return Pixels(dc, plain, text); };
    const auto stacked = [](const Rect& box, int top, int bottom) {
        return StatusLine{std::max(top, bottom) + 2 * TextMargin, box.right - box.left};
    };
    // A label of 100 pixels and a value of 32 need 100 + 8 + 32 + 2 * 3 = 146 of the 966 - 614 =
    // 352 available.
    const auto sideBySide = [](const Rect& box, int left, int right) {
        return StatusLine{left + TextGap + right + 2 * TextMargin, box.right - box.left};
    };
    const int codeRise = std::max(value(LoadText(StringId::ClockwiseText, 3)),
                                  value(LoadText(StringId::CounterClockwiseText, 3)));
    // The track numbers are measured in the plain font, not in LabelFont, because PaintStatusPanel
    // draws them after LabelFont has been deselected. The angle in WidestPosition is that of the
    // last of 4096 positions: 4095 / 4096 * 360 = 359.91.
    std::vector<StatusLine> lines = {
        stacked(AbsoluteBox, label(StringId::AbsolutePositionLabel), value(WidestPosition)),
        stacked(GridBox, label(StringId::GridPositionLabel), value(WidestPosition)),
        stacked(ZeroPointBox, label(StringId::ZeroPointBoxLabel), value(WidestCount)),
        stacked(TracksBox, value(TrackNumbersText(DefaultTrackCount)), value(WidestTrackStates())),
        stacked(CodeRiseBox, label(StringId::CodeRiseBoxLabel), codeRise),
        sideBySide(WidthBox, label(StringId::WidthLabel), value(WidestCount)),
        sideBySide(RangeBox, label(StringId::RangeLabel), value(WidestRange)),
    };
    ReleaseDC(panel, dc);
    return lines;
}

// Redraws the whole panel from Program, ViewRange and the last report. ShownPosition is left
// alone, so the next report is still compared with what UpdatePositionFields drew.
void PaintStatusPanel(Window* panel) {
    PaintStruct paint;
    DeviceContext* dc = BeginPaint(panel, &paint);
    SetUpStatusMapping(panel, dc);
    for (const Rect& box : SunkenBoxes) {
        DrawSunkenFrame(dc, box.left, box.top, box.right, box.bottom);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Black);
    Font* previous = SelectObject(dc, LabelFont);
    for (const Field& field : LabelFields) {
        DrawLabel(dc, field.label, field.box, field.labelFormat);
    }
    // LabelFont is for the fixed labels only; the track numbers and the values that follow use the
    // font the context came with.
    if (previous != nullptr) {
        SelectObject(dc, previous);
    }
    // The label of the states follows the tracks they show; the string of the track numbers holds
    // only the first 8.
    Draw(dc, TrackNumbersText(Program.TrackCount), TracksBox, DT_SINGLELINE | CentredTop);

    SetTextColor(dc, Blue);
    DrawPositionValues(dc, StatusPosition);
    DrawTrackStates(dc, StatusPosition);
    UpdateScrollBars();
    DrawViewValues(dc);
    Draw(dc, CodeRiseText(), CodeRiseBox, ValueFormat);
    Draw(dc, ZeroPointText(), ZeroPointBox, ValueFormat);
    EndPaint(panel, &paint);
    DrawDial(DialWindow);
}

// Position and track word are compared separately: an edit of the tracks under a standing position
// redraws only the states, and a move between positions with equal tracks only the numbers. The
// angle and the grid step also depend on PositionCount and the grid, which are not compared, so a
// change of those alone needs Force::Yes.
void UpdatePositionFields(Window* panel, Force force) {
    const uint16_t n = Program.PositionCount;
    if (n != 0) {
        // With 360 positions a report of 365 becomes 5. The result is stored, so ReportedPosition
        // returns the reduced index as well.
        StatusPosition = static_cast<uint16_t>(StatusPosition % n);
    }
    // When PositionCount is 0 the position has not been reduced, and this remainder keeps the
    // index below MaxPositions.
    const PositionWord word = Program.TrackTable[StatusPosition % MaxPositions];
    const bool positionChanged = !ShownPosition.drawn || StatusPosition != ShownPosition.position;
    const bool wordChanged = !ShownPosition.drawn || word != ShownPosition.word;
    if (!positionChanged && !wordChanged && StatusRow == ShownPosition.row && force == Force::No) {
        return;
    }
    DeviceContext* dc = GetDC(panel);
    if (dc == nullptr) {
        return;
    }
    SetUpStatusMapping(panel, dc);
    SetBkMode(dc, OPAQUE);
    // The same grey as LTGRAY_BRUSH, so that the background of the characters matches the cleared
    // area.
    SetBkColor(dc, LightGrey);
    SetTextColor(dc, Blue);
    if (positionChanged || force == Force::Yes) {
        DrawPositionValues(dc, StatusPosition);
    }
    if (wordChanged || force == Force::Yes) {
        DrawTrackStates(dc, StatusPosition);
    }
    ShownPosition = {StatusPosition, StatusRow, word, true};
    ReleaseDC(panel, dc);
}

void ShowViewFields(Window* panel) {
    DeviceContext* dc = GetDC(panel);
    if (dc == nullptr) {
        return;
    }
    SetUpStatusMapping(panel, dc);
    SetBkMode(dc, TRANSPARENT);
    // The label and the value share a line, so clearing the box removes both, and the labels have
    // to be drawn again along with the values.
    Clear(dc, WidthBox);
    Clear(dc, RangeBox);
    SetTextColor(dc, Black);
    Font* previous = SelectObject(dc, LabelFont);
    DrawLabel(dc, StringId::WidthLabel, WidthBox, DT_LEFT | DT_TOP);
    DrawLabel(dc, StringId::RangeLabel, RangeBox, DT_LEFT | DT_TOP);
    if (previous != nullptr) {
        SelectObject(dc, previous);
    }
    SetTextColor(dc, Blue);
    DrawViewValues(dc);
    ReleaseDC(panel, dc);
}

void UpdateScrollBars() {
    const uint16_t n = Program.PositionCount;
    if (Window* width = ScrollBar(WidthScrollBarId)) {
        // The range is set before the position because SetScrollPos keeps a position within the
        // range in force. The lower limit of 10 is the smallest width ScrolledCount gives for an
        // arrow or a page to the left; the two must agree.
        SetScrollRange(width, SB_CTL, 10, n, 1);
        SetScrollPos(width, SB_CTL, ViewRange.count, 1);
    }
    if (Window* first = ScrollBar(FirstScrollBarId)) {
        SetScrollRange(first, SB_CTL, 0, n, 0);
        SetScrollPos(first, SB_CTL, ViewRange.first, 1);
    }
}

void PlaceScrollBars(Window* panel) {
    DeviceContext* dc = GetDC(panel);
    if (dc == nullptr) {
        return;
    }
    SetUpStatusMapping(panel, dc);
    for (const ScrollBarPlace& place : ScrollBarPlaces) {
        // The size is converted as if it were a point, which is right only while the mapping puts
        // logical 0, 0 at the corner of the client area.
        Point points[2] = {place.corner, place.size};
        LPtoDP(dc, points, 2);
        if (Window* bar = GetDlgItem(panel, place.id)) {
            SetWindowPos(bar, points[0].x, points[0].y, points[1].x, points[1].y);
        }
    }
    ReleaseDC(panel, dc);
}

uint16_t ReportedPosition() {
    return StatusPosition;
}

// Draws nothing itself. Clearing ShownPosition makes the next report count as changed, even when
// it equals the one shown before.
void ResetStatusPanel() {
    StatusPosition = NoPosition;
    StatusRow = NoPosition;
    ShownPosition = {};
}

intptr_t STATUSWNDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_CREATE:
            ResetStatusPanel();
            UpdateScrollBars();  // the bars do not exist yet
            return 0;
        case WM_DESTROY:
            // Destroying the panel posts the quit message and so ends the message loop.
            PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            PlaceScrollBars(window);
            return 0;
        case WM_PAINT:
            PaintStatusPanel(window);
            return 0;
        case WM_HSCROLL:
            return OnHScroll(window, wParam, lParam);
        case MSG_SHOW_POSITION:
            return OnShowPosition(window, lParam);
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}
