#include "ui/mouse_editing.h"

#include <algorithm>
#include <array>
#include <string>

#include "model/grid.h"
#include "model/program.h"
#include "platform/device_context.h"
#include "platform/services.h"
#include "platform/sunken_frame.h"
#include "ui/diagram.h"
#include "ui/drawing_objects.h"
#include "ui/info_dial.h"
#include "ui/status_panel.h"
#include "ui/windows.h"

namespace {

EditModeValue EditMode = ModeIdle;
uint8_t PendingClick = 0;
struct {
    uint16_t x = 0, y = 0;
} PressPoint;
Cell DragAnchor{0, 0};
Cell DragEnd{0, 0};
// The band last drawn, in the band's units. Kept wider than 16 bits, so that a band reaching
// far past the window is erased where it was drawn.
struct {
    int left = 0, top = 0, right = 0, bottom = 0;
} RubberBand;
Cursor SavedCursor = nullptr;
std::array<Cursor, 3> DragCursors{};  // set, clear, view
int16_t LastTrackShown = 100;

enum class Button { Left, Right };
enum DragCursorIndex { SetCursorIndex, ClearCursorIndex, ViewCursorIndex };

// Made at the first press rather than with the window: many sessions never drag.
Cursor DragCursor(DragCursorIndex index) {
    if (DragCursors[SetCursorIndex] == nullptr) {
        DragCursors = {LoadCursor(SetCursorId), LoadCursor(ClearCursorId),
                       LoadCursor(ViewCursorId)};
    }
    return DragCursors[index];
}

int TrackCount() {
    return DiagramTrackCount(Program.TrackCount);
}

int ViewFirst() {
    return ViewRange.first;
}

int ViewEnd() {
    return ViewRange.first + ViewRange.count;
}

Cell CellAt(Window* window, uint16_t x, uint16_t y) {
    Rect client;
    GetClientRect(window, &client);
    return CellUnderMouse(x, y, client.right, client.bottom, ViewRange, Program.TrackCount);
}

// Rows past the last track are the last track; the ruler strip is −1 during a drag.
int16_t ClampedRow(int16_t row) {
    if (static_cast<uint16_t>(row) > TrackCount()) {
        row = static_cast<int16_t>(TrackCount());
    }
    return row == 0 ? int16_t{-1} : row;
}

void Refresh(Window* window, Cell current) {
    InvalidateRect(window, nullptr, 0);
    PaintDiagram(window);
    UpdatePositionFields(StatusWindow, Force::Yes);
    ShowViewFields(StatusWindow);
    DrawDial(DialWindow);
    // A drag in the ruler strip keeps its band there, so that the next erase finds it.
    if (DragAnchor.row == -1) {
        current.row = -1;
    }
    DrawRubberBand(window, DragAnchor, current, Band::Fresh);
}

// Scrolls the view when the captured cursor has left the window to the left or the right.
void AutoScroll(Window* window, Cell& current) {
    Point cursor;
    GetCursorPos(&cursor);
    Rect outer;
    GetWindowRect(window, &outer);
    const int tenth = ViewRange.count / 10;
    const int twoN = 2 * Program.PositionCount;
    // The cell is taken at the edge of the view as it is after scrolling, so that the band
    // shows what a release there will set.
    if (cursor.x <= outer.left) {
        ViewRange.first = static_cast<int16_t>(ViewRange.first) > tenth
                              ? static_cast<uint16_t>(ViewRange.first - tenth)
                              : 0;
        current.position = static_cast<int16_t>(ViewFirst());
        Refresh(window, current);
        Point again;
        GetCursorPos(&again);
        if (again.x <= outer.left) {
            SetCursorPos(outer.left, cursor.y);
        }
    } else if (cursor.x >= outer.right) {
        // A view that already starts past 2 N − count (a ruler drag of a program of fewer than
        // 10 positions gives one) stays where it is instead of moving back to the left.
        ViewRange.first =
            ViewEnd() + tenth > twoN
                ? std::max(ViewRange.first, LastViewFirst(ViewRange.count, Program.PositionCount))
                : static_cast<uint16_t>(ViewRange.first + tenth);
        current.position = static_cast<int16_t>(ViewEnd() - 1);
        Refresh(window, current);
        Point again;
        GetCursorPos(&again);
        if (again.x >= outer.right) {
            SetCursorPos(outer.right, cursor.y);
        }
    }
    current.row = ClampedRow(current.row);
}

void OnMouseMove(Window* window, uint16_t x, uint16_t y) {
    if (PendingClick == 1) {
        if (x == PressPoint.x && y == PressPoint.y) {
            return;
        }
        PendingClick = 0;
        DrawRubberBand(window, DragAnchor, DragAnchor, Band::Fresh);
    }
    Cell current = CellAt(window, x, y);
    if (EditMode != ModeIdle) {
        AutoScroll(window, current);
    }
    SendMessage(
        StatusWindow, MSG_SHOW_POSITION, 0,
        MakeLong(static_cast<uint16_t>(current.position), static_cast<uint16_t>(current.row)));
    ShowEditInfo(DragAnchor, current, EditMode);
    if (EditMode != ModeIdle) {
        if (DragAnchor.row == -1) {
            current.row = -1;
        }
        DrawRubberBand(window, DragAnchor, current, Band::Shown);
    }
}

void OnButtonDown(Window* window, Button button, uint16_t x, uint16_t y) {
    if (EditMode != ModeIdle) {
        return;  // a drag with the other button runs
    }
    SetCapture(window);
    SavedCursor = SetCursor(DragCursor(button == Button::Left ? SetCursorIndex : ClearCursorIndex));
    PendingClick = 1;
    PressPoint = {x, y};
    EditMode = button == Button::Left ? ModeSet : ModeClear;
    DragAnchor = CellAt(window, x, y);
    if (static_cast<uint16_t>(DragAnchor.row) > TrackCount()) {
        DragAnchor.row = static_cast<int16_t>(TrackCount());
    }
    if (DragAnchor.row == 0) {
        EditMode = ModeView;
        DragAnchor.row = -1;
        SetCursor(DragCursor(ViewCursorIndex));
    }
}

// The release's cell: inside the view, and at its edge when the cursor left the window.
Cell ReleaseCell(Window* window, Button button, uint16_t x, uint16_t y) {
    Cell end = CellAt(window, x, y);
    int e = end.position;
    if (e >= ViewEnd()) {
        e = ViewEnd() - 1;
    }
    if (button == Button::Right && e < ViewFirst()) {
        e = ViewFirst();
    }
    Point cursor;
    GetCursorPos(&cursor);
    Rect outer;
    GetWindowRect(window, &outer);
    if (cursor.x <= outer.left) {
        e = ViewFirst();
    }
    if (cursor.x > outer.right) {
        e = ViewEnd() - 1;
    }
    end.position = static_cast<int16_t>(e);
    if (static_cast<uint16_t>(end.row) > TrackCount()) {
        end.row = static_cast<int16_t>(TrackCount());
    }
    if (end.row == 0 || DragAnchor.row == -1) {
        end.row = -1;
    }
    return end;
}

void WriteArea(Button button) {
    TakeUndoSnapshot();
    const PositionWord mask = TrackMask(DragAnchor.row, DragEnd.row);
    const IndexSpan span = GridStepSpan(DragAnchor.position, DragEnd.position);
    const uint16_t n = Program.PositionCount;
    for (int32_t i = span.from; i < span.to; ++i) {
        // Indexes of the second revolution write their entry of the first.
        PositionWord& entry = Program.TrackTable[static_cast<std::size_t>(i) % n];
        entry = static_cast<PositionWord>(button == Button::Left ? entry | mask : entry & ~mask);
    }
}

void SetUpBandMapping(Window* window, DeviceContext* dc);

// The band is drawn inverted with a hollow brush, so that drawing it again takes it away.
template <typename Draw>
void DrawInverted(Window* window, Draw draw) {
    DeviceContext* dc = GetDC(window);
    if (dc == nullptr) {
        return;
    }
    SetUpBandMapping(window, dc);
    SetROP2(dc, R2_NOT);
    Brush* previous = SelectObject(dc, GetStockBrush(HOLLOW_BRUSH));
    draw(dc);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
}

void EraseRubberBand(Window* window) {
    DrawInverted(window, [](DeviceContext* dc) {
        Rectangle(dc, RubberBand.left, RubberBand.top, RubberBand.right, RubberBand.bottom);
        RubberBand = {0, 0, 0, 0};
    });
}

void OnButtonUp(Window* window, Button button, uint16_t x, uint16_t y) {
    if (EditMode == ModeIdle) {
        return;
    }
    ReleaseCapture();
    SetCursor(SavedCursor);
    EditMode = ModeIdle;
    if (PendingClick == 1) {
        PendingClick = 0;  // a click changes nothing
        return;
    }
    DragEnd = ReleaseCell(window, button, x, y);
    if (DragAnchor.position > DragEnd.position) {
        std::swap(DragAnchor.position, DragEnd.position);
    }
    if (DragAnchor.row > DragEnd.row) {
        std::swap(DragAnchor.row, DragEnd.row);
    }
    if (DragAnchor.row == -1 && DragEnd.row == -1) {
        ViewRange = ViewFromDrag(DragAnchor.position, DragEnd.position, Program.PositionCount);
        InvalidateRect(window, nullptr, 0);
        InvalidateRect(StatusWindow, nullptr, 0);
        return;
    }
    if (Program.PositionCount == 0) {
        return;
    }
    WriteArea(button);
    // The band is erased before the rows are drawn again, so that no part of it stays behind
    // in the ruler strip.
    EraseRubberBand(window);
    RepaintRows(window,
                RowArea{DragAnchor.position, DragAnchor.row, DragEnd.position, DragEnd.row});
    SendMessage(
        StatusWindow, MSG_SHOW_POSITION, 0,
        MakeLong(static_cast<uint16_t>(DragEnd.position), static_cast<uint16_t>(DragEnd.row)));
    if (button == Button::Left) {
        UpdatePositionFields(StatusWindow, Force::Yes);
    }
}

void SetUpBandMapping(Window* window, DeviceContext* dc) {
    MapOntoClientArea(window, dc, ViewRange.first, 0, ViewRange.count, TrackCount() + 1);
}

void SetUpInfoMapping(DeviceContext* dc) {
    MapOntoClientArea(InfoWindow, dc, 0, 0, 1000, 500);
}

void WriteInfoLine(DeviceContext* dc, const std::string& text) {
    DrawSunkenFrame(dc, 15, 20, 985, 480);
    SetTextColor(dc, RGB(0, 0, 0));
    Font* previous = SelectObject(dc, LabelFont);
    const Rect box{25, 20, 500, 480};
    DrawText(dc, text, &box, DT_SINGLELINE | DT_LEFT | DT_VCENTER);
    if (previous != nullptr) {
        SelectObject(dc, previous);
    }
}

}  // namespace

