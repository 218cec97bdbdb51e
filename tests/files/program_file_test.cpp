/*
 * Checks loading and saving of program files against layouts written out here by byte offset, for
 * whichever of the three product variants the tests are built. Files are built by hand or by a
 * save, then loaded into the editor's global memory, which the tests compare with a copy taken
 * before. A refused load must change nothing in that copy, and a refused save must keep the old
 * file and leave no temporary one. The test tower's layout stores a table of at least 72000
 * resampled words where the others store 4096 words and eight spare bytes. The tests share the
 * global program, so the fixture initialises it before each of them.
 */
#include "files/program_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/program.h"
#include "model/variant.h"
#include "tests/files/known_memory.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/time_limit.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The layouts, written out by offset so that files are built without the code under test.
constexpr std::size_t ViewAt = 116;
// The record follows the two 16-bit words of the view range: 116 + 4 = 120.
constexpr std::size_t RecordAt = 120;
constexpr std::size_t PositionCountAt = RecordAt + 160;
constexpr std::size_t TrackCountAt = RecordAt + 162;
constexpr std::size_t TableAt = RecordAt + 203;
// The sum of the parts: 120 bytes before the record, 203 up to the table, 8192 of table, 8 spare
// bytes and 5 of grid settings make 8528.
constexpr std::size_t WholeFileSize = 8528;
// Here 323 bytes come before the table, 144000 are table and 5 are grid settings. There are no
// spare bytes in this layout, and some position counts need one word more.
constexpr std::size_t TowerFileSize = 144328;  // 72000 table words
constexpr std::size_t FileSize = IsTestTower ? TowerFileSize : WholeFileSize;
// The grid settings follow the table directly in the test tower's layout, but come after the spare
// bytes in the other one.
constexpr std::size_t GridAt = IsTestTower ? TableAt + 2 * 72000 : RecordAt + 8403;
constexpr std::size_t GridSizeAt = GridAt + 3;

// The magic a save puts into a newly made header. A loaded file may carry a different accepted
// one.
constexpr std::string_view WrittenMagic = IsTestTower  ? "DUZERE1"
                                          : IsSVariant ? "RARIZEZ"
                                                       : "HLVNKMR1";

