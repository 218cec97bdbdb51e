// Any bytes as a program image read from a controller, in both layouts, by the read-back (into
// the program) and by the monitor (into the device image). A refused image changes nothing in
// memory and the refusal names the field; an accepted one changes only what the image carries,
// and builds again into the bytes it came from, but for the bytes no program holds.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "check.h"
#include "device/transfer_image.h"
#include "model/gray.h"
#include "model/program.h"
#include "tests/files/known_memory.h"

namespace {

constexpr std::size_t HeadSize = 32;
constexpr std::size_t ZeroPointOffset = 14;

uint16_t HighFirst(const TransferImageBytes& image, std::size_t offset) {
    return static_cast<uint16_t>(image[offset] * 256 + image[offset + 1]);
}

// Of the device positions that fall onto one program position, the decoder keeps the table
// cell of the highest Gray code; the image built from the program repeats that cell for all of
// them.
std::array<uint16_t, MaxPositions> KeptGrayCodes(const ProgramRecord& record) {
    std::array<uint16_t, MaxPositions> keptFor{};
    for (uint16_t g = 0; g < MaxPositions; ++g) {
        keptFor[DeviceIndex(GrayDecode(g), record)] = g;
    }
    std::array<uint16_t, MaxPositions> kept{};
    for (uint16_t g = 0; g < MaxPositions; ++g) {
        kept[g] = keptFor[DeviceIndex(GrayDecode(g), record)];
    }
    return kept;
}

// The image built from what was decoded holds the received bytes: the head fields (a zero
// point the decoder reduced modulo the position count comes back reduced), the descriptions and
// each table cell the program kept. Bytes 0, 1 and 16 to 31 carry nothing a program holds.
void CheckRebuiltImage(const TransferImageBytes& received, const ImageLayout& layout,
                       const ProgramRecord& decoded) {
    TransferImageBytes rebuilt{};
    BuildTransferImage(decoded, layout, rebuilt);
    FUZZ_CHECK(
        std::equal(rebuilt.begin() + 2, rebuilt.begin() + ZeroPointOffset, received.begin() + 2));
    const uint16_t positions = HighFirst(received, 10);
    FUZZ_CHECK(HighFirst(rebuilt, ZeroPointOffset) ==
               HighFirst(received, ZeroPointOffset) % positions);
    FUZZ_CHECK(std::equal(rebuilt.begin() + HeadSize, rebuilt.begin() + layout.tableOffset,
                          received.begin() + HeadSize));
    const std::array<uint16_t, MaxPositions> kept = KeptGrayCodes(decoded);
    const std::size_t tables = layout.tracks / 8;
    for (std::size_t t = 0; t < tables; ++t) {
        const std::size_t table = layout.tableOffset + t * MaxPositions;
        for (uint16_t g = 0; g < MaxPositions; ++g) {
            FUZZ_CHECK(rebuilt[table + g] == received[table + kept[g]]);
        }
    }

    // And what the rebuilt image decodes to is the program it was built from.
    ProgramRecord again = decoded;
    FUZZ_CHECK(DecodeImageIntoRecord(rebuilt, layout, again) == 1);
    FUZZ_CHECK(again == decoded);
}

// base with the fields an image carries taken from decoded: the device tag, the head numbers,
// the first 8 bytes of the layout's descriptions and the table.
ProgramRecord WithCarriedFields(ProgramRecord base, const ProgramRecord& decoded,
                                const ImageLayout& layout) {
    std::copy_n(decoded.DeviceTag.begin(), 8, base.DeviceTag.begin());
    base.PositionCount = decoded.PositionCount;
    base.TrackCount = decoded.TrackCount;
    base.CodeRise = decoded.CodeRise;
    base.ZeroPoint = decoded.ZeroPoint;
    base.TrackTable = decoded.TrackTable;
    for (std::size_t t = 0; t < layout.tracks; ++t) {
        std::copy_n(decoded.TrackDescription[t].begin(), 8, base.TrackDescription[t].begin());
    }
    return base;
}

// A refusal names the field of the image that is out of range and its value; a zero point at or
// beyond the position count is reduced, and said so.
void CheckLimits(const TransferImageBytes& image, int result, const ProgramLimits& limits) {
    FUZZ_CHECK((result == 1) == limits.ok());
    const uint16_t positions = HighFirst(image, 10);
    const uint8_t tracks = image[12];
    if (result == 0) {
        const std::string field = positions < 1 || positions > MaxPositions
                                      ? "position count " + std::to_string(positions)
                                      : "track count " + std::to_string(tracks);
        FUZZ_CHECK(limits.refusal.find(field) != std::string::npos);
        return;
    }
    FUZZ_CHECK(limits.note.empty() == (HighFirst(image, ZeroPointOffset) < positions));
}

void SetKnownMemory() {
    InitialiseProgram();
    FillMemoryWithOtherValues();
}

// The read-back: on success the program is reset and then filled from the image, and nothing
// else in memory changes.
void CheckReadBack(const TransferImageBytes& image, const ImageLayout& layout) {
    SetKnownMemory();
    const Memory before = CurrentMemory();
    ProgramLimits limits;
    const int result = DecodeImageIntoProgram(image, layout, &limits);
    CheckLimits(image, result, limits);
    if (result == 0) {
        FUZZ_CHECK(CurrentMemory() == before);
        return;
    }
    const ProgramRecord decoded = Program;
    Program = before.record;
    ResetProgram();
    Memory expected = before;
    expected.record = WithCarriedFields(Program, decoded, layout);
    Program = decoded;
    FUZZ_CHECK(CurrentMemory() == expected);
    CheckRebuiltImage(image, layout, decoded);
}

// The monitor's read: only the fields of the image change in the record.
void CheckMonitorRead(const TransferImageBytes& image, const ImageLayout& layout) {
    SetKnownMemory();
    const Memory before = CurrentMemory();
    ProgramRecord record = DeviceImage;
    ProgramLimits limits;
    const int result = DecodeImageIntoRecord(image, layout, record, &limits);
    CheckLimits(image, result, limits);
    if (result == 0) {
        FUZZ_CHECK(record == DeviceImage);
        FUZZ_CHECK(CurrentMemory() == before);
        return;
    }
    FUZZ_CHECK(CurrentMemory() == before);
    FUZZ_CHECK(record == WithCarriedFields(DeviceImage, record, layout));
    CheckRebuiltImage(image, layout, record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The bytes that did not come stay zero, as in a buffer that a short read left.
    TransferImageBytes image{};
    std::memcpy(image.data(), data, std::min(size, image.size()));
    for (const ImageLayout& layout : {EightTrackLayout, SixteenTrackLayout}) {
        CheckReadBack(image, layout);
        CheckMonitorRead(image, layout);
    }
    return 0;
}
