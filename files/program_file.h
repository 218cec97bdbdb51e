#pragma once

#include <string>

// Program files in the layout of the product variant. Errors are values; the shell shows the
// message that belongs to each.

enum class LoadResult {
    Loaded,
    NotLoaded,     // cannot be opened, too short, or holds values out of range (message 807)
    WrongVersion,  // the header's magic is not the variant's (message 886)
};

enum class SaveResult {
    Saved,
    NotCreated,  // the file could not be written completely (message 806)
};

// Reads path into FileHeader, ViewRange and Program, then RestrictToEightTracks. On any failure
// nothing in memory changes. The undo copy, the device image and the file name are untouched.
LoadResult LoadProgramFile(const std::string& path);

// Writes FileHeader, ViewRange and Program to path, through a temporary file beside it that
// replaces the target only when it was written completely. The standard and S variants first put
// their magic and the version text into FileHeader; byte 35 of FileHeader takes ModifiedFlag. The
// test tower cannot resample a PositionCount outside 1 to 4096 and does not save one.
SaveResult SaveProgramFile(const std::string& path);