// The low byte comes first whatever the host's byte order. Both bytes must lie inside the buffer,
// since neither access is checked.
void Put16(Bytes& bytes, std::size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t Get16(const Bytes& bytes, std::size_t at) {
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// No terminator is written. The callers start from a zeroed buffer, so the byte after a shorter
// text ends it.
void PutText(Bytes& bytes, std::size_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Stops at the first zero or at the end of the bytes, so a field without a terminator runs on into
// the next one.
std::string TextAt(const Bytes& bytes, std::size_t at) {
    std::string text;
    while (at < bytes.size() && bytes[at] != 0) {
        text.push_back(static_cast<char>(bytes[at++]));
    }
    return text;
}

// Words of the hand-made program; the high byte is set so that a cut to eight tracks shows.
uint16_t HandWord(std::size_t p) {
    // As 37 is odd, no two positions of the table get the same word, and a shift by one position
    // shows. Position 1 gives 0xA500 ^ 0x25 = 0xA525; for high positions the product passes 16
    // bits and the cast drops the excess.
    return static_cast<uint16_t>(0xA500 ^ (p * 37));
}

// A file of the variant's layout with every field set. Its program has 360 positions, so that
// the test-tower table holds each word 200 times.
Bytes HandMadeFile(std::string_view magic) {
    Bytes b(FileSize, 0);
    PutText(b, 0, magic);
    PutText(b, 10, "Version 1.2");
    // This byte and those at 60 and 115 lie outside the magic, the version text and the flag at
    // 35. They serve to show that the whole header is carried along.
    b[22] = 0xAB;
    b[35] = 1;
    b[60] = 0xCD;
    b[115] = 0xEF;
    Put16(b, ViewAt, 30);
    Put16(b, ViewAt + 2, 250);
    PutText(b, RecordAt + 0, "Feed");
    PutText(b, RecordAt + 150, "Last");
    Put16(b, PositionCountAt, 360);
    Put16(b, TrackCountAt, 16);
    PutText(b, RecordAt + 164, "reserved text");
    PutText(b, RecordAt + 184, "12345678");
    b[RecordAt + 193] = 3;
    b[RecordAt + 194] = '1';
    b[RecordAt + 195] = 77;
    Put16(b, RecordAt + 196, 123);
    for (std::size_t i = 0; i < 5; ++i) {
        // Falling values 9, 8, 7, 6, 5 reveal bytes that are swapped or shifted.
        b[RecordAt + 198 + i] = static_cast<uint8_t>(9 - i);
    }
    if constexpr (IsTestTower) {
        // 72000 / 360 = 200, so entries 0 to 199 hold the word of position 0 and entries 200 to
        // 399 that of position 1.
        for (std::size_t n = 0; n < 72000; ++n) {
            Put16(b, TableAt + 2 * n, HandWord(n / 200));
        }
    } else {
        // The whole table is filled although the program has only 360 positions, because this
        // layout stores and loads the words beyond them too.
        for (std::size_t i = 0; i < 4096; ++i) {
            Put16(b, TableAt + 2 * i, HandWord(i));
        }
        for (std::size_t i = 0; i < 8; ++i) {
            b[RecordAt + 8395 + i] = static_cast<uint8_t>(0x11 * (i + 1));
        }
    }
    b[GridAt] = 1;
    Put16(b, GridAt + 1, 1016);
    Put16(b, GridSizeAt, 360);
    return b;
}

// These four belong to the session, so they stay as they were even after a load that succeeds.
void ExpectUntouchedByLoad(const Memory& expected) {
    EXPECT_EQ(UndoCopy, expected.undoCopy);
    EXPECT_TRUE(DeviceImage == expected.deviceImage);
    EXPECT_EQ(CurrentFileName, expected.fileName);
    EXPECT_EQ(ModifiedFlag, expected.modified);
}

// For refused loads: header, view range and program must be unchanged as well, so a load may not
// write any of them before it has accepted the file.
void ExpectMemoryIs(const Memory& expected) {
    EXPECT_EQ(FileHeader, expected.header);
    EXPECT_EQ(ViewRange, expected.viewRange);
    EXPECT_TRUE(Program == expected.record);
    ExpectUntouchedByLoad(expected);
}

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const Bytes& bytes) {
    // Truncating matters where a test writes the same name again, since a shorter file would
    // otherwise keep the tail of the longer one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Each test gets the initial program and an empty folder of its own. The folder's name holds the
// variant and two random numbers, which keeps test programs of different variants apart when they
// run at the same time.
class ProgramFileTest : public testing::Test {
  protected:
    void SetUp() override {
        InitialiseProgram();
        std::random_device random;
        dir_ = fs::temp_directory_path() /
               ("program_file_test_v" + std::to_string(ProductVariant) + "_" +
                std::to_string(random()) + "_" + std::to_string(random()));
        fs::create_directories(dir_);
    }

    void TearDown() override {
        std::error_code error;
        // One test takes the write permission from the folder. If it stops early, the owner's
        // rights must come back before the contents can be removed.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(dir_, error);
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        // The directory iterator gives no fixed order, so the names are sorted to compare with a
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

TEST_F(ProgramFileTest, LoadsHandMadeFileFieldByField) {
    // Memory starts with different values, so a field the load skips cannot pass by already being
    // right.
    FillMemoryWithOtherValues();
    const Memory before = CurrentMemory();
    const Bytes file = HandMadeFile(WrittenMagic);
    WriteAll(PathOf("hand"), file);

    ASSERT_EQ(LoadProgramFile(PathOf("hand")), LoadResult::Loaded);

    ExpectUntouchedByLoad(before);
    EXPECT_TRUE(std::equal(FileHeader.begin(), FileHeader.end(), file.begin()));
    EXPECT_EQ(ViewRange, (ViewRangeValue{30, 250}));
    EXPECT_EQ(SlotText(Program.TrackDescription[0]), "Feed");
    // This slot held "Mem" before the load, so an empty text proves that empty slots are written
    // too.
    EXPECT_EQ(SlotText(Program.TrackDescription[1]), "");
    EXPECT_EQ(SlotText(Program.TrackDescription[15]), "Last");
    EXPECT_EQ(Program.PositionCount, 360);
    EXPECT_EQ(Program.TrackCount, 16);
    EXPECT_EQ(SlotText(Program.ReservedText), "reserved text");
    EXPECT_EQ(SlotText(Program.DeviceTag), "12345678");
    EXPECT_EQ(Program.SelectedTrack, 3);
    EXPECT_EQ(Program.CodeRise, '1');
    EXPECT_EQ(Program.ReservedByte, 77);
    // 123 lies below the position count of 360, so it loads without being reduced.
    EXPECT_EQ(Program.ZeroPoint, 123);
    EXPECT_EQ(Program.ZeroPointBytes, (std::array<uint8_t, 5>{9, 8, 7, 6, 5}));
    EXPECT_EQ(Program.ShowGrid, 1);
    EXPECT_EQ(Program.GridChoice, 1016);
    EXPECT_EQ(Program.GridSize, 360);
    for (std::size_t p = 0; p < 360; ++p) {
        ASSERT_EQ(Program.TrackTable[p], HandWord(p)) << p;
    }
    if constexpr (IsTestTower) {
        // The layout stores neither the spare bytes nor the table beyond the positions.
        EXPECT_EQ(Program.SpareBytes, before.record.SpareBytes);
        EXPECT_EQ(Program.TrackTable[360], before.record.TrackTable[360]);
        EXPECT_EQ(Program.TrackTable[4095], before.record.TrackTable[4095]);
    } else {
        EXPECT_EQ(Program.SpareBytes[0], 0x11);
        EXPECT_EQ(Program.SpareBytes[7], 0x88);
        EXPECT_EQ(Program.TrackTable[360], HandWord(360));
        EXPECT_EQ(Program.TrackTable[4095], HandWord(4095));
    }
}

TEST_F(ProgramFileTest, SavedFileFollowsTheLayoutByteForByte) {
    // Descriptions lie 10 bytes apart, so slot 2 is expected at record offset 20.
    SetSlotText(Program.TrackDescription[2], "Cut");
    Program.ZeroPoint = 0x0102;
    Program.TrackTable[0] = 0x1111;
    Program.TrackTable[1] = 0x2222;
    Program.TrackTable[2] = 0x3333;
    Program.TrackTable[4095] = 0xBEEF;
    Program.SpareBytes[0] = 0x5A;
    Program.ShowGrid = 1;
    Program.GridChoice = 1017;
    Program.GridSize = 360;
    ViewRange = {0x0304, 0x0506};

    // The same path is saved twice with different flags, so the second pass also covers saving
    // over an earlier file.
    for (const uint8_t flag : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(testing::Message() << "ModifiedFlag " << int{flag});
        ModifiedFlag = flag;
        ASSERT_EQ(SaveProgramFile(PathOf("saved")), SaveResult::Saved);
        const Bytes b = ReadAll(PathOf("saved"));
        ASSERT_EQ(b.size(), FileSize);

        EXPECT_EQ(TextAt(b, 0), WrittenMagic);
        EXPECT_TRUE(std::all_of(b.begin() + static_cast<std::ptrdiff_t>(WrittenMagic.size()),
                                b.begin() + 10, [](uint8_t x) { return x == 0; }));
        EXPECT_EQ(TextAt(b, 10), "Version 1.2");
        // "Version 1.2" has 11 characters and fills bytes 10 to 20; from its terminator at 21 up
        // to the flag at 35 a fresh header is zero.
        EXPECT_TRUE(std::all_of(b.begin() + 21, b.begin() + 35, [](uint8_t x) { return x == 0; }));
        EXPECT_EQ(b[35], flag);
        EXPECT_TRUE(std::all_of(b.begin() + 36, b.begin() + 116, [](uint8_t x) { return x == 0; }));
        EXPECT_EQ(Get16(b, ViewAt), 0x0304);
        EXPECT_EQ(Get16(b, ViewAt + 2), 0x0506);
        EXPECT_EQ(TextAt(b, RecordAt + 20), "Cut");
        EXPECT_EQ(Get16(b, PositionCountAt), 4096);
        EXPECT_EQ(Get16(b, TrackCountAt), DefaultTrackCount);
        EXPECT_EQ(TextAt(b, RecordAt + 164), "******");
        EXPECT_EQ(TextAt(b, RecordAt + 184), "00000000");
        EXPECT_EQ(b[RecordAt + 194], '2');
        EXPECT_EQ(b[RecordAt + 195], 150);
        EXPECT_EQ(Get16(b, RecordAt + 196), 0x0102);
        EXPECT_EQ(Get16(b, TableAt), 0x1111);
        if constexpr (IsTestTower) {
            // With 4096 positions each word covers 72000 / 4096 = 17.58 entries. Position 1
            // therefore starts at entry 18 and position 2, at 35.16, starts at entry 36.
            EXPECT_EQ(Get16(b, TableAt + 2 * 18), 0x2222);
            EXPECT_EQ(Get16(b, TableAt + 2 * 36), 0x3333);
            EXPECT_EQ(Get16(b, TableAt + 2 * 71999), 0xBEEF);
        } else {
            EXPECT_EQ(Get16(b, TableAt + 2), 0x2222);
            EXPECT_EQ(Get16(b, TableAt + 4), 0x3333);
            EXPECT_EQ(Get16(b, TableAt + 2 * 4095), 0xBEEF);
            EXPECT_EQ(b[RecordAt + 8395], 0x5A);
        }
        EXPECT_EQ(b[GridAt], 1);
        EXPECT_EQ(Get16(b, GridAt + 1), 1017);
        EXPECT_EQ(Get16(b, GridSizeAt), 360);
    }
}

TEST_F(ProgramFileTest, MagicAcceptedByVariant) {
    struct Case {
        std::string_view magic;
        bool standardLoads, sLoads;  // the test tower loads every magic
    };
    // The magic must match in full: "RARIZE" is too short and "RARIZEZ1" too long for the S
    // variant. Each of the other two variants' loading rules is covered by the same list.
    const Case cases[] = {
        {"HLVNKMR1", true, false},  {"ZUVIDA1", true, false},  {"RARIZEZ", false, true},
        {"", false, false},         {"DUZERE1", false, false}, {"RARIZE", false, false},
        {"RARIZEZ1", false, false}, {"HLVNKMR", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "magic \"" << c.magic << "\"");
        InitialiseProgram();
        FillMemoryWithOtherValues();
        const Memory before = CurrentMemory();
        WriteAll(PathOf("magic"), HandMadeFile(c.magic));

        const bool loads = IsTestTower || (IsSVariant ? c.sLoads : c.standardLoads);
        if (loads) {
            EXPECT_EQ(LoadProgramFile(PathOf("magic")), LoadResult::Loaded);
            EXPECT_EQ(FileHeaderMagic(FileHeader), c.magic);
            EXPECT_EQ(Program.PositionCount, 360);
        } else {
            // The files differ from loadable ones in the magic alone, so the result is
            // WrongVersion and not NotLoaded.
            EXPECT_EQ(LoadProgramFile(PathOf("magic")), LoadResult::WrongVersion);
            ExpectMemoryIs(before);
        }
    }
}

// A sound program file as the editor of model writes it: its layout and magic, 360 positions.
Bytes FileOfModel(const ModelInfo& model, std::string_view magic) {
    // The layout follows the given model and not the build, so each build can make files that
    // belong to the others.
    const bool tower = model.variant == 1;
    Bytes b(tower ? TowerFileSize : WholeFileSize, 0);
    PutText(b, 0, magic);
    PutText(b, 10, "Version 1.2");
    // The view starts at 0 and counts 100 positions, which is inside the range a load accepts as
    // it stands.
    Put16(b, ViewAt + 2, 100);
    Put16(b, PositionCountAt, 360);
    Put16(b, TrackCountAt, model.trackCount);
    b[RecordAt + 194] = '2';
    // Worked out again here because the constant GridAt holds only for the variant being built.
    const std::size_t gridAt = tower ? TableAt + 2 * 72000 : RecordAt + 8403;
    Put16(b, gridAt + 1, 1014);
    Put16(b, gridAt + 3, 360);
    return b;
}

// Each build loads the files of its own model and names the editor of any other model's file,
// whatever its own layout found wrong with it (the magic, or a test tower's length).
TEST_F(ProgramFileTest, AFileOfAnotherModelNamesTheEditorThatOpensIt) {
    struct Case {
        // A reference and not a copy, because the checks below compare addresses within Models.
        const ModelInfo& model;
        std::string_view magic;
    };
    const Case cases[] = {
        {Models[0], Models[0].magic},
        {Models[1], Models[1].magic},
        {Models[2], Models[2].magic},
        {Models[2], Models[2].secondMagic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magic);
        InitialiseProgram();
        FillMemoryWithOtherValues();
        const Memory before = CurrentMemory();
        const Bytes file = FileOfModel(c.model, c.magic);
        EXPECT_EQ(ProgramFileModel(file, file.size()), &c.model);
        WriteAll(PathOf("model"), file);
        FileFailure failure;
        const LoadResult result = LoadProgramFile(PathOf("model"), &failure);
        // This compares identity, so Variant has to refer to an element of Models itself; with a
        // copy, the build's own files would be expected to fail.
        if (&c.model == &Variant) {
            EXPECT_EQ(result, LoadResult::Loaded);
            continue;
        }
        // The test tower takes any magic, so files of the other models fail there by their length:
        // 8528 bytes are too few for its table. The other builds stop at the magic.
        EXPECT_EQ(result, IsTestTower ? LoadResult::NotLoaded : LoadResult::WrongVersion);
        EXPECT_EQ(failure.reason, OtherModelFileText(c.model));
        ExpectMemoryIs(before);
    }
    EXPECT_EQ(OtherModelFileText(Models[1]),
              "This is a DUZERE test tower program (*.KMT); open it with DUZERE.");
}

TEST_F(ProgramFileTest, TheModelOfAFileIsToldByTheTestTowerLayoutThenByTheMagic) {
    const ModelInfo* const none = nullptr;
    const Bytes tower = FileOfModel(Models[1], "XYZZY");
    Bytes towerOf4096 = FileOfModel(Models[1], "");
    Put16(towerOf4096, PositionCountAt, 4096);
    // A count of 0 gives no table length to compare with, and "DUZERE0" is no known magic, so
    // neither way finds a model.
    Bytes towerOfNoPositions = FileOfModel(Models[1], "DUZERE0");
    Put16(towerOfNoPositions, PositionCountAt, 0);
    Bytes longMagic(WholeFileSize, 0);
    PutText(longMagic, 0, "RARIZEZ123");  // fills the field without a terminator
    // The size on disk is kept apart from the bytes because a caller may have read only the start
    // of a file.
    struct Case {
        const char* what;
        Bytes bytes;
        std::uintmax_t size;
        const ModelInfo* model;
    };
    // The layout is tried first and needs the exact length: a tower file two bytes short is not
    // recognised, while its first 8528 bytes with the full size are. The magic comes next and
    // needs no complete file, so 100 bytes of an S file are enough. It must have its terminating
    // zero inside the field and match in full.
    const Case cases[] = {
        {"a test tower's layout, whatever its magic", tower, tower.size(), &Models[1]},
        {"its length on disk, of a file read in part", Bytes(tower.begin(), tower.begin() + 8528),
         tower.size(), &Models[1]},
        {"4096 positions", towerOf4096, towerOf4096.size(), &Models[1]},
        {"one word short of a test tower's length", tower, tower.size() - 2, none},
        {"a position count of none", towerOfNoPositions, towerOfNoPositions.size(), none},
        {"an unknown magic, cut short", Bytes(tower.begin(), tower.begin() + 100), 100, none},
        {"S file cut short", FileOfModel(Models[0], "RARIZEZ"), 100, &Models[0]},
        {"unknown magic", FileOfModel(Models[0], "NOTMINE1"), WholeFileSize, none},
        {"a magic's prefix", FileOfModel(Models[2], "HLVNKMR"), WholeFileSize, none},
        {"magic without its terminator", longMagic, WholeFileSize, none},
        {"empty magic", FileOfModel(Models[0], ""), WholeFileSize, none},
        {"no bytes", Bytes(), 0, none},
        {"part of the magic", Bytes{'R', 'A'}, 2, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ProgramFileModel(c.bytes, c.size), c.model);
    }
}

TEST_F(ProgramFileTest, SaveCarriesUnusedHeaderBytesOfLoadedFile) {
    // The standard build starts from its second accepted magic, which shows that a save replaces
    // it with the first.
    const std::string_view loadedMagic = IsTestTower ? "XYZZY" : IsSVariant ? "RARIZEZ" : "ZUVIDA1";
    Bytes file = HandMadeFile(loadedMagic);
    PutText(file, 10, "Version 9.9");
    // The longest magic has 8 characters with its terminator at byte 8, so byte 9 is free in all
    // of them and has to survive the save.
    file[9] = 0x77;  // after the terminating zero of every magic
    WriteAll(PathOf("old"), file);
    ASSERT_EQ(LoadProgramFile(PathOf("old")), LoadResult::Loaded);
    // The file's flag byte is 1, so a 0 in the saved file can only come from memory and not from
    // the carried header.
    ModifiedFlag = 0;

    ASSERT_EQ(SaveProgramFile(PathOf("new")), SaveResult::Saved);
    const Bytes saved = ReadAll(PathOf("new"));
    ASSERT_EQ(saved.size(), FileSize);

    EXPECT_EQ(saved[9], 0x77);
    EXPECT_EQ(saved[22], 0xAB);
    EXPECT_EQ(saved[60], 0xCD);
    EXPECT_EQ(saved[115], 0xEF);
    EXPECT_EQ(saved[35], 0);
    // Only the test tower writes the header as it stands.
    const std::string_view expectedMagic = IsTestTower ? loadedMagic : WrittenMagic;
    EXPECT_EQ(TextAt(saved, 0), expectedMagic);
    EXPECT_EQ(TextAt(saved, 10), IsTestTower ? "Version 9.9" : "Version 1.2");
    EXPECT_EQ(FileHeaderMagic(FileHeader), expectedMagic);
    // The save brings the header in memory into line with the file, so both hold the same bytes
    // afterwards.
    EXPECT_TRUE(std::equal(FileHeader.begin(), FileHeader.end(), saved.begin()));
}

TEST_F(ProgramFileTest, EightTracksCutTheHighByteOnLoad) {
    struct Case {
        uint16_t trackCount, expected;
    };
    // Only the count of 8 cuts the word: 0x1234 becomes 0x0034. With 9 tracks the high byte is
    // already in use and must stay.
    const Case cases[] = {{8, 0x0034}, {16, 0x1234}, {9, 0x1234}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "TrackCount " << c.trackCount);
        InitialiseProgram();
        Bytes file = HandMadeFile(WrittenMagic);
        Put16(file, TrackCountAt, c.trackCount);
        if constexpr (IsTestTower) {
            // At 360 positions, position 5 owns entries 1000 to 1199. All of them are set, so the
            // result does not depend on which one the load picks.
            for (std::size_t n = 5 * 200; n < 6 * 200; ++n) {
                Put16(file, TableAt + 2 * n, 0x1234);
            }
        } else {
            Put16(file, TableAt + 2 * 5, 0x1234);
        }
        WriteAll(PathOf("tracks"), file);
        ASSERT_EQ(LoadProgramFile(PathOf("tracks")), LoadResult::Loaded);
        EXPECT_EQ(Program.TrackCount, c.trackCount);
        EXPECT_EQ(Program.TrackTable[5], c.expected);
    }
}

TEST_F(ProgramFileTest, RefusedFilesLeaveMemoryUnchanged) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        // Only the start is compared, because the messages for short files go on with a part that
        // varies from case to case.
        const char* reason;  // how the reason starts
    };
    const char* const tooShort = "The file is too short for a program: it ends after ";
    // Each case spoils one thing in an otherwise good file. The cut at 1001 bytes into the table
    // also splits a word in half. The counts are tried just outside both limits and at 65535, the
    // largest value the field can hold.
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, tooShort},
        {"part of the header", [](Bytes& b) { b.resize(100); }, tooShort},
        {"header and view range only", [](Bytes& b) { b.resize(RecordAt); }, tooShort},
        {"cut inside the table", [](Bytes& b) { b.resize(TableAt + 1001); }, tooShort},
        {"one byte short", [](Bytes& b) { b.pop_back(); }, tooShort},
        {"PositionCount 0", [](Bytes& b) { Put16(b, PositionCountAt, 0); },
         "The position count 0 lies outside 1 to 4096."},
        {"PositionCount 4097", [](Bytes& b) { Put16(b, PositionCountAt, 4097); },
         "The position count 4097 lies outside 1 to 4096."},
        {"PositionCount 65535", [](Bytes& b) { Put16(b, PositionCountAt, 0xFFFF); },
         "The position count 65535 lies outside 1 to 4096."},
        {"TrackCount 0", [](Bytes& b) { Put16(b, TrackCountAt, 0); },
         "The track count 0 lies outside 1 to 16."},
        {"TrackCount 17", [](Bytes& b) { Put16(b, TrackCountAt, 17); },
         "The track count 17 lies outside 1 to 16."},
        {"GridSize 0", [](Bytes& b) { Put16(b, GridSizeAt, 0); },
         "The grid size 0 lies outside 1 to 4096."},
        {"GridSize 4097", [](Bytes& b) { Put16(b, GridSizeAt, 4097); },
         "The grid size 4097 lies outside 1 to 4096."},
        {"GridSize 35328", [](Bytes& b) { Put16(b, GridSizeAt, 35328); },
         "The grid size 35328 lies outside 1 to 4096."},
        {"GridSize 65535", [](Bytes& b) { Put16(b, GridSizeAt, 0xFFFF); },
         "The grid size 65535 lies outside 1 to 4096."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InitialiseProgram();
        FillMemoryWithOtherValues();
        const Memory before = CurrentMemory();
        Bytes file = HandMadeFile(WrittenMagic);
        // The damage is done to a fresh copy for each case, so the cases do not add up.
        c.damage(file);
        WriteAll(PathOf("damaged"), file);
        FileFailure failure;
        EXPECT_EQ(LoadProgramFile(PathOf("damaged"), &failure), LoadResult::NotLoaded);
        ExpectMemoryIs(before);
        EXPECT_EQ(failure.path, PathOf("damaged"));
        // rfind with position 0 can match only at the start, so a result of 0 means that the
        // reason begins with the expected text.
        EXPECT_EQ(failure.reason.rfind(c.reason, 0), 0u) << failure.reason;
    }
}

TEST_F(ProgramFileTest, GridSizesUpToOneStepPerPositionOfTheTableLoad) {
    // The file has 360 positions, yet a grid size of 4096 loads: the limit is the size of the
    // table and not the program's own count.
    for (const uint16_t gridSize : {uint16_t{1}, uint16_t{360}, uint16_t{4096}}) {
        SCOPED_TRACE(testing::Message() << "GridSize " << gridSize);
        Bytes file = HandMadeFile(WrittenMagic);
        Put16(file, GridSizeAt, gridSize);
        WriteAll(PathOf("grid"), file);
        ASSERT_EQ(LoadProgramFile(PathOf("grid")), LoadResult::Loaded);
        EXPECT_EQ(Program.GridSize, gridSize);
    }
}

// A zero point at or beyond the position count loads as its remainder, the same place on the
// shaft, and the load says so; one inside the count loads as it is, without a note.
TEST_F(ProgramFileTest, ZeroPointBeyondThePositionCountIsReducedAndTold) {
    struct Case {
        uint16_t stored, loaded;
        const char* note;
    };
    // Values are stored from 0 but told from 1, so a stored 360 is reported as 361. The remainder
    // gives the loaded value: 1999 = 5 * 360 + 199, and 65535 = 182 * 360 + 15.
    const Case cases[] = {
        {359, 359, ""},
        {360, 0,
         "The zero point 361 lies beyond the position count 360; it is taken as 1, the same place "
         "on the shaft."},
        {1999, 199,
         "The zero point 2000 lies beyond the position count 360; it is taken as 200, the same "
         "place on the shaft."},
        {65535, 15,
         "The zero point 65536 lies beyond the position count 360; it is taken as 16, the same "
         "place on the shaft."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Bytes file = HandMadeFile(WrittenMagic);
        Put16(file, RecordAt + 196, c.stored);
        WriteAll(PathOf("zero"), file);
        // The starting text shows that a load without anything to tell still empties the note.
        std::string note = "not told";
        ASSERT_EQ(LoadProgramFile(PathOf("zero"), nullptr, &note), LoadResult::Loaded);
        EXPECT_EQ(Program.ZeroPoint, c.loaded);
        EXPECT_EQ(note, c.note);
    }
}

// The diagram, its scroll bars and the mouse editing rely on a view of 10 to N positions that
// starts in the first two revolutions; a file's view outside that shows the whole revolution.
TEST_F(ProgramFileTest, ViewOutsideWhatTheDiagramShowsBecomesTheWholeRevolution) {
    // The initial program has 4096 positions, so the start may be 0 to 8191 and the count 10 to
    // 4096.
    const uint16_t n = Program.PositionCount;
    const uint16_t twoRevolutions = static_cast<uint16_t>(2 * n);
    const ViewRangeValue whole{0, n};
    struct Case {
        ViewRangeValue stored;
        ViewRangeValue loaded;
    };
    // The first case runs past the end of a revolution, 3999 + 197 = 4196, and is kept, since only
    // start and count are limited, not their sum. A count of 9 or 4097 and a start of 8192 each
    // lie one step outside.
    const Case cases[] = {
        {{3999, 197}, {3999, 197}},
        {{0, 10}, {0, 10}},
        {{static_cast<uint16_t>(twoRevolutions - 1), n},
         {static_cast<uint16_t>(twoRevolutions - 1), n}},
        {{0, 0}, whole},
        {{100, 9}, whole},
        {{0, static_cast<uint16_t>(n + 1)}, whole},
        {{60000, 60000}, whole},
        {{twoRevolutions, 100}, whole},
        {{65535, 65535}, whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored.first << ", " << c.stored.count);
        ViewRange = c.stored;
        // The save writes the view unchecked, so even a view of 0 positions reaches the file and
        // it is the load that corrects it.
        ASSERT_EQ(SaveProgramFile(PathOf("view")), SaveResult::Saved);
        // A valid view that none of the cases expects, so a load that left the view alone would
        // fail.
        ViewRange = {1, 50};
        ASSERT_EQ(LoadProgramFile(PathOf("view")), LoadResult::Loaded);
        EXPECT_EQ(ViewRange, c.loaded);
    }
}

// The undo copy belongs to the session, not to the file: Undo right after a load brings back the
// table of the last snapshot inside the loaded program.
TEST_F(ProgramFileTest, UndoAfterALoadBringsBackTheLastSnapshotBeforeIt) {
    Program.TrackTable.fill(0x0011);
    TakeUndoSnapshot();
    // The table now differs from the snapshot, so an undo that brought back the state just before
    // the load would give 0x0022 and fail.
    Program.TrackTable.fill(0x0022);
    WriteAll(PathOf("hand"), HandMadeFile(WrittenMagic));
    ASSERT_EQ(LoadProgramFile(PathOf("hand")), LoadResult::Loaded);
    const TrackWords loaded = Program.TrackTable;

    Undo();

    EXPECT_TRUE(std::all_of(Program.TrackTable.begin(), Program.TrackTable.end(),
                            [](PositionWord word) { return word == 0x0011; }));
    // Undo exchanges the two tables: the loaded one goes into the copy, so a second undo could
    // bring it back. The position count takes no part and stays at the loaded 360.
    EXPECT_EQ(UndoCopy, loaded);
    EXPECT_EQ(Program.PositionCount, 360);
}

// Nothing but a regular file is opened, so a FIFO without a writer or an endless device is
// refused at once instead of blocking the load or filling memory.
TEST_F(ProgramFileTest, PathsThatCannotBeReadAreNotLoaded) {
    fs::create_directory(dir_ / "folder");
    // Nobody opens this FIFO for writing, so opening it for reading in the usual blocking way
    // would wait without end.
    ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", PathOf("zero"));
    fs::create_symlink(PathOf("fifo"), PathOf("link to fifo"));
    fs::create_symlink(PathOf("gone"), PathOf("dangling"));
    FillMemoryWithOtherValues();
    const Memory before = CurrentMemory();
    struct Case {
        std::string path;
        const char* reason;
    };
    // Links are judged by what they lead to: one to a missing file fails like a missing file, and
    // one to a FIFO or a device like its target. The reported path stays the one that was passed
    // in.
    const Case cases[] = {{PathOf("missing"), "No such file or directory"},
                          {PathOf("dangling"), "No such file or directory"},
                          {PathOf("folder"), "not a regular file"},
                          {PathOf("fifo"), "not a regular file"},
                          {PathOf("link to fifo"), "not a regular file"},
                          {PathOf("zero"), "not a regular file"},
                          {"/dev/null", "not a regular file"}};
    // Guards the run against a load that blocks on the FIFO or keeps reading /dev/zero.
    const TimeLimit limit(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FileFailure failure;
        EXPECT_EQ(LoadProgramFile(c.path, &failure), LoadResult::NotLoaded);
        ExpectMemoryIs(before);
        EXPECT_EQ(failure.path, c.path);
        EXPECT_EQ(failure.reason, c.reason);
    }
}

TEST_F(ProgramFileTest, SaveReplacesExistingFileAndLeavesNoTemporary) {
    WriteAll(PathOf("prog"), Bytes{1, 2, 3});
    ASSERT_EQ(SaveProgramFile(PathOf("prog")), SaveResult::Saved);
    EXPECT_EQ(ReadAll(PathOf("prog")).size(), FileSize);
    EXPECT_EQ(Entries(), std::vector<std::string>{"prog"});
}

// Saving over a file does what writing into it would: a link keeps pointing at the file that
// now holds the program, a private file stays private, a write-protected one is refused (also
// for root, who could write it), and the old contents stay whenever the save fails.
TEST_F(ProgramFileTest, SaveOverLinksPrivateAndWriteProtectedFiles) {
    struct Case {
        const char* name;
        fs::perms mode;  // of the existing file
        bool throughLink;
        bool saved;
    };
    const Case cases[] = {
        {"private file", fs::perms(0600), false, true},
        {"link to a private file", fs::perms(0600), true, true},
        {"group-readable file", fs::perms(0640), false, true},
        {"write-protected file", fs::perms(0444), false, false},
        {"link to a write-protected file", fs::perms(0444), true, false},
    };
    const Bytes old = HandMadeFile(WrittenMagic);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so that a leftover of one case is not counted in
        // the next.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "real");
        // The file lies in a folder below the link's, so that a temporary file left beside either
        // of them is seen by the two listings at the end.
        const std::string real = (dir_ / "real" / "PROG.KMZ").string();
        WriteAll(real, old);
        fs::permissions(real, c.mode);
        const std::string path = c.throughLink ? PathOf("LINK.KMZ") : real;
        if (c.throughLink) {
            // The target is relative to the link's own folder. A save that resolved it against the
            // working directory would miss the file.
            fs::create_symlink("real/PROG.KMZ", path);
        }

        FileFailure failure;
        EXPECT_EQ(SaveProgramFile(path, &failure),
                  c.saved ? SaveResult::Saved : SaveResult::NotCreated);

        EXPECT_EQ(fs::is_symlink(path), c.throughLink);
        EXPECT_EQ(fs::status(real).permissions(), c.mode);
        const Bytes now = ReadAll(real);
        if (c.saved) {
            EXPECT_EQ(now.size(), FileSize);
            // Old and new file have the same size, so the count tells them apart: 360 in the
            // hand-made one and 4096 in the saved program.
            EXPECT_EQ(Get16(now, PositionCountAt), 4096);
        } else {
            EXPECT_EQ(now, old);
            // A refusal names the file that could not be written, which for a link is its target
            // and not the link.
            EXPECT_EQ(failure.path, real);
            EXPECT_EQ(failure.reason, "Permission denied");
        }
        const std::vector<std::string> entries = c.throughLink
                                                     ? std::vector<std::string>{"LINK.KMZ", "real"}
                                                     : std::vector<std::string>{"real"};
        EXPECT_EQ(Entries(), entries);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), fs::directory_iterator()),
                  1);
    }
}

