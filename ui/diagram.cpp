#include "ui/diagram.h"

#include <algorithm>
#include <string>
#include <vector>

#include "model/grid.h"
#include "model/program.h"
#include "ui/diagram_geometry.h"
#include "ui/drawing_objects.h"
#include "ui/settings_ui.h"

RunDrawing DiagramRunDrawing = RunDrawing::Merged;

namespace {

constexpr ColorRef White = RGB(255, 255, 255);
constexpr int RowUnits = 10;
constexpr int BackgroundRows = 16;  // always drawn, whatever the track count
constexpr int LinesBottom = 170;

// The view and the ruler it was last drawn for by RepaintRows.
ViewRangeValue RulerMemory{0, 0};

uint32_t ViewEnd() {
    return static_cast<uint32_t>(ViewRange.first) + ViewRange.count;
}

// White numbers are lost on the light grey of the strip; they are drawn in black.
void DrawRulerStrip(DeviceContext* dc) {
    Brush* previous = SelectObject(dc, RulerBrush);
    Rectangle(dc, ViewRange.first, 0, static_cast<int>(ViewEnd()), RowUnits);
    const ColorRef text = SetTextColor(dc, RGB(0, 0, 0));
    DrawRuler(dc, ViewRange.first, static_cast<uint16_t>(ViewEnd()), 0, RowUnits);
    SetTextColor(dc, text);
    if (previous != nullptr) {
        SelectObject(dc, previous);
    }
}

int DeviceX(DeviceContext* dc, uint32_t position) {
    Point p{static_cast<int>(position), 0};
    LPtoDP(dc, &p, 1);
    return p.x;
}

// Consecutive runs that are all outline, drawn as one black rectangle.
class RunPainter {
  public:
    RunPainter(DeviceContext* dc, int top, int bottom) : dc_(dc), top_(top), bottom_(bottom) {}
    ~RunPainter() { Flush(); }

    void Run(uint32_t start, uint32_t end, bool on, int deviceStart, int deviceEnd) {
        if (DiagramRunDrawing == RunDrawing::Merged && deviceEnd - deviceStart < 3) {
            if (!pending_) {
                pending_ = true;
                pendingStart_ = start;
            }
            pendingEnd_ = end;
            return;
        }
        Flush();
        SelectObject(dc_, on ? SetBrush : ClearedBrush);
        Rectangle(dc_, static_cast<int>(start), top_, static_cast<int>(end), bottom_);
    }

  private:
    void Flush() {
        if (!pending_) {
            return;
        }
        pending_ = false;
        SelectObject(dc_, GetStockBrush(BLACK_BRUSH));
        Rectangle(dc_, static_cast<int>(pendingStart_), top_, static_cast<int>(pendingEnd_),
                  bottom_);
    }

    DeviceContext* dc_;
    int top_, bottom_;
    bool pending_ = false;
    uint32_t pendingStart_ = 0, pendingEnd_ = 0;
};

// One rectangle per run of equal state of track k + 1, each with its own outline.
void DrawTrackRuns(DeviceContext* dc, unsigned k) {
    const uint32_t n = Program.PositionCount;
    if (n == 0) {
        return;
    }
    const uint32_t end = ViewEnd();
    const unsigned bit = 1u << k;
    RunPainter painter(dc, RowUnits * static_cast<int>(k + 1), RowUnits * static_cast<int>(k + 2));
    uint32_t p = ViewRange.first;
    uint32_t index = p % n;
    int deviceStart = DeviceX(dc, p);
    while (p < end) {
        const uint32_t s = p;
        const bool on = (Program.TrackTable[index] & bit) != 0;
        while (p < end && ((Program.TrackTable[index] & bit) != 0) == on) {
            ++p;
            if (++index == n) {
                index = 0;
            }
        }
        const int deviceEnd = DeviceX(dc, p);
        painter.Run(s, p, on, deviceStart, deviceEnd);
        deviceStart = deviceEnd;
    }
}

void DrawGridLines(Window* window, DeviceContext* dc, int top, int bottom) {
    Rect client;
    GetClientRect(window, &client);
    if (!GridLinesShown(Program.ShowGrid, ViewRange.count, GridRatio, client.right)) {
        return;
    }
    const float twoN = 2.0f * Program.PositionCount;
    const int64_t end = ViewEnd();
    float x = GridStepStart(ViewRange.first);
    int last = -1;
    while (x < twoN) {
        const int xi = RoundToPosition(x);
        // Steps narrower than a position put several lines on one; one of them is enough.
        if (xi != last) {
            MoveTo(dc, xi, top);
            LineTo(dc, xi, bottom);
            last = xi;
        }
        if (xi > end) {
            break;
        }
        x += GridRatio;
    }
}

void DrawEndOfRevolution(DeviceContext* dc) {
    if (ViewEnd() <= Program.PositionCount) {
        return;
    }
    Pen* previous = SelectObject(dc, GetStockPen(WHITE_PEN));
    MoveTo(dc, Program.PositionCount, RowUnits);
    LineTo(dc, Program.PositionCount, LinesBottom);
    SelectObject(dc, previous);
}

// Brush and font remembered around a drawing pass.
struct Selection {
    Brush* brush;
    Font* font;
};

Selection BeginDiagramDrawing(Window* window, DeviceContext* dc) {
    SetTextColor(dc, White);
    Brush* brush = SelectObject(dc, SetBrush);
    SetUpDiagramMapping(window, dc);
    Font* font = SelectObject(dc, SmallFont);
    return {brush, font};
}

void EndDiagramDrawing(DeviceContext* dc, const Selection& before) {
    if (before.brush != nullptr) {
        SelectObject(dc, before.brush);
    }
    if (before.font != nullptr) {
        SelectObject(dc, before.font);
    }
}

}  // namespace

