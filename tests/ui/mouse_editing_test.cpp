#include <gtest/gtest.h>

#include <QImage>

#include "model/variant.h"
#include "platform/services.h"
#include "tests/ui/started_editor.h"
#include "ui/mouse_editing.h"
#include "ui/status_fields.h"
#include "ui/status_panel.h"

namespace {

using MouseEditingTest = StartedEditor;

constexpr Qt::MouseButton Left = Qt::LeftButton;
constexpr Qt::MouseButton Right = Qt::RightButton;

// The indexes at which track t is on.
std::vector<int> OnIndexes(unsigned t) {
    std::vector<int> on;
    for (int i = 0; i < static_cast<int>(Program.PositionCount); ++i) {
        if (TrackIsOn(Program.TrackTable, static_cast<std::size_t>(i), t)) {
            on.push_back(i);
        }
    }
    return on;
}

std::vector<int> Range(int from, int to) {
    std::vector<int> r;
    for (int i = from; i <= to; ++i) {
        r.push_back(i);
    }
    return r;
}

TEST_F(MouseEditingTest, LeftDragSetsWholeGridStepsAndUndoRestoresThem) {
    SetGrid(360);
    ModifiedFlag = 0;
    // Press at index 12 of track 2, away and back, release where it began: grid step 2.
    Press(At(12, 2), Left);
    EXPECT_EQ(GetCapture(), DiagramWindow);
    EXPECT_EQ(CurrentEditMode(), ModeSet);
    MoveTo(At(30, 2), Left);
    MoveTo(At(12, 2), Left);
    Release(At(12, 2), Left);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(CurrentEditMode(), ModeIdle);
    EXPECT_EQ(OnIndexes(2), Range(11, 22));
    EXPECT_TRUE(OnIndexes(1).empty());
    EXPECT_TRUE(OnIndexes(3).empty());
    EXPECT_EQ(ModifiedFlag, 1);
    // The edited row shows it at once; the status panel got the release's cell.
    EXPECT_EQ(Pixel(DiagramWindow, At(17, 2)), RGB(SetColour.red, SetColour.green, SetColour.blue));
    EXPECT_EQ(ReportedPosition(), 12);

    SendMessage(MainWindow, WM_COMMAND, 103, 0);  // Undo
    EXPECT_TRUE(OnIndexes(2).empty());
    EXPECT_EQ(Pixel(DiagramWindow, At(17, 2)),
              RGB(ClearedColour.red, ClearedColour.green, ClearedColour.blue));
}

TEST_F(MouseEditingTest, DragsOverSeveralTracksAndIntoTheRulerStrip) {
    SetGrid(4096);  // one position per step
    Program.TrackTable.fill(0x00FF);
    // Right drag over tracks 2 to 4 clears those bits only.
    Drag(Right, {At(100, 4), At(150, 3), At(140, 2)});
    for (unsigned t = 1; t <= 8; ++t) {
        SCOPED_TRACE(t);
        const std::vector<int> on = OnIndexes(t);
        EXPECT_EQ(on.size(), t >= 2 && t <= 4 ? 4096u - 41u : 4096u);
    }
    EXPECT_FALSE(TrackIsOn(Program.TrackTable, 100, 3));
    EXPECT_FALSE(TrackIsOn(Program.TrackTable, 140, 2));
    EXPECT_TRUE(TrackIsOn(Program.TrackTable, 141, 2));

    // Left drag from track 3 up into the ruler strip sets tracks 1 to 3, and leaves the ruler
    // strip as it was.
    Program.TrackTable.fill(0);
    Show({0, DiagramWidth});
    const QImage before = SurfaceImage(DiagramWindow).copy(0, 0, DiagramWidth, At(0, 1).y() - 28);
    Drag(Left, {At(300, 3), At(350, 0), At(320, 0)});
    for (unsigned t = 1; t <= 8; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(OnIndexes(t), t <= 3 ? Range(300, 320) : std::vector<int>{});
    }
    EXPECT_TRUE(SurfaceImage(DiagramWindow).copy(0, 0, DiagramWidth, At(0, 1).y() - 28) == before);
}

// The grid lines of the edited rows stop at the first track: a drag that reached the ruler
// strip leaves no lines across its numbers.
TEST_F(MouseEditingTest, GridLinesOfARepaintLeaveTheRulerStrip) {
    Program.ShowGrid = 1;
    SetGrid(100);
    Show({0, DiagramWidth});
    const int rulerHeight = At(0, 1).y() - 28;
    const QImage before = SurfaceImage(DiagramWindow).copy(0, 0, DiagramWidth, rulerHeight);
    Drag(Left, {At(300, 3), At(350, 0), At(420, 0)});
    ASSERT_TRUE(TrackIsOn(Program.TrackTable, 400, 1));
    EXPECT_TRUE(SurfaceImage(DiagramWindow).copy(0, 0, DiagramWidth, rulerHeight) == before);
}

TEST_F(MouseEditingTest, ClicksChangeNothing) {
    Program.TrackTable[50] = 0x0004;
    UndoCopy.fill(0x1111);
    ModifiedFlag = 0;
    for (Qt::MouseButton button : {Left, Right}) {
        Press(At(50, 3), button);
        Release(At(50, 3), button);
        EXPECT_EQ(GetCapture(), nullptr);
    }
    EXPECT_EQ(Program.TrackTable[50], 0x0004);
    EXPECT_EQ(UndoCopy[0], 0x1111);  // no snapshot
    EXPECT_EQ(ModifiedFlag, 0);
}

TEST_F(MouseEditingTest, RulerDragChoosesTheView) {
    UndoCopy.fill(0x2222);
    ModifiedFlag = 0;
    struct ViewCase {
        const char* name;
        int from, to;
        ViewRangeValue view;
    };
    const ViewCase cases[] = {
        {"100 to 200", 100, 200, {100, 100}},
        {"backwards", 200, 100, {100, 100}},
        {"from index 0", 0, 200, {1, 200}},
        {"shorter than 10", 100, 105, {100, 10}},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        Show({0, DiagramWidth});
        Press(At(c.from, 0), Left);
        EXPECT_EQ(CurrentEditMode(), ModeView);
        EXPECT_EQ(CurrentDragAnchor().row, -1);
        MoveTo(At(c.from + 1, 0), Left);
        MoveTo(At(c.to, 3), Left);  // rows do not matter in the ruler drag
        Release(At(c.to, 3), Left);
        EXPECT_EQ(ViewRange, c.view);
        HandlePosted();
    }
    EXPECT_TRUE(std::all_of(Program.TrackTable.begin(), Program.TrackTable.end(),
                            [](PositionWord w) { return w == 0; }));
    EXPECT_EQ(UndoCopy[0], 0x2222);
    EXPECT_EQ(ModifiedFlag, 0);
}

TEST_F(MouseEditingTest, TheOtherButtonIsIgnoredAndTheReleasedOneDecides) {
    SetGrid(4096);
    Press(At(10, 5), Right);
    Press(At(10, 5), Left, Right);  // ignored: the right drag runs
    MoveTo(At(20, 5), Left | Right);
    Release(At(20, 5), Left, Right);  // ends the drag, with the left button's operation
    EXPECT_EQ(OnIndexes(5), Range(10, 20));
    EXPECT_EQ(CurrentEditMode(), ModeIdle);
    Release(At(20, 5), Right);  // nothing runs any more
    EXPECT_EQ(OnIndexes(5), Range(10, 20));
}

TEST_F(MouseEditingTest, DragCursorsAndCapture) {
    const Cursor before = ShownCursor();
    Press(At(10, 2), Left);
    const Cursor set = ShownCursor();
    EXPECT_NE(set, before);
    EXPECT_NE(set, nullptr);
    Release(At(10, 2), Left);
    EXPECT_EQ(ShownCursor(), before);

    Press(At(10, 2), Right);
    const Cursor clear = ShownCursor();
    Release(At(10, 2), Right);
    Press(At(10, 0), Right);
    const Cursor view = ShownCursor();
    EXPECT_EQ(GetCapture(), DiagramWindow);
    Release(At(10, 0), Right);
    EXPECT_NE(clear, set);
    EXPECT_NE(view, set);
    EXPECT_NE(view, clear);
    EXPECT_EQ(ShownCursor(), before);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MouseEditingTest, AutoScrollAndReleasesPastTheEdges) {
    SetGrid(4096);
    Show({1000, DiagramWidth});
    // Past the right edge: the view moves on by a tenth, and the area ends at the last
    // visible position, as the band showed.
    Press(At(1800, 6), Left);
    MoveTo(At(1850, 6), Left);
    MoveTo(QPoint(DiagramWidth + 10, At(0, 6).y()), Left);
    EXPECT_EQ(ViewRange.first, 1000 + DiagramWidth / 10);
    // The band and the status panel follow the last position now in view.
    EXPECT_EQ(ReportedPosition(), ViewRange.first + DiagramWidth - 1);
    Release(QPoint(DiagramWidth + 10, At(0, 6).y()), Left);
    const int last = ViewRange.first + DiagramWidth - 1;
    EXPECT_EQ(OnIndexes(6), Range(1800, last));

    // Past the left edge: back by a tenth; a right release there ends at the first position.
    Program.TrackTable.fill(0xFFFF);
    Show({1000, DiagramWidth});
    Press(At(1100, 7), Right);
    MoveTo(At(1050, 7), Right);
    MoveTo(QPoint(-10, At(0, 7).y()), Right);
    EXPECT_EQ(ViewRange.first, 1000 - DiagramWidth / 10);
    EXPECT_EQ(ReportedPosition(), ViewRange.first);
    Release(QPoint(-10, At(0, 7).y()), Right);
    EXPECT_EQ(OnIndexes(7).size(), 4096u - (1100u - ViewRange.first + 1u));
    EXPECT_FALSE(TrackIsOn(Program.TrackTable, ViewRange.first, 7));
    EXPECT_TRUE(TrackIsOn(Program.TrackTable, ViewRange.first - 1u, 7));

    // At the end of the second revolution the view stops at 2 N − count.
    Show({8192 - DiagramWidth - 5, DiagramWidth});
    Press(At(8000, 1), Left);
    MoveTo(At(8001, 1), Left);
    MoveTo(QPoint(DiagramWidth + 3, At(0, 1).y()), Left);
    EXPECT_EQ(ViewRange.first, 8192 - DiagramWidth);
    Release(QPoint(DiagramWidth + 3, At(0, 1).y()), Left);
}

// Programs of fewer than 5 positions: the minimum view of 10 is wider than both revolutions,
// so scrolling to the right keeps it at 0 instead of wrapping first below 0. A view that a ruler
// drag started past 2 N − count does not move back to the left either.
TEST_F(MouseEditingTest, AutoScrollOfSmallProgramsKeepsTheViewBelowTwoRevolutions) {
    struct Case {
        uint16_t positions;
        uint16_t start;
        uint16_t first;  // after two pushes past the right edge
        const char* range;
    };
    const Case cases[] = {
        {1, 0, 0, "1 - 9"},  {2, 0, 0, "1 - 8"}, {3, 0, 0, "1 - 7"},
        {4, 0, 0, "1 - 6"},  {5, 0, 0, "1 - 5"}, {6, 0, 2, "3 - 6"},
        {1, 1, 1, "1 - 10"}, {4, 2, 2, "3 - 8"}, {6, 5, 5, "6 - 9"},
    };
    const int y = At(0, 2).y();
    const QPoint pastRight(DiagramWidth + 10, y);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.positions << " from " << c.start);
        Program.PositionCount = c.positions;
        Program.TrackTable.fill(0);
        SetGrid(c.positions);
        Show({c.start, 10});
        Press(QPoint(40, y), Left);  // the view's first position
        MoveTo(QPoint(140, y), Left);
        MoveTo(pastRight, Left);
        MoveTo(pastRight, Left);
        EXPECT_EQ(ViewRange.first, c.first);
        EXPECT_EQ(RangeText(), c.range);
        Release(pastRight, Left);
        EXPECT_EQ(ViewRange, (ViewRangeValue{c.first, 10}));
        EXPECT_EQ(RangeText(), c.range);
        // The release sets the view's positions, the second revolution's on their first ones.
        EXPECT_EQ(OnIndexes(2), Range(0, c.positions - 1));
    }
}