TEST_F(ProgramFileTest, SaveTakesNamesOfTheLongestValidLength) {
    // 255 bytes is the usual limit for one file name, so a temporary name made by adding to this
    // one would be too long to create.
    const std::string name(255, 'P');
    ASSERT_EQ(SaveProgramFile(PathOf(name)), SaveResult::Saved);
    EXPECT_EQ(Entries(), std::vector<std::string>{name});
    ASSERT_EQ(LoadProgramFile(PathOf(name)), LoadResult::Loaded);
}

// A save does not create missing folders.
TEST_F(ProgramFileTest, SaveIntoMissingDirectoryFails) {
    EXPECT_EQ(SaveProgramFile(PathOf("missing/prog")), SaveResult::NotCreated);
    EXPECT_TRUE(Entries().empty());
}

// A folder cannot be replaced by a file, so this save may fail as late as its last step; nothing
// but the folder may remain then.
TEST_F(ProgramFileTest, SaveOverDirectoryFailsAndRemovesTemporary) {
    fs::create_directory(dir_ / "taken");
    EXPECT_EQ(SaveProgramFile(PathOf("taken")), SaveResult::NotCreated);
    EXPECT_EQ(Entries(), std::vector<std::string>{"taken"});
    EXPECT_TRUE(fs::is_directory(dir_ / "taken"));
}

