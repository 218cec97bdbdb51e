#include "files/program_file.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/regular_file.h"
#include "model/program.h"
#include "model/program_limits.h"
#include "model/variant.h"

namespace {

// Where the parts of a file lie; the view range and the record follow the header directly.
constexpr std::size_t ViewRangeOffset = FileHeaderSize;
constexpr std::size_t RecordOffsetInFile = ViewRangeOffset + 4;
constexpr std::size_t WholeRecordFileSize = RecordOffsetInFile + ProgramRecordSize;

// The test-tower layout stores the table resampled to one revolution of 72000 steps.
constexpr uint32_t ResampledWords = 72000;
constexpr std::size_t ResampledTableOffset = RecordOffsetInFile + RecordHeadSize;
constexpr std::size_t GridFieldsSize = 5;  // ShowGrid, GridChoice, GridSize
// Float rounding of the step can add one word beyond 72000.
constexpr std::size_t LargestTestTowerFileSize =
    ResampledTableOffset + 2 * (ResampledWords + 1) + GridFieldsSize;
constexpr std::size_t LargestFileSize =
    IsTestTower ? LargestTestTowerFileSize : WholeRecordFileSize;

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// What a load decodes, kept apart from memory until the whole file has proved sound.
struct LoadedProgram {
    FileHeaderBytes header;
    ViewRangeValue viewRange;
    ProgramRecord record;
};

void Append16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

uint16_t Get16(ByteView in, std::size_t offset) {
    return static_cast<uint16_t>(in[offset] | (in[offset + 1] << 8));
}

std::string TooShort(std::size_t size) {
    return "The file is too short for a program: it ends after " + std::to_string(size) + " bytes.";
}

// The diagram, its scroll bars and the mouse editing keep a view of 10 to N positions that starts
// in the first two revolutions; a file's view outside that (a count of 0 draws nothing, a start
// far beyond the table numbers the ruler wrongly) shows the whole revolution instead.
ViewRangeValue ViewToShow(ViewRangeValue stored, uint16_t positionCount) {
    const uint16_t fewest = std::min<uint16_t>(10, positionCount);
    const bool shown = stored.count >= fewest && stored.count <= positionCount &&
                       stored.first < 2 * uint32_t{positionCount};
    return shown ? stored : ViewRangeValue{0, positionCount};
}

// The step is a 32-bit float, as the layout has always been written; files depend on its
// rounding.
float ResampleStep(uint16_t positionCount) {
    return static_cast<float>(72000.0 / positionCount);
}

// Words of the resampled table that position p covers once `done` words lie before it. The
// product is formed in double, where it is exact, so that runs match the files' own rounding.
uint32_t RunLength(std::size_t p, float step, uint32_t done) {
    const double end = static_cast<double>(p + 1) * static_cast<double>(step);
    uint32_t run = 0;
    while (end > static_cast<double>(done + run)) {
        ++run;
    }
    return run;
}

void AppendHeadAndViewRange(Bytes& out) {
    out.insert(out.end(), FileHeader.begin(), FileHeader.end());
    Append16(out, ViewRange.first);
    Append16(out, ViewRange.count);
}

Bytes EncodeWholeRecordFile() {
    Bytes out;
    out.reserve(WholeRecordFileSize);
    AppendHeadAndViewRange(out);
    out.resize(WholeRecordFileSize);
    SerialiseProgramRecord(Program, std::span<uint8_t, ProgramRecordSize>(
                                        out.data() + RecordOffsetInFile, ProgramRecordSize));
    return out;
}

void AppendResampledTable(Bytes& out) {
    const float step = ResampleStep(Program.PositionCount);
    uint32_t written = 0;
    for (std::size_t p = 0; written < ResampledWords && p < Program.PositionCount; ++p) {
        const uint32_t run = RunLength(p, step, written);
        for (uint32_t i = 0; i < run; ++i) {
            Append16(out, Program.TrackTable[p]);
        }
        written += run;
    }
}

Bytes EncodeTestTowerFile() {
    Bytes out;
    out.reserve(LargestTestTowerFileSize);
    AppendHeadAndViewRange(out);
    out.resize(ResampledTableOffset);
    SerialiseRecordHead(Program, std::span<uint8_t, RecordHeadSize>(out.data() + RecordOffsetInFile,
                                                                    RecordHeadSize));
    AppendResampledTable(out);
    out.push_back(Program.ShowGrid);
    Append16(out, Program.GridChoice);
    Append16(out, Program.GridSize);
    return out;
}

bool MagicAccepted(const FileHeaderBytes& header) {
    const std::string magic = FileHeaderMagic(header);
    return magic == Variant.magic || (!Variant.secondMagic.empty() && magic == Variant.secondMagic);
}

void DecodeHeadAndViewRange(ByteView in, LoadedProgram& loaded) {
    std::copy_n(in.begin(), FileHeaderSize, loaded.header.begin());
    loaded.viewRange.first = Get16(in, ViewRangeOffset);
    loaded.viewRange.count = Get16(in, ViewRangeOffset + 2);
}

LoadResult DecodeWholeRecordFile(ByteView in, LoadedProgram& loaded, std::string& reason) {
    if (in.size() < FileHeaderSize) {
        reason = TooShort(in.size());
        return LoadResult::NotLoaded;
    }
    std::copy_n(in.begin(), FileHeaderSize, loaded.header.begin());
    if (!MagicAccepted(loaded.header)) {
        return LoadResult::WrongVersion;
    }
    if (in.size() < WholeRecordFileSize) {
        reason = TooShort(in.size());
        return LoadResult::NotLoaded;
    }
    DecodeHeadAndViewRange(in, loaded);
    DeserialiseProgramRecord(std::span<const uint8_t, ProgramRecordSize>(
                                 in.data() + RecordOffsetInFile, ProgramRecordSize),
                             loaded.record);
    return LoadResult::Loaded;
}

// Takes the first word of each position's run and skips the rest. Returns the offset just
// past the table, or 0 when the file ends inside it.
std::size_t DecodeResampledTable(ByteView in, ProgramRecord& record) {
    const float step = ResampleStep(record.PositionCount);
    std::size_t offset = ResampledTableOffset;
    uint32_t consumed = 0;
    for (std::size_t p = 0; consumed < ResampledWords && p < record.PositionCount; ++p) {
        // A step is at least 72000 / 4096, so every run holds at least one word.
        const uint32_t run = RunLength(p, step, consumed);
        if (offset + 2 * std::size_t{run} > in.size()) {
            return 0;
        }
        record.TrackTable[p] = Get16(in, offset);
        offset += 2 * std::size_t{run};
        consumed += run;
    }
    return offset;
}

LoadResult DecodeTestTowerFile(ByteView in, LoadedProgram& loaded, std::string& reason) {
    if (in.size() < ResampledTableOffset) {
        reason = TooShort(in.size());
        return LoadResult::NotLoaded;
    }
    DecodeHeadAndViewRange(in, loaded);
    DeserialiseRecordHead(
        std::span<const uint8_t, RecordHeadSize>(in.data() + RecordOffsetInFile, RecordHeadSize),
        loaded.record);
    reason = PositionCountRefusal(loaded.record.PositionCount);
    if (!reason.empty()) {
        return LoadResult::NotLoaded;
    }
    const std::size_t gridFields = DecodeResampledTable(in, loaded.record);
    if (gridFields == 0 || gridFields + GridFieldsSize > in.size()) {
        reason = TooShort(in.size());
        return LoadResult::NotLoaded;
    }
    loaded.record.ShowGrid = in[gridFields];
    loaded.record.GridChoice = Get16(in, gridFields + 1);
    loaded.record.GridSize = Get16(in, gridFields + 3);
    return LoadResult::Loaded;
}

// Words of the resampled table that a test-tower file of positionCount positions holds.
std::size_t ResampledWordCount(uint16_t positionCount) {
    const float step = ResampleStep(positionCount);
    uint32_t words = 0;
    for (std::size_t p = 0; words < ResampledWords && p < positionCount; ++p) {
        words += RunLength(p, step, words);
    }
    return words;
}

// A test-tower file is as long as its position count makes it, whatever its header says.
bool LaidOutAsTestTowerFile(ByteView start, std::uintmax_t size) {
    constexpr std::size_t positionCountAt = RecordOffsetInFile + RecordOffset::PositionCount;
    if (start.size() < positionCountAt + 2) {
        return false;
    }
    const uint16_t positionCount = Get16(start, positionCountAt);
    return PositionCountRefusal(positionCount).empty() &&
           size == ResampledTableOffset + 2 * ResampledWordCount(positionCount) + GridFieldsSize;
}

// A refused file of another model's editor is refused for that reason, whatever else the
// layout of this one found wrong with it.
LoadResult LoadProgram(ByteView bytes, std::uintmax_t size, std::string* reason,
                       std::string* note) {
    // The test-tower layout leaves the spare bytes and the table beyond PositionCount as they are.
    LoadedProgram loaded{FileHeader, ViewRange, Program};
    std::string why;
    LoadResult result = IsTestTower ? DecodeTestTowerFile(bytes, loaded, why)
                                    : DecodeWholeRecordFile(bytes, loaded, why);
    if (result != LoadResult::Loaded) {
        const ModelInfo* model = ProgramFileModel(bytes, size);
        if (model != nullptr && model != &Variant) {
            why = OtherModelFileText(*model);
        }
    }
    ProgramLimits limits;
    if (result == LoadResult::Loaded) {
        limits = ApplyProgramLimits(loaded.record);
        if (!limits.ok()) {
            why = limits.refusal;
            result = LoadResult::NotLoaded;
        }
    }
    if (result != LoadResult::Loaded) {
        if (reason != nullptr) {
            *reason = why;
        }
        return result;
    }
    FileHeader = loaded.header;
    ViewRange = ViewToShow(loaded.viewRange, loaded.record.PositionCount);
    Program = loaded.record;
    RestrictToEightTracks();
    if (note != nullptr) {
        *note = limits.note;
    }
    return LoadResult::Loaded;
}

LoadResult Refuse(LoadResult result, const std::string& path, std::string reason,
                  FileFailure* failure) {
    if (failure != nullptr) {
        *failure = {path, std::move(reason)};
    }
    return result;
}

}  // namespace

