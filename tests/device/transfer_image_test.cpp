/*
 * Checks how the global program record is packed into the byte image exchanged with the
 * controller, and unpacked from it. The build writes a 32-byte head, 8-byte track descriptions and
 * one or two tables of 4096 bytes, placed by Gray code; decoding puts the words back at their
 * program indexes. Tests fill Program, build the image, often patch single bytes to imitate
 * another controller, then decode into Program or into a separate record. Program is shared state,
 * so a round trip must copy it and reinitialise it before decoding, or old values would pass for
 * decoded ones.
 */
#include "device/transfer_image.h"

#include <gtest/gtest.h>

#include "model/gray.h"

namespace {

class TransferImageTest : public testing::Test {
  protected:
    void SetUp() override {
        InitialiseProgram();
        // Neighbouring entries differ in both bytes' sources, so a word fetched from a wrong index
        // shows. Entry 1234 is 8638 + 0x0400 = 0x25BE; the low byte alone repeats only after 256
        // entries.
        for (std::size_t i = 0; i < MaxPositions; ++i) {
            Program.TrackTable[i] = static_cast<PositionWord>(i * 7 + 0x0100 * (i % 5));
        }
    }
    std::size_t B() const { return VariantImageLayout.tableOffset; }
    TransferImageBytes image{};
};

// The sizes are whole 32-byte blocks: 131 * 32 = 4192 and 261 * 32 = 8352. They add up as 32 + 8 *
// 8 + 4096 for 8 tracks, and 32 + 16 * 8 + 2 * 4096 for 16.
TEST_F(TransferImageTest, LayoutOfTheVariant) {
    if constexpr (IsSVariant) {
        EXPECT_EQ(VariantImageLayout.size, 4192u);
        EXPECT_EQ(VariantImageLayout.blocks(), 131u);
    } else {
        EXPECT_EQ(VariantImageLayout.size, 8352u);
        EXPECT_EQ(VariantImageLayout.blocks(), 261u);
    }
}

// Two-byte numbers travel high byte first: the position count in bytes 10 and 11, the zero point
// in 14 and 15. Descriptions are cut at 8 characters, so "Track one" loses its last letter.
TEST_F(TransferImageTest, HeadAndDescriptions) {
    SetSlotText(Program.DeviceTag, "AB345678");
    Program.PositionCount = 0x0E10;
    Program.TrackCount = 0x0108;  // only the low 8 bits travel
    Program.CodeRise = '1';
    Program.ZeroPoint = 0x0102;
    SetSlotText(Program.TrackDescription[0], "Track one");
    // With a filler that is not zero, the zeros expected in bytes 16 to 31 prove that the build
    // writes them.
    image.fill(0xEE);
    BuildTransferImage(Program, VariantImageLayout, image);
    const uint8_t head[16] = {0x00, 0x09, 'A',  'B',  '3',  '4', '5',  '6',
                              '7',  '8',  0x0E, 0x10, 0x08, '1', 0x01, 0x02};
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(image[i], head[i]) << i;
    }
    for (std::size_t i = 16; i < 32; ++i) {
        EXPECT_EQ(image[i], 0) << i;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[32]), 8), "Track on");
    // Nothing beyond the variant's size is written.
    if (VariantImageLayout.size < MaxTransferImageSize) {
        EXPECT_EQ(image[VariantImageLayout.size], 0xEE);
    }
}

TEST_F(TransferImageTest, TablesAreIndexedByTheGrayCodeOfTheDevicePosition) {
    struct Case {
        char codeRise;
        uint16_t zeroPoint;
        uint16_t device;
        uint16_t index;
    };
    // With 4096 positions, code rise '2' gives index (device - zero point) modulo 4096, and '1'
    // mirrors that as 4095 minus it. Zero point 10 and device 5 give -5, which wraps to 4091; with
    // '1', device 1234 gives 4095 - 1234 = 2861.
    const Case cases[] = {
        {'2', 0, 0, 0},       {'2', 0, 1234, 1234}, {'2', 0, 4095, 4095}, {'1', 0, 0, 4095},
        {'1', 0, 1234, 2861}, {'2', 10, 5, 4091},   {'2', 10, 10, 0},     {'1', 100, 100, 4095},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codeRise << " z" << c.zeroPoint << " @" << c.device);
        Program.CodeRise = c.codeRise;
        Program.ZeroPoint = c.zeroPoint;
        BuildTransferImage(Program, VariantImageLayout, image);
        // The Gray code selects the place in the image, the program index selects the word. For
        // index 4091 the word is 0x70DD: 0xDD goes into the first table and, with 16 tracks, 0x70
        // to the same place 4096 bytes later.
        const std::size_t g = GrayEncode(c.device);
        const PositionWord w = Program.TrackTable[c.index];
        EXPECT_EQ(image[B() + g], w & 0xFF);
        if (VariantImageLayout.tracks == 16) {
            EXPECT_EQ(image[B() + 4096 + g], w >> 8);
        }
    }
}

