#pragma once

// What the fuzz targets share beyond their properties: a folder of their own for the files they
// work on, and command lines taken from the input.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string> ScratchFolders;

inline void RemoveScratchFolders() {
    for (const std::string& folder : ScratchFolders) {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
}

// A new folder in memory, removed when the fuzzer ends: every save ends in a flush to the disk,
// which on a disk makes a run a hundred times slower.
inline std::string MakeScratchFolder(const std::string& name) {
    std::string pattern = "/dev/shm/" + name + "-XXXXXX";
    const std::string folder = mkdtemp(pattern.data());
    if (ScratchFolders.empty()) {
        std::atexit(RemoveScratchFolders);
    }
    ScratchFolders.push_back(folder);
    return folder;
}

// The arguments of a command line, separated by NUL bytes in the input.
inline std::vector<std::string> NulSeparatedArguments(const uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back() += static_cast<char>(data[i]);
        }
    }
    return arguments;
}
