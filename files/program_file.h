#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "files/atomic_save.h"
#include "model/models.h"

// Program files in the layout of the product variant. Errors are values; the shell shows the
// message that belongs to each.

enum class LoadResult {
    Loaded,
    NotLoaded,     // cannot be opened, too short, or holds values out of range (message 807)
    WrongVersion,  // the header's magic is not the variant's (message 886)
};
// A refused file of another model has that model's OtherModelFileText as its reason.

enum class SaveResult {
    Saved,
    NotCreated,  // the file could not be written completely (message 806)
};

// Reads path into FileHeader, ViewRange and Program, then RestrictToEightTracks. On any failure
// nothing in memory changes, and failure (when given) names the file and the reason. The undo
// copy, the device image and the file name are untouched. The record must keep the limits of
// ApplyProgramLimits; note (when given) says what the load changed to keep them, or is empty.
LoadResult LoadProgramFile(const std::string& path, FileFailure* failure = nullptr,
                           std::string* note = nullptr);

// Writes FileHeader, ViewRange and Program to path with SaveFileAtomically (links followed,
// permission bits kept, a write-protected file refused). The standard and S variants first put
// their magic and the version text into FileHeader; byte 35 of FileHeader takes ModifiedFlag. The
// test tower cannot resample a PositionCount outside 1 to 4096 and does not save one.
SaveResult SaveProgramFile(const std::string& path, FileFailure* failure = nullptr);

// The two halves without the file: loading from the bytes a file holds (reason, when given, says
// why a refused load was refused), and the bytes a save writes, after the same changes to
// FileHeader (empty, with the reason, when the program cannot be saved).
LoadResult LoadProgramBytes(std::span<const uint8_t> bytes, std::string* reason = nullptr,
                            std::string* note = nullptr);
std::vector<uint8_t> ProgramFileBytes(std::string* reason = nullptr);

// The model whose program file this is, from the first bytes of the file (at least its header
// and the record's head, where the file has them) and its whole size: a file as long as the
// test-tower layout makes it for its position count is a test tower's, any other file is the
// model's whose magic its header carries. nullptr when neither tells.
const ModelInfo* ProgramFileModel(std::span<const uint8_t> start, std::uintmax_t size);