// Root writes into read-only folders, so the save runs in a child process as an ordinary user;
// the same user first saves into the folder while it is writable, so that the refusal comes
// from the folder's rights and nothing else.
TEST_F(ProgramFileTest, SaveIntoReadOnlyDirectoryKeepsExistingFile) {
#ifdef _WIN32
    GTEST_SKIP() << "directory permissions do not forbid writing on this platform";
#else
    const std::optional<OrdinaryUser> user = FindOrdinaryUser();
    ASSERT_TRUE(user.has_value()) << "no user without the superuser's rights";
    const Bytes old = HandMadeFile(WrittenMagic);
    WriteAll(PathOf("prog"), old);
    // Folder and file pass to the chosen user, so the owner's permission bits set below are the
    // ones that apply to the save.
    ASSERT_EQ(chown(dir_.c_str(), user->uid, user->gid), 0);
    ASSERT_EQ(chown(PathOf("prog").c_str(), user->uid, user->gid), 0);
    const auto saveAs = [&](const std::string& name) {
        // The save runs in another process, so only a plain number comes back: the result is
        // passed as an int and compared as one, and the parent's memory does not change.
        return RunAsUser(*user, [&] { return static_cast<int>(SaveProgramFile(PathOf(name))); });
    };
    ASSERT_EQ(saveAs("writable"), static_cast<int>(SaveResult::Saved));
    // Read and execute still let the user list and enter the folder, but no entry can be created,
    // renamed or removed in it.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(saveAs("prog"), static_cast<int>(SaveResult::NotCreated));
    // The rights come back before the checks, so the folder can be used normally again and cleaned
    // up afterwards.
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(ReadAll(PathOf("prog")), old);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"prog", "writable"}));
#endif
}

