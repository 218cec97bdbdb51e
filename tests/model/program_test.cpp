/*
 * Checks the model's global program record through start-up, New, undo, the eight-track mask, the
 * conversion of positions to device indices and the byte layout. The fixture initialises the
 * shared globals again before each test, so a test can change Program, ViewRange or UndoCopy
 * without putting them back. The undo tests depend on call order: the old state is kept first,
 * then the record changes, then Undo exchanges the two, and a second Undo acts as redo. The layout
 * test goes through a byte array and back, so writer and reader are held to the same offsets.
 */
#include "model/program.h"

#include <gtest/gtest.h>

#include "model/grid.h"
#include "model/variant.h"

namespace {

class ProgramTest : public testing::Test {
  protected:
    void SetUp() override { InitialiseProgram(); }
};

TEST_F(ProgramTest, StartUpDefaults) {
    for (std::size_t n = 1; n <= MaxTracks; ++n) {
        EXPECT_EQ(SlotText(Program.TrackDescription[n - 1]), "B" + std::to_string(n));
    }
    // "B16" takes three characters, so the terminator of the sixteenth slot is at index 3.
    EXPECT_EQ(Program.TrackDescription[15][3], '\0');
    EXPECT_EQ(Program.PositionCount, 4096);
    EXPECT_EQ(Program.TrackCount, IsSVariant ? 8 : 16);
    EXPECT_EQ(SlotText(Program.ReservedText), "******");
    EXPECT_EQ(SlotText(Program.DeviceTag), "00000000");
    EXPECT_EQ(Program.SelectedTrack, 0);
    EXPECT_EQ(Program.CodeRise, '2');
    EXPECT_EQ(Program.ReservedByte, 150);
    EXPECT_EQ(Program.ZeroPoint, 0);
    EXPECT_EQ(Program.ShowGrid, 0);
    EXPECT_EQ(Program.GridChoice, 1014);
    EXPECT_EQ(Program.GridSize, 4096);
    EXPECT_EQ(Program.TrackTable, TrackWords{});
    EXPECT_EQ(ViewRange, (ViewRangeValue{0, 100}));
    EXPECT_EQ(ModifiedFlag, 0);
    EXPECT_EQ(DeviceImage, Program);
    EXPECT_EQ(FileHeaderMagic(FileHeader), Variant.magic);
    // The string is built up to the first zero byte, so this also needs a terminator straight
    // after the text in the header.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(FileHeader.data() + 10)), "Version 1.2");
    EXPECT_EQ(FileHeader[FileHeaderModifiedOffset], 0);
}

TEST_F(ProgramTest, UndoExchangesTablesAndMarksModified) {
    Undo();  // right after start-up: two empty tables
    EXPECT_EQ(Program.TrackTable, TrackWords{});
    // Undo sets the flag even when both tables are equal and the exchange changes nothing visible.
    EXPECT_EQ(ModifiedFlag, 1);

    Program.TrackTable[5] = 0x0003;
    TakeUndoSnapshot();
    Program.TrackTable[5] = 0x0007;
    Program.TrackTable[4095] = 0x8000;
    // Cleared here so that the check after Undo shows that Undo itself sets the flag.
    ModifiedFlag = 0;

    Undo();
    EXPECT_EQ(Program.TrackTable[5], 0x0003);
    EXPECT_EQ(Program.TrackTable[4095], 0);
    EXPECT_EQ(ModifiedFlag, 1);

    // The first Undo put the edited table into UndoCopy, so the same call now brings 0x0007 and
    // 0x8000 back.
    ModifiedFlag = 0;
    Undo();  // redo
    EXPECT_EQ(Program.TrackTable[5], 0x0007);
    EXPECT_EQ(Program.TrackTable[4095], 0x8000);
    EXPECT_EQ(ModifiedFlag, 1);
}

// After a read the program it replaced comes back whole, and the next snapshot or a New ends
// that: never the controller's header with a table from before the read.
TEST_F(ProgramTest, UndoAfterAReadGivesTheReplacedProgramBackWhole) {
    Program.TrackTable[5] = 0x0003;
    TakeUndoSnapshot();  // an older table in UndoCopy
    Program.TrackTable[5] = 0x0005;
    Program.TrackDescription[0][0] = 'E';
    // The copy has to be taken before the record is overwritten, because KeepProgramForUndo is
    // called after the read and gets the old record as its argument.
    const ProgramRecord edited = Program;
    Program.TrackTable.fill(0x0081);
    Program.TrackDescription[0][0] = 'C';
    Program.ZeroPoint = 17;
    const ProgramRecord read = Program;
    KeepProgramForUndo(edited);
    ModifiedFlag = 0;

    EXPECT_EQ(NextUndoScope(), UndoScope::WholeProgram);
    Undo();
    EXPECT_EQ(Program, edited);
    EXPECT_EQ(ModifiedFlag, 1);
    Undo();  // redo
    EXPECT_EQ(Program, read);

    // A new snapshot ends the whole-program undo. It holds the table of the read program, 0x0081
    // in all words, so the Undo below takes word 9 from 0x0002 back to 0x0081 and leaves ZeroPoint
    // at 17.
    TakeUndoSnapshot();
    EXPECT_EQ(NextUndoScope(), UndoScope::Table);
    Program.TrackTable[9] = 0x0002;
    Undo();
    EXPECT_EQ(Program.TrackTable[9], 0x0081);
    EXPECT_EQ(Program.ZeroPoint, 17);

    KeepProgramForUndo(edited);
    NewProgram();
    EXPECT_EQ(NextUndoScope(), UndoScope::Table);
    // Kept once more so that the whole-program undo is pending again and ForgetProgramUndo is what
    // ends it.
    KeepProgramForUndo(edited);
    ForgetProgramUndo();
    EXPECT_EQ(NextUndoScope(), UndoScope::Table);
}

TEST_F(ProgramTest, NewKeepsHardwareFieldsAndClearsTheRest) {
    // The values set here differ from the start-up defaults, so a field that New keeps can be told
    // from one that it resets.
    Program.PositionCount = 360;
    Program.TrackCount = 12;  // off every variant's default
    Program.SelectedTrack = 5;
    SetSlotText(Program.ReservedText, "kept");
    SetSlotText(Program.DeviceTag, "12345678");
    Program.ReservedByte = 7;
    Program.CodeRise = '1';
    Program.ZeroPoint = 77;
    Program.ZeroPointBytes = {1, 2, 3, 4, 5};
    Program.ShowGrid = 1;
    Program.GridSize = 360;
    Program.GridChoice = 1010;
    SetSlotText(Program.TrackDescription[2], "Pump");
    Program.TrackTable[10] = 0x00FF;
    UndoCopy[3] = 0x0001;
    CurrentFileName = "/tmp/x.KMZ";
    ModifiedFlag = 1;
    ViewRange = {50, 5000};

    NewProgram();

    EXPECT_EQ(Program.PositionCount, 360);
    EXPECT_EQ(Program.TrackCount, 12);
    EXPECT_EQ(Program.SelectedTrack, 5);
    EXPECT_EQ(SlotText(Program.ReservedText), "kept");
    EXPECT_EQ(SlotText(Program.DeviceTag), "12345678");
    EXPECT_EQ(Program.ReservedByte, 7);
    EXPECT_EQ(Program.CodeRise, '2');
    EXPECT_EQ(Program.ZeroPoint, 0);
    // New clears the first three bytes and leaves the last two as they were.
    EXPECT_EQ(Program.ZeroPointBytes, (std::array<uint8_t, 5>{0, 0, 0, 4, 5}));
    EXPECT_EQ(Program.ShowGrid, 0);
    EXPECT_EQ(Program.GridSize, 4096);
    EXPECT_EQ(Program.GridChoice, 1014);
    EXPECT_EQ(SlotText(Program.TrackDescription[2]), "B3");
    EXPECT_EQ(Program.TrackTable, TrackWords{});
    EXPECT_EQ(UndoCopy, TrackWords{});
    EXPECT_TRUE(CurrentFileName.empty());
    EXPECT_EQ(ModifiedFlag, 0);
    // The start returns to 0 and the count 5000 is limited to the kept PositionCount of 360, not
    // to the default 4096.
    EXPECT_EQ(ViewRange, (ViewRangeValue{0, 360}));
}

// After New the grid map is the one of the new record, also when the code disc dialog of the
// test tower chose a resolution (and with it a grid) in between.
TEST_F(ProgramTest, NewLeavesTheGridMapOfTheNewRecord) {
    Program.PositionCount = 1000;
    Program.GridSize = 1000;
    RebuildGridMap();

    // The callback runs inside NewProgram and changes the resolution and the grid. The grid size
    // is still 4096 afterwards, so New sets it after the callback or sets it again.
    NewProgram([] {
        Program.PositionCount = 360;
        Program.GridSize = 360;
    });

    EXPECT_EQ(Program.GridSize, 4096);
    // Copies of the map as New left it. Rebuilding from the record must give the same values; a
    // map still belonging to grid 1000 or 360 would differ.
    const auto map = GridMap;
    const auto starts = GridStartTable;
    const float ratio = GridRatio;
    RebuildGridMap();
    EXPECT_EQ(GridMap, map);
    EXPECT_EQ(GridStartTable, starts);
    EXPECT_EQ(GridRatio, ratio);
}

TEST_F(ProgramTest, NewKeepsASmallerViewCount) {
    // The second number is a count: 100 is below the 4096 positions and stays, while 5000 further
    // down is cut to 4096. The start becomes 0 in both cases.
    ViewRange = {10, 100};
    NewProgram();
    EXPECT_EQ(ViewRange, (ViewRangeValue{0, 100}));
    ViewRange = {0, 5000};
    NewProgram();
    EXPECT_EQ(ViewRange, (ViewRangeValue{0, 4096}));
}

TEST_F(ProgramTest, RestrictToEightTracksOnlyWithEightTracks) {
    struct Case {
        uint16_t trackCount;
        PositionWord expected;
    };
    // With exactly 8 tracks the high byte is masked off, 0x1234 becoming 0x0034. A count of 7
    // leaves the word alone, so the test is for equality, not for "8 or fewer".
    const Case cases[] = {{8, 0x0034}, {16, 0x1234}, {7, 0x1234}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trackCount);
        Program.TrackCount = c.trackCount;
        Program.TrackTable.fill(0x1234);
        RestrictToEightTracks();
        EXPECT_EQ(Program.TrackTable[0], c.expected);
        EXPECT_EQ(Program.TrackTable[4095], c.expected);
    }
}

