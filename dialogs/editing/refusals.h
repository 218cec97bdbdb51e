#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/window.h"

// A refused entry is told beside its field, also where no beep is heard: a tip with the values
// that the field takes, as the checks and the other fields stand at that moment. Whether the
// dialog beeps and where the focus goes stay each dialog's own.

// A run of accepted values, both ends included; empty when lowest is above highest.
struct ValueRun {
    int lowest;
    int highest;
};

// "1...4096", or "1...96, 106...4096" for several runs; a run of one value is that value, empty
// runs are left out, and "none" when no run is left.
std::string AcceptedText(std::initializer_list<ValueRun> runs);

// The tip at the field of the dialog: the rule the entry broke, then the values it allows
// ("a view holds at least 10 positions: 1...4087"), so that the numbers explain themselves.
std::string RuleText(std::string_view rule, std::string_view accepted);
void TellRefusal(Window* dialog, int field, std::string_view rule, std::string_view accepted);
void TellRefusal(Window* dialog, int field, std::string_view rule,
                 std::initializer_list<ValueRun> runs);

// A track field that takes 1 to 16, whatever TrackCount is.
void TellRefusedTrack(Window* dialog, int field);

// Start and End of the area dialogs as typed, once the range was refused: a Start that is no
// position is told at Start, else End is told the positions from Start on.
void TellRefusedRange(Window* dialog, int startField, int endField, std::string_view startText,
                      std::string_view endText);
