#include "model/track_ops.h"

#include <algorithm>

#include "model/grid.h"

namespace {

void PutTrackBit(TrackWords& table, std::size_t i, unsigned track, bool on) {
    if (on) {
        SetTrackBit(table, i, track);
    } else {
        ClearTrackBit(table, i, track);
    }
}

void CopyBit(const TrackWords& from, std::size_t fromIndex, TrackWords& to, std::size_t toIndex,
             unsigned track) {
    PutTrackBit(to, toIndex, track, TrackIsOn(from, fromIndex, track));
}

void CopyProgramWords(const TrackWords& from, TrackWords& to, uint16_t positions) {
    std::copy_n(from.begin(), positions, to.begin());
}

// The scratch result replaces the table, after the table as it was went into the undo copy.
void CommitScratchTable(uint16_t positions, Units entry) {
    TakeUndoSnapshot();
    CopyProgramWords(ScratchTable, Program.TrackTable, positions);
    GridInput = entry == Units::GridSteps;
}

// A shift of k grid steps in positions: k x GridRatio as a 32-bit float, rounded in 32 bits,
// since a coarse grid can carry an accepted shift past 16 bits, where the remainder modulo the
// position count would go wrong.
int32_t GridStepsToPositions(int16_t steps) {
    return RoundToIndex(static_cast<float>(steps) * GridRatio);
}

std::size_t Wrap(int32_t index, uint16_t positions) {
    const int32_t remainder = index % positions;
    return static_cast<std::size_t>(remainder < 0 ? remainder + positions : remainder);
}

RepeatAreaResult CheckRepeatEntries(const RepeatAreaEntries& entries, uint16_t positions) {
    // A damaged TrackCount above 16 still leaves only the 16 bits of a word.
    if (entries.track > Program.TrackCount || !IsTrackNumber(entries.track)) {
        return RepeatAreaResult::InvalidTrack;
    }
    if (entries.first < 1 || entries.first > positions) {
        return RepeatAreaResult::InvalidFirst;
    }
    if (entries.last < 1 || entries.last > positions || entries.last < entries.first) {
        return RepeatAreaResult::InvalidLast;
    }
    if (entries.at < 1 || entries.at > positions) {
        return RepeatAreaResult::InvalidAt;
    }
    if (entries.count < 1 || entries.count > positions) {
        return RepeatAreaResult::InvalidCount;
    }
    return RepeatAreaResult::Repeated;
}

// The range's last position is the index just after its last grid step, with no special case
// for the last step of the revolution.
RepeatAreaEntries GridStepsAsPositions(RepeatAreaEntries entries) {
    entries.first = FirstPositionOfStep(entries.first);
    entries.last = LastPositionOfStep(entries.last);
    entries.at = FirstPositionOfStep(entries.at);
    return entries;
}

// The copies follow one another without gaps, wrapping past the last position. Reaching the
// range's first position ends the copying: the destination stops there, so every further copy
// would stop at once too.
void RepeatIntoScratchTable(const RepeatAreaEntries& range, uint16_t positions) {
    const std::size_t rangeStart = range.first - 1u;
    // A converted range can come out empty (a grid step that no position carries).
    const int32_t length = int32_t{range.last} - int32_t{range.first} + 1;
    // A start converted from grid steps can be the first index of the second revolution, just
    // past the program's words (and, with 4096 positions, past the table): that one word is not
    // written, and the copy goes on at index 1 as the arithmetic has it.
    std::size_t destination = range.at - 1u;
    for (uint16_t copy = 0; copy < range.count; ++copy) {
        for (int32_t offset = 0; offset < length; ++offset) {
            if (destination == rangeStart) {
                return;
            }
            // An end converted from grid steps can lie past the table too; there is no bit.
            const std::size_t source = rangeStart + static_cast<std::size_t>(offset);
            if (destination < positions && source < Program.TrackTable.size()) {
                CopyBit(Program.TrackTable, source, ScratchTable, destination, range.track);
            }
            destination = (destination + 1) % positions;
        }
    }
}

}  // namespace

CopyTrackResult CopyTrack(uint8_t source, uint8_t target) {
    if (!IsTrackNumber(source)) {
        return CopyTrackResult::InvalidSource;
    }
    if (!IsTrackNumber(target)) {
        return CopyTrackResult::InvalidTarget;
    }
    if (source == target) {
        return CopyTrackResult::SameTrack;
    }
    TakeUndoSnapshot();
    const uint16_t positions = ProgramPositions();
    for (std::size_t i = 0; i < positions; ++i) {
        PutTrackBit(Program.TrackTable, i, target, TrackIsOn(Program.TrackTable, i, source));
    }
    return CopyTrackResult::Copied;
}

uint8_t CorrectSelectedTrack() {
    if (Program.SelectedTrack == 0) {
        Program.SelectedTrack = 1;
    } else if (Program.SelectedTrack > MaxTracks) {
        Program.SelectedTrack = MaxTracks;
    }
    return Program.SelectedTrack;
}

InvertTrackResult InvertTrack(uint8_t track) {
    if (!IsTrackNumber(track)) {
        return InvertTrackResult::InvalidTrack;
    }
    Program.SelectedTrack = track;
    TakeUndoSnapshot();
    const auto mask = static_cast<PositionWord>(1u << (track - 1));
    const uint16_t positions = ProgramPositions();
    for (std::size_t i = 0; i < positions; ++i) {
        Program.TrackTable[i] ^= mask;
    }
    return InvertTrackResult::Inverted;
}

MoveTrackResult MoveTrack(uint8_t track, int16_t shift, Units entry) {
    const uint16_t positions = ProgramPositions();
    if (!IsTrackNumber(track)) {
        return MoveTrackResult::InvalidTrack;
    }
    // The bound is in positions also when the shift is in grid steps.
    if (shift <= -positions || shift >= positions) {
        return MoveTrackResult::InvalidShift;
    }
    CopyProgramWords(Program.TrackTable, ScratchTable, positions);
    const int32_t offset = entry == Units::GridSteps ? GridStepsToPositions(shift) : shift;
    for (std::size_t i = 0; i < positions; ++i) {
        const std::size_t to = Wrap(static_cast<int32_t>(i) + offset, positions);
        CopyBit(Program.TrackTable, i, ScratchTable, to, track);
    }
    CommitScratchTable(positions, entry);
    return MoveTrackResult::Moved;
}

RepeatAreaResult RepeatArea(const RepeatAreaEntries& entries, Units entry) {
    const uint16_t positions = ProgramPositions();
    CopyProgramWords(Program.TrackTable, ScratchTable, positions);
    const RepeatAreaResult check = CheckRepeatEntries(entries, positions);
    if (check != RepeatAreaResult::Repeated) {
        return check;
    }
    RepeatIntoScratchTable(entry == Units::GridSteps ? GridStepsAsPositions(entries) : entries,
                           positions);
    CommitScratchTable(positions, entry);
    return RepeatAreaResult::Repeated;
}