TEST_F(TransferImageTest, AllTracksOffSendsZeroTables) {
    Program.TrackTable.fill(0);
    image.fill(0xEE);
    BuildTransferImage(Program, VariantImageLayout, image);
    // Stops at the first wrong byte, since a table left unwritten would otherwise report thousands
    // of them.
    for (std::size_t i = B(); i < VariantImageLayout.size; ++i) {
        ASSERT_EQ(image[i], 0) << i;
    }
}

TEST_F(TransferImageTest, ReadBackGivesTheProgramAgain) {
    Program.CodeRise = '1';
    Program.ZeroPoint = 777;
    SetSlotText(Program.TrackDescription[2], "Third");
    // Without the mask the comparison would fail on the high bytes, which an 8-track image cannot
    // bring back.
    if constexpr (IsSVariant) {
        for (PositionWord& w : Program.TrackTable) {
            w &= 0xFF;  // the S image carries 8 tracks
        }
    }
    const ProgramRecord sent = Program;
    BuildTransferImage(Program, VariantImageLayout, image);
    InitialiseProgram();
    ASSERT_EQ(DecodeImageIntoProgram(image, VariantImageLayout), 1);
    EXPECT_EQ(Program.TrackTable, sent.TrackTable);
    EXPECT_EQ(Program.ZeroPoint, 777);
    EXPECT_EQ(Program.CodeRise, '1');
    EXPECT_EQ(SlotText(Program.TrackDescription[2]), "Third");
}

// With fewer than 4096 positions several device positions share one program index, and decoding
// must settle on one of their words: the one stored at the highest Gray code.
TEST_F(TransferImageTest, ShortRevolutionKeepsTheHighestGrayCode) {
    Program.PositionCount = 360;
    BuildTransferImage(Program, VariantImageLayout, image);
    // Device positions 0, 360, 720, ... all fall on index 0; each gets its own word.
    uint16_t winner = 0;
    // Visits the 12 positions 0 to 3960 and stores 1 to 12, so the decoded byte tells which
    // position it came from.
    for (uint16_t k = 0; k < 4096; k += 360) {
        image[B() + GrayEncode(k)] = static_cast<uint8_t>(k / 360 + 1);
        winner = GrayEncode(k) > GrayEncode(winner) ? k : winner;
    }
    // Were position 0 the winner, a decoder that simply kept the first position would pass too.
    ASSERT_NE(winner, 0);
    ASSERT_EQ(DecodeImageIntoProgram(image, VariantImageLayout), 1);
    EXPECT_EQ(Program.TrackTable[0] & 0xFF, winner / 360 + 1);
}