intptr_t OnDiagramCreate() {
    ResetMouseEditing();
    return 0;
}

intptr_t OnDiagramDestroy() {
    if (EditMode != ModeIdle) {
        SetCursor(SavedCursor);
        EditMode = ModeIdle;
    }
    for (Cursor& cursor : DragCursors) {
        DestroyCursor(cursor);
        cursor = nullptr;
    }
    PostQuitMessage(0);
    return 0;
}

intptr_t OnDiagramMouse(Window* window, unsigned message, uint16_t x, uint16_t y) {
    switch (message) {
        case WM_MOUSEMOVE:
            OnMouseMove(window, x, y);
            break;
        case WM_LBUTTONDOWN:
            OnButtonDown(window, Button::Left, x, y);
            break;
        case WM_RBUTTONDOWN:
            OnButtonDown(window, Button::Right, x, y);
            break;
        case WM_LBUTTONUP:
            OnButtonUp(window, Button::Left, x, y);
            break;
        case WM_RBUTTONUP:
            OnButtonUp(window, Button::Right, x, y);
            break;
        default:
            break;
    }
    return 0;
}

void DrawRubberBand(Window* window, Cell a, Cell b, Band band) {
    const bool fresh = band == Band::Fresh;
    if (fresh) {
        RubberBand = {0, 0, 0, 0};
    }
    DrawInverted(window, [&](DeviceContext* dc) {
        const int l = std::min(a.position, b.position), r = std::max(a.position, b.position);
        const int t = std::min(a.row, b.row), bottom = std::max(a.row, b.row);
        if (t == -1 && bottom == -1) {
            if (!fresh) {
                Rectangle(dc, RubberBand.left, 0, RubberBand.right, 1);
            }
            Rectangle(dc, l, 0, r + 1, 1);
            RubberBand.left = l;
            RubberBand.right = r + 1;
        } else {
            if (!fresh) {
                Rectangle(dc, RubberBand.left, RubberBand.top, RubberBand.right, RubberBand.bottom);
            }
            const int left = GridStepFirst(static_cast<uint32_t>(std::max(l, 0)));
            const int right = GridStepEnd(static_cast<uint32_t>(std::max(r, 0)));
            Rectangle(dc, left, t, right, bottom + 1);
            RubberBand.left = left;
            RubberBand.right = right;
        }
        RubberBand.top = t;
        RubberBand.bottom = bottom + 1;
    });
}

void ShowEditInfo(Cell anchor, Cell current, EditModeValue mode) {
    std::string text;
    if (mode == ModeIdle) {
        if (current.row == LastTrackShown) {
            return;
        }
        LastTrackShown = current.row;
        const std::optional<std::string> track = TrackInfoText(current.row);
        if (!track) {
            return;  // the window keeps its text
        }
        text = *track;
    } else {
        LastTrackShown = 100;
        text = DragInfoText(anchor, current, mode);
    }
    DeviceContext* dc = GetDC(InfoWindow);
    if (dc == nullptr) {
        return;
    }
    SetUpInfoMapping(dc);
    SetBkMode(dc, TRANSPARENT);
    WriteInfoLine(dc, text);
    ReleaseDC(InfoWindow, dc);
    ForgetTransferLine();
}

EditModeValue CurrentEditMode() {
    return EditMode;
}

Cell CurrentDragAnchor() {
    return DragAnchor;
}

void ResetMouseEditing() {
    EditMode = ModeIdle;
    PendingClick = 0;
    DragAnchor = {0, 0};
    RubberBand = {0, 0, 0, 0};
    LastTrackShown = 100;
}
