#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/program_file.h"
#include "files/regular_file.h"

// The model of the regular file at path from its header and layout, as the kmrtool and kmr-sim
// entry points and each model's program read it; nullptr when it cannot be read or is of no
// model. unread (when given) tells the two apart.
inline const ModelInfo* ProgramFileModelAt(const std::string& path, bool* unread = nullptr) {
    // Enough for the header and the head of the record, where the layouts tell the models apart.
    constexpr std::size_t ModelBytes = 4096;
    std::vector<uint8_t> bytes;
    std::uintmax_t size = 0;
    const bool failed = ReadRegularFile(path, ModelBytes, bytes, &size) != 0;
    if (unread != nullptr) {
        *unread = failed;
    }
    return failed ? nullptr : ProgramFileModel(bytes, size);
}
