#include "ui/diagram.h"

#include <algorithm>
#include <string>
#include <vector>

#include "model/grid.h"
#include "model/program.h"
#include "ui/diagram_geometry.h"
#include "ui/drawing_objects.h"
#include "ui/settings_ui.h"

RunDrawing DiagramRunDrawing = RunDrawing::Rows;

namespace {

constexpr ColorRef White = RGB(255, 255, 255);
constexpr ColorRef Black = RGB(0, 0, 0);
constexpr int RowUnits = 10;
constexpr int BackgroundRows = 16;  // always drawn, whatever the track count
constexpr int LinesBottom = 170;

// A full paint draws every row's background and the grid lines down the whole diagram; a
// repaint after an edit only the edited tracks.
enum class DiagramRows { All, Edited };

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

// The runs of equal state of track k + 1 in view, s ... e - 1 each, in order.
template <typename Visit>
void ForEachRun(unsigned k, Visit visit) {
    const uint32_t n = Program.PositionCount;
    if (n == 0) {
        return;
    }
    const uint32_t end = ViewEnd();
    const unsigned bit = 1u << k;
    uint32_t p = ViewRange.first;
    uint32_t index = p % n;
    while (p < end) {
        const uint32_t s = p;
        const bool on = (Program.TrackTable[index] & bit) != 0;
        while (p < end && ((Program.TrackTable[index] & bit) != 0) == on) {
            ++p;
            if (++index == n) {
                index = 0;
            }
        }
        visit(s, p, on);
    }
}

// The positions of the grid lines in view, each once; none when they would be too dense.
std::vector<int> GridLinePositions(Window* window) {
    std::vector<int> lines;
    Rect client;
    GetClientRect(window, &client);
    if (!GridLinesShown(Program.ShowGrid, ViewRange.count, GridRatio, client.right)) {
        return lines;
    }
    const float twoN = 2.0f * Program.PositionCount;
    const int64_t end = ViewEnd();
    float x = GridStepStart(ViewRange.first);
    while (x < twoN) {
        const int xi = RoundToPosition(x);
        // Steps narrower than a position put several lines on one; one of them is enough.
        if (lines.empty() || xi != lines.back()) {
            lines.push_back(xi);
        }
        if (xi > end) {
            break;
        }
        x += GridRatio;
    }
    return lines;
}

// The reference drawing, which the row drawing below matches pixel for pixel: the row
// backgrounds, then one outlined rectangle per run, then each grid line on its own.
void DrawTracksOneByOne(Window* window, DeviceContext* dc, int firstTrack, int lastTrack,
                        DiagramRows rows) {
    if (rows == DiagramRows::All) {
        SelectObject(dc, ClearedBrush);
        for (int k = 0; k < BackgroundRows; ++k) {
            Rectangle(dc, ViewRange.first, RowUnits * (k + 1), static_cast<int>(ViewEnd()),
                      RowUnits * (k + 2));
        }
    }
    for (int k = firstTrack; k <= lastTrack; ++k) {
        const int top = RowUnits * (k + 1), bottom = RowUnits * (k + 2);
        ForEachRun(static_cast<unsigned>(k), [dc, top, bottom](uint32_t s, uint32_t e, bool on) {
            SelectObject(dc, on ? SetBrush : ClearedBrush);
            Rectangle(dc, static_cast<int>(s), top, static_cast<int>(e), bottom);
        });
    }
    const int linesTop = rows == DiagramRows::All ? RowUnits : RowUnits * (firstTrack + 1);
    const int linesBottom = rows == DiagramRows::All ? LinesBottom : RowUnits * (lastTrack + 2);
    for (int xi : GridLinePositions(window)) {
        MoveTo(dc, xi, linesTop);
        LineTo(dc, xi, linesBottom);
    }
}

int DeviceY(DeviceContext* dc, int y) {
    Point p{0, y};
    LPtoDP(dc, &p, 1);
    return p.y;
}

// Each track's row is vertical stripes between its top and bottom outline: its pixels are
// worked out once as one device row (the runs' colours, the outlines at their ends, the grid
// lines) and copied down the row's height, at the cost of the pixels whatever the number of
// runs. Outlined rectangles side by side cover exactly these pixels.
void DrawTracksAsRows(Window* window, DeviceContext* dc, int firstTrack, int lastTrack) {
    const uint32_t first = ViewRange.first;
    const uint32_t count = ViewEnd() - first;
    // The device column where each position of the view begins, and where the last one ends.
    std::vector<Point> columns(count + 1);
    for (uint32_t i = 0; i <= count; ++i) {
        columns[i] = Point{static_cast<int>(first + i), 0};
    }
    LPtoDP(dc, columns.data(), static_cast<int>(columns.size()));
    const int left = columns.front().x, width = columns.back().x - left;
    if (width <= 0) {
        return;
    }
    std::vector<int> gridColumns;
    for (int xi : GridLinePositions(window)) {
        Point p{xi, 0};
        LPtoDP(dc, &p, 1);
        if (p.x >= left && p.x < left + width) {
            gridColumns.push_back(p.x - left);
        }
    }
    const ColorRef set = BrushColour(SetBrush), cleared = BrushColour(ClearedBrush);
    const std::vector<ColorRef> outline(static_cast<std::size_t>(width), Black);
    std::vector<ColorRef> row(static_cast<std::size_t>(width));
    for (int k = firstTrack; k <= lastTrack; ++k) {
        // The row's background, which the runs cover whenever the program has positions.
        std::fill(row.begin(), row.end(), cleared);
        row.front() = row.back() = Black;
        ForEachRun(static_cast<unsigned>(k), [&](uint32_t s, uint32_t e, bool on) {
            const int from = columns[s - first].x - left, to = columns[e - first].x - left;
            if (to > from) {
                std::fill(row.begin() + from, row.begin() + to, on ? set : cleared);
                row[static_cast<std::size_t>(from)] = Black;
                row[static_cast<std::size_t>(to - 1)] = Black;
            }
        });
        for (int x : gridColumns) {
            row[static_cast<std::size_t>(x)] = Black;
        }
        const int top = DeviceY(dc, RowUnits * (k + 1)), bottom = DeviceY(dc, RowUnits * (k + 2));
        if (bottom <= top) {
            continue;
        }
        SetPixelRows(dc, left, top, top + 1, outline.data(), width);
        SetPixelRows(dc, left, top + 1, bottom - 1, row.data(), width);
        if (bottom - top >= 2) {
            SetPixelRows(dc, left, bottom - 1, bottom, outline.data(), width);
        }
    }
}

void DrawTracks(Window* window, DeviceContext* dc, int firstTrack, int lastTrack,
                DiagramRows rows) {
    if (DiagramRunDrawing == RunDrawing::OnePerRun) {
        DrawTracksOneByOne(window, dc, firstTrack, lastTrack, rows);
    } else {
        DrawTracksAsRows(window, dc, firstTrack, lastTrack);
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
    DrawTracks(window, dc, 0, DiagramTrackCount(Program.TrackCount) - 1, DiagramRows::All);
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
    // A drag that reached the ruler strip brings a top row of -1; the strip keeps its numbers.
    const int tracks = DiagramTrackCount(Program.TrackCount);
    DrawTracks(window, dc, std::max(area.top - 1, 0), std::min(area.bottom - 1, tracks - 1),
               DiagramRows::Edited);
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