TEST_F(MouseEditingTest, DragIntoTheSecondRevolutionWritesTheWrappedIndexes) {
    SetGrid(4096);
    Show({4000, DiagramWidth});
    Drag(Left, {At(4090, 8), At(4096 + 5, 8)});
    std::vector<int> expected = Range(0, 5);
    const std::vector<int> end = Range(4090, 4095);
    expected.insert(expected.end(), end.begin(), end.end());
    EXPECT_EQ(OnIndexes(8), expected);
}

TEST_F(MouseEditingTest, MovementsTellTheStatusPanelAndTheInfoLine) {
    SetSlotText(Program.TrackDescription[4], "Knife");
    HandlePosted();
    // Over track 5: the info line is written, the status panel gets the cell.
    int contexts = DeviceContextCount();
    MoveTo(At(40, 5), {});
    EXPECT_EQ(ReportedPosition(), 40);
    EXPECT_EQ(DeviceContextCount(), contexts + 2);  // the position fields and the info line
    const QImage info = SurfaceImage(InfoWindow);

    // The same point again: one message and nothing drawn.
    contexts = DeviceContextCount();
    MoveTo(At(40, 5), {});
    EXPECT_EQ(DeviceContextCount(), contexts);
    // A new position on the same track: the position fields only.
    MoveTo(At(41, 5), {});
    EXPECT_EQ(ReportedPosition(), 41);
    EXPECT_EQ(DeviceContextCount(), contexts + 1);
    EXPECT_TRUE(SurfaceImage(InfoWindow) == info);
    // Over the ruler strip the info line keeps its text.
    MoveTo(At(41, 0), {});
    EXPECT_TRUE(SurfaceImage(InfoWindow) == info);
    // Over another track it changes.
    MoveTo(At(41, 6), {});
    EXPECT_FALSE(SurfaceImage(InfoWindow) == info);
}

TEST_F(MouseEditingTest, ShowPositionReachesThePanelThroughItsProcedure) {
    Program.TrackTable[4095] = 0x0001;
    SendMessage(StatusWindow, MSG_SHOW_POSITION, 0, MakeLong(4096 + 4095, 1));
    EXPECT_EQ(ReportedPosition(), 4095);
    EXPECT_EQ(TrackStatesText(ReportedPosition()),
              IsSVariant ? " 1000 0000" : " 1000 0000 0000 0000");
}

}  // namespace
