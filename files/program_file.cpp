#include "files/program_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "model/program.h"
#include "model/variant.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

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

uint16_t Get16(const Bytes& in, std::size_t offset) {
    return static_cast<uint16_t>(in[offset] | (in[offset + 1] << 8));
}

bool PositionCountInRange(uint16_t positionCount) {
    return positionCount >= 1 && positionCount <= MaxPositions;
}

bool RecordWithinLimits(const ProgramRecord& record) {
    return PositionCountInRange(record.PositionCount) && record.TrackCount >= 1 &&
           record.TrackCount <= MaxTracks && record.GridSize != 0;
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

void DecodeHeadAndViewRange(const Bytes& in, LoadedProgram& loaded) {
    std::copy_n(in.begin(), FileHeaderSize, loaded.header.begin());
    loaded.viewRange.first = Get16(in, ViewRangeOffset);
    loaded.viewRange.count = Get16(in, ViewRangeOffset + 2);
}

LoadResult DecodeWholeRecordFile(const Bytes& in, LoadedProgram& loaded) {
    if (in.size() < FileHeaderSize) {
        return LoadResult::NotLoaded;
    }
    std::copy_n(in.begin(), FileHeaderSize, loaded.header.begin());
    if (!MagicAccepted(loaded.header)) {
        return LoadResult::WrongVersion;
    }
    if (in.size() < WholeRecordFileSize) {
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
std::size_t DecodeResampledTable(const Bytes& in, ProgramRecord& record) {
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

LoadResult DecodeTestTowerFile(const Bytes& in, LoadedProgram& loaded) {
    if (in.size() < ResampledTableOffset) {
        return LoadResult::NotLoaded;
    }
    DecodeHeadAndViewRange(in, loaded);
    DeserialiseRecordHead(
        std::span<const uint8_t, RecordHeadSize>(in.data() + RecordOffsetInFile, RecordHeadSize),
        loaded.record);
    if (!PositionCountInRange(loaded.record.PositionCount)) {
        return LoadResult::NotLoaded;
    }
    const std::size_t gridFields = DecodeResampledTable(in, loaded.record);
    if (gridFields == 0 || gridFields + GridFieldsSize > in.size()) {
        return LoadResult::NotLoaded;
    }
    loaded.record.ShowGrid = in[gridFields];
    loaded.record.GridChoice = Get16(in, gridFields + 1);
    loaded.record.GridSize = Get16(in, gridFields + 3);
    return LoadResult::Loaded;
}

// Reads at most limit bytes: nothing beyond the largest layout is ever looked at.
bool ReadFilePrefix(const std::string& path, std::size_t limit, Bytes& out) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    out.resize(limit);
    const std::size_t got = std::fread(out.data(), 1, limit, file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    out.resize(got);
    return !failed;
}

bool SyncToDisk(std::FILE* file) {
    if (std::fflush(file) != 0) {
        return false;
    }
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

// A file beside the target that nobody else holds, created exclusively.
std::FILE* CreateTemporaryBeside(const std::string& path, std::string& temporaryPath) {
    constexpr int attempts = 100;
    for (int n = 0; n < attempts; ++n) {
        temporaryPath = path + ".~" + std::to_string(n) + ".tmp";
        std::FILE* file = std::fopen(temporaryPath.c_str(), "wbx");
        if (file != nullptr) {
            return file;
        }
        std::error_code error;
        if (!std::filesystem::exists(temporaryPath, error)) {
            return nullptr;  // not a name clash: the directory cannot take the file
        }
    }
    return nullptr;
}

bool WriteAndClose(std::FILE* file, const Bytes& bytes) {
    const bool written =
        std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && SyncToDisk(file);
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool ReplaceTarget(const std::string& temporaryPath, const std::string& path) {
    std::error_code error;
    std::filesystem::rename(temporaryPath, path, error);
    return !error;
}

}  // namespace

LoadResult LoadProgramFile(const std::string& path) {
    Bytes bytes;
    if (!ReadFilePrefix(path, LargestFileSize, bytes)) {
        return LoadResult::NotLoaded;
    }
    // The test-tower layout leaves the spare bytes and the table beyond PositionCount as they are.
    LoadedProgram loaded{FileHeader, ViewRange, Program};
    const LoadResult result =
        IsTestTower ? DecodeTestTowerFile(bytes, loaded) : DecodeWholeRecordFile(bytes, loaded);
    if (result != LoadResult::Loaded) {
        return result;
    }
    if (!RecordWithinLimits(loaded.record)) {
        return LoadResult::NotLoaded;
    }
    FileHeader = loaded.header;
    ViewRange = loaded.viewRange;
    Program = loaded.record;
    RestrictToEightTracks();
    return LoadResult::Loaded;
}

SaveResult SaveProgramFile(const std::string& path) {
    // The resampling walks the table by PositionCount; outside its range it has no meaning.
    if (IsTestTower && !PositionCountInRange(Program.PositionCount)) {
        return SaveResult::NotCreated;
    }
    std::string temporaryPath;
    std::FILE* file = CreateTemporaryBeside(path, temporaryPath);
    if (file == nullptr) {
        return SaveResult::NotCreated;
    }
    if constexpr (!IsTestTower) {
        SetFileHeaderMagicAndVersion(FileHeader);
    }
    FileHeader[FileHeaderModifiedOffset] = ModifiedFlag;
    const Bytes bytes = IsTestTower ? EncodeTestTowerFile() : EncodeWholeRecordFile();
    if (!WriteAndClose(file, bytes) || !ReplaceTarget(temporaryPath, path)) {
        std::error_code error;
        std::filesystem::remove(temporaryPath, error);
        return SaveResult::NotCreated;
    }
    return SaveResult::Saved;
}