const ModelInfo* ProgramFileModel(std::span<const uint8_t> start, std::uintmax_t size) {
    if (LaidOutAsTestTowerFile(start, size)) {
        return &ModelOfVariant(1);
    }
    if (start.size() < FileHeaderMagicSize) {
        return nullptr;
    }
    const auto magic = start.first(FileHeaderMagicSize);
    const auto end = std::find(magic.begin(), magic.end(), uint8_t{0});
    return ModelOfMagic(std::string(magic.begin(), end));
}

LoadResult LoadProgramBytes(std::span<const uint8_t> bytes, std::string* reason,
                            std::string* note) {
    return LoadProgram(bytes, bytes.size(), reason, note);
}

LoadResult LoadProgramFile(const std::string& path, FileFailure* failure, std::string* note) {
    // Nothing beyond the largest layout is ever looked at.
    Bytes bytes;
    std::uintmax_t size = 0;
    if (const int error = ReadRegularFile(path, LargestFileSize, bytes, &size); error != 0) {
        return Refuse(LoadResult::NotLoaded, path, ReadFailureReason(error), failure);
    }
    std::string reason;
    const LoadResult result = LoadProgram(bytes, size, &reason, note);
    return result == LoadResult::Loaded ? result : Refuse(result, path, reason, failure);
}

std::vector<uint8_t> ProgramFileBytes(std::string* reason) {
    // The resampling walks the table by PositionCount; outside its range it has no meaning.
    if constexpr (IsTestTower) {
        if (std::string refusal = PositionCountRefusal(Program.PositionCount); !refusal.empty()) {
            if (reason != nullptr) {
                *reason = std::move(refusal);
            }
            return {};
        }
    }
    if constexpr (!IsTestTower) {
        SetFileHeaderMagicAndVersion(FileHeader);
    }
    FileHeader[FileHeaderModifiedOffset] = ModifiedFlag;
    return IsTestTower ? EncodeTestTowerFile() : EncodeWholeRecordFile();
}

SaveResult SaveProgramFile(const std::string& path, FileFailure* failure) {
    std::string reason;
    const Bytes bytes = ProgramFileBytes(&reason);
    if (bytes.empty()) {
        if (failure != nullptr) {
            *failure = {path, reason};
        }
        return SaveResult::NotCreated;
    }
    return SaveFileAtomically(path, bytes, failure) ? SaveResult::Saved : SaveResult::NotCreated;
}
