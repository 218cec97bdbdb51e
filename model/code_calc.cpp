#include "model/code_calc.h"

#include <cstddef>

#include "model/gray.h"
#include "model/grid.h"
#include "model/number_text.h"
#include "model/program.h"

CodeSettings CodeCalculationSettings;

namespace {

// The smallest power of two from 2 to 4096 that is not below R.
uint16_t GrayCycleLength(uint16_t resolution) {
    uint16_t cycle = 4096;
    for (uint16_t p = 4096; p >= 2; p /= 2) {
        if (p >= resolution) {
            cycle = p;
        }
    }
    return cycle;
}

// The R words are the middle of the Gray cycle, so that the last and the first differ in one
// bit too. The offset wraps at 16 bits on purpose: with R a power of two step 1 gets Gray(0).
uint16_t GrayWord(uint16_t step, uint16_t resolution) {
    const auto offset = static_cast<uint16_t>((GrayCycleLength(resolution) - resolution) / 2 - 1);
    return GrayEncode(static_cast<uint16_t>(step + offset));
}

uint16_t BcdWord(uint16_t value) {
    uint16_t word = 0;
    for (unsigned digit = 0; digit < 4; ++digit) {
        word = static_cast<uint16_t>(word | ((value % 10u) << (4 * digit)));
        value = static_cast<uint16_t>(value / 10u);
    }
    return word;
}

// Bits shifted beyond track 16 are lost.
uint16_t ShiftOntoTracks(uint16_t word, uint16_t startTrackIndex) {
    if (startTrackIndex >= 16) {
        return 0;
    }
    return static_cast<uint16_t>((static_cast<uint32_t>(word) << startTrackIndex) & 0xFFFFu);
}

CodeCheck CheckSettings(const CodeSettings& settings, CodeType type) {
    if (settings.resolution > Program.PositionCount) {
        return CodeCheck::ResolutionAbovePositions;
    }
    if (settings.startTrackIndex >= Program.TrackCount) {
        return CodeCheck::StartTrackOutOfRange;
    }
    if (settings.resolution == 0) {
        return CodeCheck::ResolutionZero;
    }
    if (settings.positionWidth > Program.PositionCount / settings.resolution) {
        return CodeCheck::WidthAboveStep;
    }
    if (type == CodeType::Gray && settings.resolution % 2 != 0) {
        return CodeCheck::OddGrayResolution;
    }
    return CodeCheck::Ok;
}

// The index that receives the code for position i of a step starting at s, or -1 for none.
long TargetIndex(std::size_t i, std::size_t s, uint16_t width, PulsePlacement placement) {
    if (width == 0) {
        return static_cast<long>(i);
    }
    if (i >= s + width) {
        return -1;
    }
    if (placement == PulsePlacement::Left) {
        return static_cast<long>(i);
    }
    // The centred band may wrap from the first position to the end of the revolution.
    const long b = static_cast<long>(i) - width / 2;
    return b < 0 ? b + Program.PositionCount : b;
}

// The code steps are the runs of equal GridStartTable entries, in ascending order.
void WriteCode(const CodeSettings& settings, CodeType type, PulsePlacement placement) {
    const std::size_t count = ProgramPositions();
    uint16_t step = 0;
    std::size_t stepStart = 0;
    uint16_t code = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i == 0 || GridStartTable[i] != GridStartTable[i - 1]) {
            ++step;
            stepStart = i;
            code = ShiftOntoTracks(CodeWord(type, step, settings.resolution),
                                   settings.startTrackIndex);
        }
        const long target = TargetIndex(i, stepStart, settings.positionWidth, placement);
        if (target >= 0 && static_cast<std::size_t>(target) < MaxPositions) {
            Program.TrackTable[static_cast<std::size_t>(target)] |= code;
        }
    }
}

}  // namespace

CodeSettings CodeFieldsAtOpening(const CodeSettings& kept) {
    CodeSettings fields;
    fields.startTrackIndex = static_cast<uint16_t>(kept.startTrackIndex + 1);
    fields.resolution = kept.resolution != 0 && kept.resolution <= Program.PositionCount
                            ? kept.resolution
                            : Program.GridSize;
    fields.positionWidth = kept.positionWidth;
    return fields;
}

CodeSettings ReadCodeFields(std::string_view startTrackText, std::string_view resolutionText,
                            std::string_view positionWidthText) {
    CodeSettings settings;
    settings.startTrackIndex = static_cast<uint16_t>(WholeFieldValue(startTrackText) - 1);
    settings.resolution = WholeFieldValue(resolutionText);
    settings.positionWidth = WholeFieldValue(positionWidthText);
    return settings;
}

uint16_t CodeWord(CodeType type, uint16_t step, uint16_t resolution) {
    switch (type) {
        case CodeType::Gray:
            return GrayWord(step, resolution);
        case CodeType::Binary:
            return step;
        case CodeType::Bcd:
            return BcdWord(step);
        case CodeType::Strobe:
            return 1;
    }
    return 0;
}

CodeCheck CalculateCode(const CodeSettings& settings, CodeType type, PulsePlacement placement) {
    const CodeCheck check = CheckSettings(settings, type);
    if (check != CodeCheck::Ok) {
        return check;
    }
    TakeUndoSnapshot();
    const uint16_t gridSize = Program.GridSize;
    const bool regrid = settings.resolution != gridSize;
    if (regrid) {
        Program.GridSize = settings.resolution;
        RebuildGridMap();
    }
    WriteCode(settings, type, placement);
    if (regrid) {
        Program.GridSize = gridSize;
        RebuildGridMap();
    }
    return CodeCheck::Ok;
}
