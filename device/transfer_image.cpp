#include "device/transfer_image.h"

#include <algorithm>

#include "model/gray.h"

TransferImageBytes TransferImage{};

namespace {

constexpr std::size_t TagOffset = 2;
constexpr std::size_t TagBytes = 8;
constexpr std::size_t PositionCountOffset = 10;
constexpr std::size_t TrackCountOffset = 12;
constexpr std::size_t CodeRiseOffset = 13;
constexpr std::size_t ZeroPointOffset = 14;
constexpr std::size_t HeadSize = 32;

uint16_t HighFirst(std::span<const uint8_t> image, std::size_t offset) {
    return static_cast<uint16_t>(image[offset] * 256 + image[offset + 1]);
}

void PutHighFirst(std::span<uint8_t> image, std::size_t offset, uint16_t value) {
    image[offset] = static_cast<uint8_t>(value >> 8);
    image[offset + 1] = static_cast<uint8_t>(value & 0xFF);
}

void ApplyHead(std::span<const uint8_t, MaxTransferImageSize> image, ProgramRecord& record) {
    for (std::size_t i = 0; i < TagBytes; ++i) {
        record.DeviceTag[i] = static_cast<char>(image[TagOffset + i]);
    }
    record.PositionCount = HighFirst(image, PositionCountOffset);
    record.TrackCount = image[TrackCountOffset];
    record.CodeRise = static_cast<char>(image[CodeRiseOffset]);
    record.ZeroPoint = HighFirst(image, ZeroPointOffset);
}

void ApplyDescriptionsAndTable(std::span<const uint8_t, MaxTransferImageSize> image,
                               const ImageLayout& layout, ProgramRecord& record) {
    for (std::size_t t = 0; t < layout.tracks; ++t) {
        for (std::size_t i = 0; i < ImageDescriptionBytes; ++i) {
            record.TrackDescription[t][i] =
                static_cast<char>(image[HeadSize + ImageDescriptionBytes * t + i]);
        }
    }
    const std::size_t b = layout.tableOffset;
    // Positions beyond PositionCount fall onto the program again; the highest Gray code stays.
    for (uint16_t g = 0; g < MaxPositions; ++g) {
        const uint16_t k = GrayDecode(g);
        PositionWord w = image[b + g];
        if (layout.tracks == 16) {
            w = static_cast<PositionWord>(w + 256 * image[b + MaxPositions + g]);
        }
        record.TrackTable[DeviceIndex(k, record)] = w;
    }
}

// The head goes through the limits of a loaded file before the table is placed by it; record
// changes only when they hold.
int DecodeImage(std::span<const uint8_t, MaxTransferImageSize> image, const ImageLayout& layout,
                ProgramRecord& record, ProgramLimits* limits) {
    ProgramRecord decoded = record;
    ApplyHead(image, decoded);
    const ProgramLimits checked = ApplyProgramLimits(decoded);
    if (limits != nullptr) {
        *limits = checked;
    }
    if (!checked.ok()) {
        return 0;
    }
    ApplyDescriptionsAndTable(image, layout, decoded);
    record = decoded;
    return 1;
}

}  // namespace

void BuildTransferImage(const ProgramRecord& record, const ImageLayout& layout,
                        std::span<uint8_t, MaxTransferImageSize> image) {
    std::fill(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(layout.size), 0);
    image[0] = 0x00;
    image[1] = 0x09;
    for (std::size_t i = 0; i < TagBytes; ++i) {
        image[TagOffset + i] = static_cast<uint8_t>(record.DeviceTag[i]);
    }
    PutHighFirst(image, PositionCountOffset, record.PositionCount);
    image[TrackCountOffset] = static_cast<uint8_t>(record.TrackCount & 0xFF);
    image[CodeRiseOffset] = static_cast<uint8_t>(record.CodeRise);
    PutHighFirst(image, ZeroPointOffset, record.ZeroPoint);
    for (std::size_t t = 0; t < layout.tracks; ++t) {
        for (std::size_t i = 0; i < ImageDescriptionBytes; ++i) {
            image[HeadSize + ImageDescriptionBytes * t + i] =
                static_cast<uint8_t>(record.TrackDescription[t][i]);
        }
    }
    const std::size_t b = layout.tableOffset;
    for (uint16_t k = 0; k < MaxPositions; ++k) {
        const PositionWord w = record.TrackTable[DeviceIndex(k, record)];
        const uint16_t g = GrayEncode(k);
        image[b + g] = static_cast<uint8_t>(w & 0xFF);
        if (layout.tracks == 16) {
            image[b + MaxPositions + g] = static_cast<uint8_t>(w >> 8);
        }
    }
}

int DecodeImageIntoProgram(std::span<const uint8_t, MaxTransferImageSize> image,
                           const ImageLayout& layout, ProgramLimits* limits) {
    const ProgramRecord before = Program;
    ResetProgram();
    if (DecodeImage(image, layout, Program, limits) == 0) {
        Program = before;
        return 0;
    }
    return 1;
}

int DecodeImageIntoRecord(std::span<const uint8_t, MaxTransferImageSize> image,
                          const ImageLayout& layout, ProgramRecord& record, ProgramLimits* limits) {
    return DecodeImage(image, layout, record, limits);
}

int16_t TransferPercentOf(int done, int total) {
    if (total <= 0) {
        return 0;
    }
    return static_cast<int16_t>(static_cast<double>(done) * 100.0 / total);
}