void SetUpDiagramMapping(Window* window, DeviceContext* dc) {
    MapOntoClientArea(window, dc, ViewRange.first, 0, ViewRange.count,
                      (DiagramTrackCount(Program.TrackCount) + 1) * RowUnits);
}

void PaintDiagram(Window* window) {
    PaintStruct paint;
    DeviceContext* dc = BeginPaint(window, &paint);
    const Selection before = BeginDiagramDrawing(window, dc);
    DrawRulerStrip(dc);
    SelectObject(dc, ClearedBrush);
    for (int k = 0; k < BackgroundRows; ++k) {
        Rectangle(dc, ViewRange.first, RowUnits * (k + 1), static_cast<int>(ViewEnd()),
                  RowUnits * (k + 2));
    }
    for (unsigned k = 0; k < DiagramTrackCount(Program.TrackCount); ++k) {
        DrawTrackRuns(dc, k);
    }
    DrawGridLines(window, dc, RowUnits, LinesBottom);
    DrawEndOfRevolution(dc);
    EndDiagramDrawing(dc, before);
    EndPaint(window, &paint);
}

void RepaintRows(Window* window, const RowArea& area) {
    DeviceContext* dc = GetDC(window);
    if (dc == nullptr) {
        return;
    }
    const Selection before = BeginDiagramDrawing(window, dc);
    if (!(ViewRange == RulerMemory)) {
        DrawRulerStrip(dc);
        RulerMemory = ViewRange;
    }
    const int tracks = DiagramTrackCount(Program.TrackCount);
    for (int k = std::max(area.top - 1, 0); k <= area.bottom - 1 && k < tracks; ++k) {
        DrawTrackRuns(dc, static_cast<unsigned>(k));
    }
    // A drag that reached the ruler strip brings a top row of -1; the strip keeps its numbers.
    DrawGridLines(window, dc, RowUnits * std::max<int>(area.top, 1), RowUnits * (area.bottom + 1));
    DrawEndOfRevolution(dc);
    EndDiagramDrawing(dc, before);
    ReleaseDC(window, dc);
}

void DrawRuler(DeviceContext* dc, uint16_t from, uint16_t to, int top, int height) {
    int d = GetViewportExt(dc).y / 2;
    if (d == 0) {
        d = 1;
    }
    const Point extent = GetWindowExt(dc);
    const Point origin = GetWindowOrg(dc);
    SetWindowExt(dc, to - from, extent.y);
    SetWindowOrg(dc, from, origin.y);
    const int u = height / 10;
    MoveTo(dc, from, top);
    LineTo(dc, to, top);
    MoveTo(dc, from, top + height);
    LineTo(dc, to, top + height);
    const uint32_t shown = static_cast<uint32_t>(to - from);
    const uint16_t tick = RulerTickStep(shown / static_cast<uint32_t>(std::abs(d)));
    const uint16_t step = RulerNumberStep(shown);
    SetBkMode(dc, TRANSPARENT);
    // Numbers that the left edge would cut, or that would run into their neighbour, are left
    // out; a blank's width keeps them apart.
    const auto width = [dc](uint32_t v) { return GetTextExtent(dc, std::to_string(v)).x; };
    const std::vector<uint32_t> numbered =
        RulerNumberIndexes(from, to, Program.PositionCount, width, GetTextExtent(dc, " ").x);
    auto next = numbered.begin();
    for (uint32_t i = from; i <= to; ++i) {
        const uint32_t v = RulerNumber(i, Program.PositionCount);
        const int x = static_cast<int>(i);
        if (v % tick == 0) {
            MoveTo(dc, x, top);
            LineTo(dc, x, top + RulerTickLength(v) * u);
        }
        if (v % step == 0 && i > 0) {
            MoveTo(dc, x, top);
            LineTo(dc, x, top + 8 * u);
            // A number ends at its tick and reaches to the left.
            if (next != numbered.end() && *next == i) {
                const Rect box{x - 1, 3 * u, x, 10 * u};
                DrawText(dc, std::to_string(v), &box,
                         DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
                ++next;
            }
        }
    }
    SetBkMode(dc, OPAQUE);
    SetWindowExt(dc, extent.x, extent.y);
    SetWindowOrg(dc, origin.x, origin.y);
}