// The resampled table of the test-tower layout: built into that variant's tests alone.
#if KMR_PRODUCT_VARIANT == 1
using TestTowerFileTest = ProgramFileTest;

// The exact case, where 72000 / 360 leaves no remainder and each position gets 200 equal entries.
// The load back must set 360 words and leave word 360 at the 0xFFFF put there beforehand.
TEST_F(TestTowerFileTest, ThreeHundredSixtyPositionsGiveEachWordTwoHundredTimes) {
    Program.PositionCount = 360;
    for (std::size_t p = 0; p < 360; ++p) {
        Program.TrackTable[p] = static_cast<uint16_t>(0x1000 + p);
    }
    ASSERT_EQ(SaveProgramFile(PathOf("t360")), SaveResult::Saved);
    const Bytes b = ReadAll(PathOf("t360"));
    ASSERT_EQ(b.size(), TowerFileSize);
    for (std::size_t n = 0; n < 72000; ++n) {
        ASSERT_EQ(Get16(b, TableAt + 2 * n), 0x1000 + n / 200) << "entry " << n;
    }

    const TrackWords saved = Program.TrackTable;
    Program.TrackTable.fill(0xFFFF);
    ASSERT_EQ(LoadProgramFile(PathOf("t360")), LoadResult::Loaded);
    EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + 360, Program.TrackTable.begin()));
    EXPECT_EQ(Program.TrackTable[360], 0xFFFF);
}

