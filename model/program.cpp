/*
 * Holds the program being edited as global state, together with its undo, its defaults and its
 * conversion to and from packed bytes. InitialiseProgram sets up the whole state once, and
 * NewProgram starts over on top of it; both rely on ResetProgram for the fields that return to a
 * default. An edit calls TakeUndoSnapshot before it changes the table, and a read from the
 * controller calls KeepProgramForUndo with the former record; whichever came last decides what
 * Undo exchanges.
 */
#include "model/program.h"

#include <algorithm>
#include <cstring>

#include "model/grid.h"
#include "model/variant.h"

ProgramRecord Program;
ViewRangeValue ViewRange;
uint8_t ModifiedFlag = 0;
TrackWords UndoCopy{};
ProgramRecord DeviceImage;
FileHeaderBytes FileHeader{};
std::string CurrentFileName;
bool GridInput = false;
TrackWords ScratchTable{};

namespace {

// The program a read from the controller replaced, while Undo is to give it back.
ProgramRecord ProgramBeforeRead;
// Selects which of the two backups is live: UndoCopy for Table, ProgramBeforeRead for
// WholeProgram. The other may still hold old contents, so a new kind of backup must set this too.
UndoScope undoScope = UndoScope::Table;

// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12. The caller must leave
// two bytes at offset, as nothing is checked here.
void Put16(std::span<uint8_t> out, std::size_t offset, uint16_t value) {
    out[offset] = static_cast<uint8_t>(value & 0xFF);
    out[offset + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t Get16(std::span<const uint8_t> in, std::size_t offset) {
    return static_cast<uint16_t>(in[offset] | (in[offset + 1] << 8));
}

template <std::size_t N, typename T>
void PutBytes(std::span<uint8_t> out, std::size_t offset, const std::array<T, N>& field) {
    // The copy length is N elements taken as bytes, which holds for one-byte types alone; wider
    // fields go through Put16.
    static_assert(sizeof(T) == 1);
    std::memcpy(out.data() + offset, field.data(), N);
}

template <std::size_t N, typename T>
void GetBytes(std::span<const uint8_t> in, std::size_t offset, std::array<T, N>& field) {
    static_assert(sizeof(T) == 1);
    std::memcpy(field.data(), in.data() + offset, N);
}

void SetDefaultDescriptions(ProgramRecord& record) {
    for (std::size_t n = 1; n <= MaxTracks; ++n) {
        SetSlotText(record.TrackDescription[n - 1], "B" + std::to_string(n));
    }
}

}  // namespace

// Written field by field, since the struct in memory may contain padding that the packed layout
// does not have. The fields fill the 203 bytes without a gap, so no byte of out keeps an old
// value.
void SerialiseRecordHead(const ProgramRecord& record, std::span<uint8_t, RecordHeadSize> out) {
    for (std::size_t n = 0; n < MaxTracks; ++n) {
        PutBytes(out, RecordOffset::TrackDescription + n * DescriptionSize,
                 record.TrackDescription[n]);
    }
    Put16(out, RecordOffset::PositionCount, record.PositionCount);
    Put16(out, RecordOffset::TrackCount, record.TrackCount);
    PutBytes(out, RecordOffset::ReservedText, record.ReservedText);
    PutBytes(out, RecordOffset::DeviceTag, record.DeviceTag);
    out[RecordOffset::SelectedTrack] = record.SelectedTrack;
    out[RecordOffset::CodeRise] = static_cast<uint8_t>(record.CodeRise);
    out[RecordOffset::ReservedByte] = record.ReservedByte;
    Put16(out, RecordOffset::ZeroPoint, record.ZeroPoint);
    PutBytes(out, RecordOffset::ZeroPointBytes, record.ZeroPointBytes);
}

// Takes the values as they come, without a range check: PositionCount can be anything from 0 to
// 65535 afterwards. Code that indexes the table by it needs ProgramPositions or a check of the
// record first.
void DeserialiseRecordHead(std::span<const uint8_t, RecordHeadSize> in, ProgramRecord& record) {
    for (std::size_t n = 0; n < MaxTracks; ++n) {
        GetBytes(in, RecordOffset::TrackDescription + n * DescriptionSize,
                 record.TrackDescription[n]);
    }
    record.PositionCount = Get16(in, RecordOffset::PositionCount);
    record.TrackCount = Get16(in, RecordOffset::TrackCount);
    GetBytes(in, RecordOffset::ReservedText, record.ReservedText);
    GetBytes(in, RecordOffset::DeviceTag, record.DeviceTag);
    record.SelectedTrack = in[RecordOffset::SelectedTrack];
    record.CodeRise = static_cast<char>(in[RecordOffset::CodeRise]);
    record.ReservedByte = in[RecordOffset::ReservedByte];
    record.ZeroPoint = Get16(in, RecordOffset::ZeroPoint);
    GetBytes(in, RecordOffset::ZeroPointBytes, record.ZeroPointBytes);
}

void SerialiseProgramRecord(const ProgramRecord& record,
                            std::span<uint8_t, ProgramRecordSize> out) {
    SerialiseRecordHead(record, out.first<RecordHeadSize>());
    // The full table goes out whatever PositionCount says, which keeps the later offsets fixed and
    // preserves the words beyond the count.
    for (std::size_t i = 0; i < MaxPositions; ++i) {
        Put16(out, RecordOffset::TrackTable + 2 * i, record.TrackTable[i]);
    }
    PutBytes(out, RecordOffset::SpareBytes, record.SpareBytes);
    out[RecordOffset::ShowGrid] = record.ShowGrid;
    Put16(out, RecordOffset::GridChoice, record.GridChoice);
    Put16(out, RecordOffset::GridSize, record.GridSize);
}

void DeserialiseProgramRecord(std::span<const uint8_t, ProgramRecordSize> in,
                              ProgramRecord& record) {
    DeserialiseRecordHead(in.first<RecordHeadSize>(), record);
    for (std::size_t i = 0; i < MaxPositions; ++i) {
        record.TrackTable[i] = Get16(in, RecordOffset::TrackTable + 2 * i);
    }
    GetBytes(in, RecordOffset::SpareBytes, record.SpareBytes);
    record.ShowGrid = in[RecordOffset::ShowGrid];
    record.GridChoice = Get16(in, RecordOffset::GridChoice);
    record.GridSize = Get16(in, RecordOffset::GridSize);
}

// Each text goes in with its terminating zero; the bytes after it are carried like every other
// byte of the header that this editor does not use.
void SetFileHeaderMagicAndVersion(FileHeaderBytes& header) {
    // Strictly less, to leave room for the terminator; sizeof in the next check already counts it,
    // so the 11 characters of the version text exactly fill their 12 bytes.
    static_assert(Variant.magic.size() < FileHeaderMagicSize);
    static_assert(sizeof FileVersionText <= FileHeaderVersionSize);
    std::copy(Variant.magic.begin(), Variant.magic.end(), header.begin());
    header[Variant.magic.size()] = 0;
    std::memcpy(header.data() + FileHeaderVersionOffset, FileVersionText, sizeof FileVersionText);
}

std::string FileHeaderMagic(const FileHeaderBytes& header) {
    // Without a zero byte the search ends at the header's end, and the text is then all 116 bytes.
    const auto end = std::find(header.begin(), header.end(), uint8_t{0});
    return std::string(header.begin(), end);
}

void InitialiseProgram() {
    FileHeader.fill(0);
    SetFileHeaderMagicAndVersion(FileHeader);
    Program.PositionCount = 4096;
    Program.TrackCount = DefaultTrackCount;
    SetSlotText(Program.ReservedText, "******");
    SetSlotText(Program.DeviceTag, "00000000");
    Program.ZeroPoint = 0;
    // Clears three of the five bytes; the last two keep what they held, here and in NewProgram.
    std::fill_n(Program.ZeroPointBytes.begin(), 3, uint8_t{0});
    Program.ReservedByte = 150;
    Program.ShowGrid = 0;
    Program.GridSize = 4096;
    Program.GridChoice = 1014;
    ClearUndo();
    ModifiedFlag = 0;
    ViewRange = {0, 100};
    // Comes after the fields above because it leaves PositionCount, TrackCount and the two
    // reserved texts alone; DeviceImage is copied last so that it starts out equal to the finished
    // program.
    ResetProgram();
    DeviceImage = Program;
}

// Position count, track count, undo, view and the modified flag stay as they are. The grid map is
// not rebuilt either, so a caller that needs it current must do that afterwards, as NewProgram
// does.
void ResetProgram() {
    Program.CodeRise = '2';
    SetDefaultDescriptions(Program);
    Program.ZeroPoint = 0;
    Program.ZeroPointBytes[0] = 0;
    Program.TrackTable.fill(0);
    Program.ShowGrid = 0;
    Program.GridSize = 4096;
    Program.GridChoice = 1014;
}

void NewProgram(ChooseCodeDiscFunction chooseCodeDisc) {
    ClearUndo();
    Program.CodeRise = '2';
    Program.ZeroPoint = 0;
    std::fill_n(Program.ZeroPointBytes.begin(), 3, uint8_t{0});
    Program.ShowGrid = 0;
    Program.GridSize = 4096;
    Program.GridChoice = 1014;
    // Runs before the reset. The PositionCount chosen here survives, because ResetProgram does not
    // touch that field.
    if (IsTestTower && chooseCodeDisc != nullptr) {
        chooseCodeDisc();
    }
    // The map is built after the reset, so that it belongs to the grid the new program has
    // (the code disc dialog sets GridSize to its resolution, the reset back to 4096).
    ResetProgram();
    RebuildGridMap();
    // Shrinks the view but never widens it: with 4096 positions shown and a new count of 360 it
    // becomes 360, while a view of 100 stays 100.
    if (ViewRange.count > Program.PositionCount) {
        ViewRange.count = Program.PositionCount;
    }
    ViewRange.first = 0;
    CurrentFileName.clear();
    ModifiedFlag = 0;
}

uint16_t ProgramPositions(uint16_t positionCount) {
    return static_cast<uint16_t>(std::min<std::size_t>(positionCount, MaxPositions));
}

// Must run before the table is changed, since it copies the current words. It also ends a pending
// whole-program undo.
void TakeUndoSnapshot() {
    UndoCopy = Program.TrackTable;
    undoScope = UndoScope::Table;
    ModifiedFlag = 1;
}

void ClearUndo() {
    UndoCopy.fill(0);
    undoScope = UndoScope::Table;
}

void Undo() {
    // Exchanged, not copied, in either scope: a second Undo is the redo.
    if (undoScope == UndoScope::WholeProgram) {
        // The exchanged record can bring another PositionCount and GridSize; the grid map derived
        // from them is not rebuilt here. NextUndoScope, asked before the call, tells which case is
        // coming.
        std::swap(Program, ProgramBeforeRead);
    } else {
        std::swap(Program.TrackTable, UndoCopy);
    }
    ModifiedFlag = 1;
}

UndoScope NextUndoScope() {
    return undoScope;
}

void KeepProgramForUndo(const ProgramRecord& before) {
    ProgramBeforeRead = before;
    undoScope = UndoScope::WholeProgram;
}

void ForgetProgramUndo() {
    undoScope = UndoScope::Table;
}

void MarkModifiedIfChanged(const ProgramRecord& before) {
    // Compares the whole record, so a value changed and set back does not count. The flag is only
    // ever raised here, which keeps earlier edits marked.
    if (!(Program == before)) {
        ModifiedFlag = 1;
    }
}

void RestrictToEightTracks() {
    if (Program.TrackCount != 8) {
        return;
    }
    for (PositionWord& word : Program.TrackTable) {
        // Clears bits 8 to 15, the tracks 9 to 16, in the whole table, including words beyond
        // PositionCount.
        word &= 0x00FF;
    }
}

uint16_t DeviceIndex(uint16_t p, const ProgramRecord& record) {
    const int n = record.PositionCount;
    if (n == 0) {
        return 0;  // no positions: nothing to map onto (a record from outside may carry 0)
    }
    // The remainder of a negative number is negative in C++, hence the added n. With n = 4096,
    // ZeroPoint = 10 and p = 3, -7 becomes 4089; code rise '2' returns that, any other value the
    // mirrored index 4096 - 1 - 4089 = 6.
    const int r = ((p - static_cast<int>(record.ZeroPoint)) % n + n) % n;
    return static_cast<uint16_t>(record.CodeRise == '2' ? r : n - 1 - r);
}
