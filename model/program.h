#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// One program in memory: the record with its track table, the view range, the one-level undo,
// the device's copy and the file header. All of it is global and fixed in size.

inline constexpr std::size_t MaxPositions = 4096;
inline constexpr std::size_t MaxTracks = 16;
inline constexpr std::size_t DescriptionSize = 10;
// Characters of a description a person enters: with its terminator it fits the 8 bytes that the
// controller keeps of each slot.
inline constexpr std::size_t DescriptionLength = 7;

using PositionWord = uint16_t;  // bit n-1 set: track n is on at this position
using TrackWords = std::array<PositionWord, MaxPositions>;
using TrackDescriptionSlot = std::array<char, DescriptionSize>;

struct ProgramRecord {
    std::array<TrackDescriptionSlot, MaxTracks> TrackDescription{};
    uint16_t PositionCount = 0;
    uint16_t TrackCount = 0;
    std::array<char, 20> ReservedText{};
    std::array<char, 9> DeviceTag{};
    uint8_t SelectedTrack = 0;
    char CodeRise = 0;
    uint8_t ReservedByte = 0;
    uint16_t ZeroPoint = 0;
    std::array<uint8_t, 5> ZeroPointBytes{};
    TrackWords TrackTable{};
    std::array<uint8_t, 8> SpareBytes{};
    uint8_t ShowGrid = 0;
    uint16_t GridChoice = 0;
    uint16_t GridSize = 0;

    friend bool operator==(const ProgramRecord&, const ProgramRecord&) = default;
};

// Byte offsets of the packed little-endian layout that files and the device image use.
namespace RecordOffset {
inline constexpr std::size_t TrackDescription = 0;
inline constexpr std::size_t PositionCount = 160;
inline constexpr std::size_t TrackCount = 162;
inline constexpr std::size_t ReservedText = 164;
inline constexpr std::size_t DeviceTag = 184;
inline constexpr std::size_t SelectedTrack = 193;
inline constexpr std::size_t CodeRise = 194;
inline constexpr std::size_t ReservedByte = 195;
inline constexpr std::size_t ZeroPoint = 196;
inline constexpr std::size_t ZeroPointBytes = 198;
inline constexpr std::size_t TrackTable = 203;
inline constexpr std::size_t SpareBytes = 8395;
inline constexpr std::size_t ShowGrid = 8403;
inline constexpr std::size_t GridChoice = 8404;
inline constexpr std::size_t GridSize = 8406;
}  // namespace RecordOffset

inline constexpr std::size_t ProgramRecordSize = 8408;
// The fields before the track table, stored field by field by the test-tower file layout.
inline constexpr std::size_t RecordHeadSize = RecordOffset::TrackTable;

using ProgramRecordBytes = std::array<uint8_t, ProgramRecordSize>;

void SerialiseProgramRecord(const ProgramRecord& record, std::span<uint8_t, ProgramRecordSize> out);
void DeserialiseProgramRecord(std::span<const uint8_t, ProgramRecordSize> in,
                              ProgramRecord& record);
// The head (descriptions up to the zero point bytes) alone.
void SerialiseRecordHead(const ProgramRecord& record, std::span<uint8_t, RecordHeadSize> out);
void DeserialiseRecordHead(std::span<const uint8_t, RecordHeadSize> in, ProgramRecord& record);

struct ViewRangeValue {
    uint16_t first = 0;  // leftmost index shown
    uint16_t count = 0;  // positions shown; the range may run into a second revolution

    friend bool operator==(const ViewRangeValue&, const ViewRangeValue&) = default;
};

inline constexpr std::size_t FileHeaderSize = 116;
inline constexpr std::size_t FileHeaderMagicSize = 10;
inline constexpr std::size_t FileHeaderVersionOffset = 10;
inline constexpr std::size_t FileHeaderVersionSize = 12;
inline constexpr std::size_t FileHeaderModifiedOffset = 35;
inline constexpr char FileVersionText[] = "Version 1.2";
using FileHeaderBytes = std::array<uint8_t, FileHeaderSize>;

extern ProgramRecord Program;
extern ViewRangeValue ViewRange;
extern uint8_t ModifiedFlag;
extern TrackWords UndoCopy;
extern ProgramRecord DeviceImage;
extern FileHeaderBytes FileHeader;
extern std::string CurrentFileName;  // full path of the last file loaded or saved; empty: none
extern bool GridInput;               // the editing dialogs take positions in grid steps
extern TrackWords ScratchTable;      // the editing dialogs' copy of the table, for Cancel

// The words of the table that positionCount positions cover: a damaged count never reaches past
// the table.
uint16_t ProgramPositions(uint16_t positionCount = Program.PositionCount);

void InitialiseProgram();
void ResetProgram();
// The test-tower variant asks for the code disc in the middle of New; the shell passes the
// dialog that does it (it sets PositionCount and GridSize).
using ChooseCodeDiscFunction = void (*)();
void NewProgram(ChooseCodeDiscFunction chooseCodeDisc = nullptr);
void TakeUndoSnapshot();
void ClearUndo();
void Undo();
// What the next Undo exchanges: the track table with UndoCopy, or, after a read from the
// controller, the whole program with the one the read replaced.
enum class UndoScope { Table, WholeProgram };
UndoScope NextUndoScope();
// After a read from the controller: the next Undo gives back the program as it was before, whole,
// never the controller's program with an older table in it. Neither flag nor snapshot changes.
void KeepProgramForUndo(const ProgramRecord& before);
// Back to the table's undo, for a program that came from elsewhere (a load).
void ForgetProgramUndo();
// For the settings dialogs, which take no snapshot: marks the program modified when the record
// is no longer what it was before.
void MarkModifiedIfChanged(const ProgramRecord& before);
void RestrictToEightTracks();

// Writes the variant's magic and the version text, each with its terminating zero, into the
// header; every other byte stays as it is.
void SetFileHeaderMagicAndVersion(FileHeaderBytes& header);
// The header's magic text, up to its first zero byte.
std::string FileHeaderMagic(const FileHeaderBytes& header);

// The track table index that device position p (0..4095) stands for, by the zero point and the
// code rise of the given record.
uint16_t DeviceIndex(uint16_t p, const ProgramRecord& record = Program);

// Whether n names one of the tracks a word holds.
inline bool IsTrackNumber(unsigned n) {
    return n >= 1 && n <= MaxTracks;
}

// Track n (1..16) at index i.
inline bool TrackIsOn(const TrackWords& table, std::size_t i, unsigned n) {
    return (table[i] >> (n - 1)) & 1u;
}
inline void SetTrackBit(TrackWords& table, std::size_t i, unsigned n) {
    table[i] = static_cast<PositionWord>(table[i] | (1u << (n - 1)));
}
inline void ClearTrackBit(TrackWords& table, std::size_t i, unsigned n) {
    table[i] = static_cast<PositionWord>(table[i] & ~(1u << (n - 1)));
}

// The text of a zero-terminated slot.
template <std::size_t N>
std::string SlotText(const std::array<char, N>& slot) {
    std::size_t length = 0;
    while (length < N && slot[length] != '\0') {
        ++length;
    }
    return std::string(slot.data(), length);
}

// Puts text into a slot, cut to fit with its terminator, the rest zero.
template <std::size_t N>
void SetSlotText(std::array<char, N>& slot, std::string_view text) {
    slot.fill('\0');
    const std::size_t length = text.size() < N ? text.size() : N - 1;
    for (std::size_t i = 0; i < length; ++i) {
        slot[i] = text[i];
    }
}