TEST_F(TestTowerFileTest, FullResolutionRunsOfEighteenAndSeventeen) {
    Program.PositionCount = 4096;
    Program.TrackTable[0] = 0x000A;
    Program.TrackTable[1] = 0x000B;
    Program.TrackTable[2] = 0x000C;
    ASSERT_EQ(SaveProgramFile(PathOf("t4096")), SaveResult::Saved);
    const Bytes b = ReadAll(PathOf("t4096"));
    ASSERT_EQ(b.size(), TowerFileSize);
    struct Case {
        std::size_t entry;
        uint16_t word;
    };
    // Each pair marks the first and last entry of a run: 0 to 17 and 18 to 35 are 18 long, 36 to
    // 52 is 17 long. Entry n holds position n * 4096 / 72000 rounded down, so 52 gives 2.96 and 53
    // gives 3.02, where the table is zero.
    const Case cases[] = {{0, 0xA},  {17, 0xA}, {18, 0xB}, {35, 0xB},
                          {36, 0xC}, {52, 0xC}, {53, 0},   {71999, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.entry);
        EXPECT_EQ(Get16(b, TableAt + 2 * c.entry), c.word);
    }
}

TEST_F(TestTowerFileTest, RoundTripKeepsTheWordsOfEveryPosition) {
    struct Case {
        uint16_t positions;
        std::size_t size;  // 11 positions: the float step puts the last product above 72000
    };
    const Case cases[] = {{1, TowerFileSize},   {7, TowerFileSize},    {11, TowerFileSize + 2},
                          {360, TowerFileSize}, {1000, TowerFileSize}, {4096, TowerFileSize}};
    // The fixed seed gives the same words on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.positions << " positions");
        InitialiseProgram();
        Program.PositionCount = c.positions;
        for (PositionWord& word : Program.TrackTable) {
            // The full 16 bits are used, which survive only with a track count other than 8, since
            // loading 8 tracks cuts the high byte.
            word = static_cast<uint16_t>(random());
        }
        const TrackWords saved = Program.TrackTable;
        ASSERT_EQ(SaveProgramFile(PathOf("round")), SaveResult::Saved);
        EXPECT_EQ(ReadAll(PathOf("round")).size(), c.size);

        for (PositionWord& word : Program.TrackTable) {
            // Inverting makes each word differ from the saved one in every bit, so a position the
            // load misses cannot match by chance.
            word = static_cast<uint16_t>(~word);
        }
        const TrackWords inverted = Program.TrackTable;
        ASSERT_EQ(LoadProgramFile(PathOf("round")), LoadResult::Loaded);
        for (std::size_t p = 0; p < MaxPositions; ++p) {
            // Positions inside the count come back from the file, and those beyond it keep the
            // inverted word because the layout does not store them.
            ASSERT_EQ(Program.TrackTable[p], p < c.positions ? saved[p] : inverted[p]) << p;
        }
    }
}