TEST_F(ProgramTest, DeviceIndexByZeroPointAndCodeRise) {
    struct Case {
        uint16_t positions, zeroPoint;
        char codeRise;
        uint16_t p, expected;
    };
    // With rise '2' the index is (p - zeroPoint) modulo the position count: 0 - 100 + 4096 = 3996,
    // and 4095 modulo 360 = 135. Otherwise the direction is reversed, (zeroPoint - 1 - p): p 0
    // gives 99 and p 100 wraps to 4095. The 'x' case shows that a character other than '2' takes
    // the reversed branch.
    const Case cases[] = {
        {4096, 100, '2', 100, 0},    {4096, 100, '2', 99, 4095}, {4096, 100, '2', 0, 3996},
        {4096, 100, '1', 100, 4095}, {4096, 100, '1', 99, 0},    {4096, 100, '1', 0, 99},
        {360, 0, '2', 359, 359},     {360, 0, '2', 360, 0},      {360, 0, '2', 4095, 135},
        {360, 10, '2', 0, 350},      {4096, 0, 'x', 0, 4095},    {1, 0, '2', 4095, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.positions << " z" << c.zeroPoint << " rise "
                                        << c.codeRise << " p" << c.p);
        Program.PositionCount = c.positions;
        Program.ZeroPoint = c.zeroPoint;
        Program.CodeRise = c.codeRise;
        EXPECT_EQ(DeviceIndex(c.p), c.expected);
    }
}

