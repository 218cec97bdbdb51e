#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "device/comm.h"
#include "model/program.h"
#include "model/program_limits.h"
#include "model/variant.h"

// The program image the controller holds: a 32-byte head, the 8-byte track descriptions, and
// one table of position words per 8 tracks, each indexed by the Gray code of the device
// position. The S variant sends 8 tracks, every other variant 16.

struct ImageLayout {
    std::size_t tracks;       // 8 or 16
    std::size_t tableOffset;  // 32 + 8 × tracks
    std::size_t size;         // 4192 or 8352
    std::size_t blocks() const { return size / BlockSize; }
};
inline constexpr ImageLayout EightTrackLayout{8, 96, 4192};
inline constexpr ImageLayout SixteenTrackLayout{16, 160, 8352};
inline constexpr ImageLayout VariantImageLayout =
    IsSVariant ? EightTrackLayout : SixteenTrackLayout;

// The image carries the first 8 bytes of each track's description slot.
inline constexpr std::size_t ImageDescriptionBytes = 8;
inline constexpr std::size_t MaxTransferImageSize = 8352;
using TransferImageBytes = std::array<uint8_t, MaxTransferImageSize>;
// The buffer the send fills and the reads collect into.
extern TransferImageBytes TransferImage;

// Fills the first layout.size bytes of image from the record.
void BuildTransferImage(const ProgramRecord& record, const ImageLayout& layout,
                        std::span<uint8_t, MaxTransferImageSize> image);

// The read-back: ResetProgram, then the head, the descriptions of the layout's tracks and the
// table into Program, when the head keeps the limits of ApplyProgramLimits (a zero point at or
// beyond the position count is reduced); 0 and Program untouched otherwise. limits (when given)
// receives the refusal or the note.
int DecodeImageIntoProgram(std::span<const uint8_t, MaxTransferImageSize> image,
                           const ImageLayout& layout, ProgramLimits* limits = nullptr);
// The monitor's read: the same fields straight into record, without a reset.
int DecodeImageIntoRecord(std::span<const uint8_t, MaxTransferImageSize> image,
                          const ImageLayout& layout, ProgramRecord& record,
                          ProgramLimits* limits = nullptr);

// Percent of a transfer after done of total bytes, in floating point, truncated.
int16_t TransferPercentOf(int done, int total);