TEST_F(TestTowerFileTest, FileShorterThanItsPositionCountNeedsIsRefused) {
    // Eleven positions take 72001 words: without the last one the file has the length that
    // suits 360 positions, but not these.
    Program.PositionCount = 11;
    ASSERT_EQ(SaveProgramFile(PathOf("t11")), SaveResult::Saved);
    Bytes b = ReadAll(PathOf("t11"));
    ASSERT_EQ(b.size(), TowerFileSize + 2);
    // Dropping two bytes gives the length that most position counts have, so a check against that
    // fixed length alone would accept the file.
    b.resize(TowerFileSize);
    WriteAll(PathOf("t11"), b);

    // The save needed the real program, so memory is overwritten only now, before the copy for the
    // comparison is taken.
    FillMemoryWithOtherValues();
    const Memory before = CurrentMemory();
    EXPECT_EQ(LoadProgramFile(PathOf("t11")), LoadResult::NotLoaded);
    ExpectMemoryIs(before);
}

TEST_F(TestTowerFileTest, SaveRefusesPositionCountOutsideTheTable) {
    const Bytes old = HandMadeFile(WrittenMagic);
    // With 0 there is no word to fill the entries from, and 4097 would reach past the table's 4096
    // words. The refusal has to leave the old file whole and no temporary beside it.
    for (const uint16_t positions : {uint16_t{0}, uint16_t{4097}}) {
        SCOPED_TRACE(testing::Message() << positions << " positions");
        WriteAll(PathOf("prog"), old);
        Program.PositionCount = positions;
        EXPECT_EQ(SaveProgramFile(PathOf("prog")), SaveResult::NotCreated);
        EXPECT_EQ(ReadAll(PathOf("prog")), old);
        EXPECT_EQ(Entries(), std::vector<std::string>{"prog"});
    }
}
#endif

}  // namespace