TEST_F(ProgramTest, DeviceIndexReadsTheGivenRecord) {
    DeviceImage.PositionCount = 360;
    DeviceImage.ZeroPoint = 10;
    DeviceImage.CodeRise = '2';
    // In the given record 0 - 10 wraps to 350. Without a record the function uses Program, whose
    // zero point is still 0.
    EXPECT_EQ(DeviceIndex(0, DeviceImage), 350);
    EXPECT_EQ(DeviceIndex(0), 0);
}

// The layout is a file format: every field at its offset, little-endian, nothing between.
TEST_F(ProgramTest, SerialisedLayoutHasTheFieldsAtTheirOffsets) {
    SetSlotText(Program.TrackDescription[1], "Valve");
    Program.PositionCount = 0x0168;
    Program.SelectedTrack = 3;
    Program.ZeroPoint = 0x0102;
    Program.ZeroPointBytes = {9, 8, 7, 6, 5};
    Program.TrackTable[0] = 0xA1B2;
    Program.TrackTable[4095] = 0xC3D4;
    Program.SpareBytes = {1, 2, 3, 4, 5, 6, 7, 8};
    Program.ShowGrid = 1;
    Program.GridChoice = 1010;
    Program.GridSize = 360;

    ProgramRecordBytes bytes{};
    SerialiseProgramRecord(Program, bytes);

    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], '1');
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[10])), "Valve");
    // Slots are ten bytes long, so track 16 starts at 15 * 10 = 150.
    EXPECT_EQ(bytes[150], 'B');  // track 16
    // 0x0168 is 360, stored low byte first.
    EXPECT_EQ(bytes[160], 0x68);
    EXPECT_EQ(bytes[161], 0x01);
    EXPECT_EQ(bytes[162], DefaultTrackCount);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[164])), "******");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[184])), "00000000");
    EXPECT_EQ(bytes[193], 3);
    EXPECT_EQ(bytes[194], '2');
    EXPECT_EQ(bytes[195], 150);
    EXPECT_EQ(bytes[196], 0x02);
    EXPECT_EQ(bytes[197], 0x01);
    EXPECT_EQ(bytes[198], 9);
    EXPECT_EQ(bytes[202], 5);
    // The table starts at the odd offset 203, directly after the five zero point bytes; alignment
    // padding would shift it and all that follows.
    EXPECT_EQ(bytes[203], 0xB2);
    EXPECT_EQ(bytes[204], 0xA1);
    // Word 4095 lies at 203 + 2 * 4095 = 8393.
    EXPECT_EQ(bytes[8393], 0xD4);
    EXPECT_EQ(bytes[8394], 0xC3);
    EXPECT_EQ(bytes[8395], 1);
    EXPECT_EQ(bytes[8402], 8);
    EXPECT_EQ(bytes[8403], 1);
    EXPECT_EQ(bytes[8404], 1010 & 0xFF);
    EXPECT_EQ(bytes[8405], 1010 >> 8);
    EXPECT_EQ(bytes[8406], 360 & 0xFF);
    EXPECT_EQ(bytes[8407], 360 >> 8);

    // The round trip compares whole records, so a field that is written but not read back, or read
    // from another offset, shows here.
    ProgramRecord back;
    DeserialiseProgramRecord(bytes, back);
    EXPECT_EQ(back, Program);
}

}  // namespace
