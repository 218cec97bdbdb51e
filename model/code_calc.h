#pragma once

#include <cstdint>
#include <string_view>

// Writes a position code onto adjacent tracks, so that the controller's outputs reproduce an
// absolute encoder: one code word per code step of the revolution.

enum class CodeType : uint8_t { Gray, Binary, Bcd, Strobe };

// Where the band of a nonzero position width lies: at the start of each step, or centred on
// the step's first position.
enum class PulsePlacement : uint8_t { Left, Centered };

struct CodeSettings {
    uint16_t startTrackIndex = 0;  // track of the least significant bit, from 0
    uint16_t resolution = 0;       // code steps per revolution
    uint16_t positionWidth = 0;    // positions of a step that carry the code; 0: the whole step

    friend bool operator==(const CodeSettings&, const CodeSettings&) = default;
};

// The settings of the last OK, kept for the whole run (never saved).
extern CodeSettings CodeCalculationSettings;

// The numbers the dialog shows when it opens: start track counted from 1 (16-bit, so a stored
// index of 65535 shows 0), the resolution (GridSize unless the kept one is usable) and the width.
CodeSettings CodeFieldsAtOpening(const CodeSettings& kept);

// The three fields as typed, each read as a whole signed integer (anything else gives 0) and
// taken as unsigned 16-bit; the start track becomes an index from 0, so 0 gives 65535.
CodeSettings ReadCodeFields(std::string_view startTrackText, std::string_view resolutionText,
                            std::string_view positionWidthText);

// The first test that the settings fail, in the order the dialog checks them.
enum class CodeCheck : uint8_t {
    Ok,
    ResolutionAbovePositions,
    StartTrackOutOfRange,
    ResolutionZero,
    WidthAboveStep,
    OddGrayResolution,  // the only one the user is told about
};

// The code word of step k (from 1) for R steps, before it is shifted onto the start track.
uint16_t CodeWord(CodeType type, uint16_t step, uint16_t resolution);

// Checks the settings and, when they pass, ORs the code into the TrackTable. The code steps
// are the grid steps for the resolution; GridSize and the grid map are the same afterwards.
// A calculation takes the undo snapshot before it writes, so that it can be undone and is not
// lost without the question to save.
CodeCheck CalculateCode(const CodeSettings& settings, CodeType type, PulsePlacement placement);