// Both reads take the limits of a loaded file: a head the record cannot hold is refused with
// the field named and changes nothing; a zero point at or beyond the position count is reduced.
TEST_F(TransferImageTest, HeadsGoThroughTheLimitsOfALoadedFile) {
    struct Case {
        uint16_t positions;
        uint8_t tracks;
        uint16_t zeroPoint;
        const char* refusal;
        uint16_t zeroAfter;
    };
    // An empty refusal marks an accepted head. The zero point is reduced modulo the position
    // count: 2000 with 360 positions leaves 200, and 360 leaves 0. A track count of 16 is accepted
    // in either variant, even where the image carries only 8.
    const Case cases[] = {
        {4096, 8, 0, "", 0},
        {1, 1, 0, "", 0},
        {4096, 16, 4095, "", 4095},
        {360, 8, 359, "", 359},
        {360, 8, 360, "", 0},
        {360, 8, 2000, "", 200},
        {4096, 8, 4096, "", 0},
        {0, 8, 0, "The position count 0 lies outside 1 to 4096.", 0},
        {4097, 8, 0, "The position count 4097 lies outside 1 to 4096.", 0},
        {0xFFFF, 8, 0, "The position count 65535 lies outside 1 to 4096.", 0},
        {4096, 0, 0, "The track count 0 lies outside 1 to 16.", 0},
        {4096, 17, 0, "The track count 17 lies outside 1 to 16.", 0},
        {4096, 255, 0, "The track count 255 lies outside 1 to 16.", 0},
    };
    // Built once; each case overwrites only the position count, track count and zero point, so the
    // rest of the image stays valid.
    BuildTransferImage(Program, VariantImageLayout, image);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.positions << "/" << int(c.tracks) << " z" << c.zeroPoint);
        image[10] = static_cast<uint8_t>(c.positions >> 8);
        image[11] = static_cast<uint8_t>(c.positions & 0xFF);
        image[12] = c.tracks;
        image[14] = static_cast<uint8_t>(c.zeroPoint >> 8);
        image[15] = static_cast<uint8_t>(c.zeroPoint & 0xFF);
        InitialiseProgram();
        // The image holds 0x0023 for this entry, so a decoder that filled the table before
        // refusing the head would be caught by the comparison with the saved record.
        Program.TrackTable[5] = 0x5555;
        const ProgramRecord before = Program;
        ProgramRecord device = Program;
        const bool valid = std::string(c.refusal).empty();
        ProgramLimits program;
        ProgramLimits monitor;
        EXPECT_EQ(DecodeImageIntoProgram(image, VariantImageLayout, &program), valid ? 1 : 0);
        EXPECT_EQ(DecodeImageIntoRecord(image, VariantImageLayout, device, &monitor),
                  valid ? 1 : 0);
        EXPECT_EQ(program.refusal, c.refusal);
        EXPECT_EQ(monitor.refusal, c.refusal);
        // A note is expected exactly when the zero point was changed; a refused head leaves it
        // empty, as these rows start with zero point 0.
        EXPECT_EQ(program.note.empty(), c.zeroPoint == c.zeroAfter);
        if (valid) {
            EXPECT_EQ(Program.ZeroPoint, c.zeroAfter);
            EXPECT_EQ(device.ZeroPoint, c.zeroAfter);
        } else {
            EXPECT_EQ(Program, before);
            EXPECT_EQ(device, before);
        }
    }
}

// Read back with the reduced zero point, the table is the one the controller's own places give.
TEST_F(TransferImageTest, ReducedZeroPointReadsTheSameTable) {
    Program.PositionCount = 360;
    Program.ZeroPoint = 10;
    BuildTransferImage(Program, VariantImageLayout, image);
    const ProgramRecord sent = Program;
    // Only the head changes, while the tables keep the places computed for zero point 10. Since
    // 370 modulo 360 is 10, the decoded indexes must come out the same.
    image[14] = 370 >> 8;  // 370 is 10 beyond one revolution of 360 positions
    image[15] = 370 & 0xFF;
    InitialiseProgram();
    ASSERT_EQ(DecodeImageIntoProgram(image, VariantImageLayout), 1);
    EXPECT_EQ(Program.ZeroPoint, 10);
    const PositionWord mask = VariantImageLayout.tracks == 16 ? 0xFFFF : 0x00FF;
    for (std::size_t i = 0; i < 360; ++i) {
        ASSERT_EQ(Program.TrackTable[i], sent.TrackTable[i] & mask) << i;
    }
}

TEST_F(TransferImageTest, MonitorDecodeKeepsWhatTheImageDoesNotCarry) {
    BuildTransferImage(Program, VariantImageLayout, image);
    ProgramRecord device = Program;
    device.GridSize = 100;
    // Entry 3 is 0x0315 in the program. An 8-track image must yield 0x0015, not 0xFF15: the tracks
    // it lacks are cleared, unlike the grid size, which is kept.
    device.TrackTable.fill(0xFFFF);
    ASSERT_EQ(DecodeImageIntoRecord(image, VariantImageLayout, device), 1);
    EXPECT_EQ(device.GridSize, 100);  // no reset
    const PositionWord mask = VariantImageLayout.tracks == 16 ? 0xFFFF : 0x00FF;
    EXPECT_EQ(device.TrackTable[3], Program.TrackTable[3] & mask);
}

// Fractions are dropped, not rounded: 32 of 4192 is 0.76 percent and gives 0, and 4193 of 4192
// still gives 100. A total of zero gives 0 instead of a division by zero.
TEST(TransferPercent, FirstAndLastBlock) {
    EXPECT_EQ(TransferPercentOf(33, 8352), 0);
    EXPECT_EQ(TransferPercentOf(32, 4192), 0);
    EXPECT_EQ(TransferPercentOf(4192, 4192), 100);
    EXPECT_EQ(TransferPercentOf(4193, 4192), 100);  // the send counts one byte more
    EXPECT_EQ(TransferPercentOf(1, 0), 0);
}

}  // namespace
