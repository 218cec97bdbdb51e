#pragma once

#include <string>
#include <string_view>

// A sample program of this build's variant by its name without extension (PACKING, DEGREES,
// GRAY8): the S variant's are committed in examples/, the others' are written by the build.
inline std::string ExamplePath(std::string_view name) {
    return std::string(EXAMPLES_DIR) + "/" + std::string(name) + "." PROGRAM_EXTENSION;
}

// A file name with the variant's extension, for files a test writes.
inline std::string ProgramFileName(std::string_view stem) {
    return std::string(stem) + "." PROGRAM_EXTENSION;
}
