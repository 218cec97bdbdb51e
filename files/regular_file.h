#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

// Reading a file that the user names, whatever the name stands for. A FIFO would block the open
// until a writer comes, a device may never end (/dev/zero) and a folder cannot be read as a file:
// only regular files are read, and nothing else is even opened.

inline constexpr std::string_view NotRegularFileReason = "not a regular file";

// What ReadRegularFile returns for anything that is not a regular file (never an errno value).
inline constexpr int NotRegularFile = -1;

// Reads at most limit bytes of the regular file at path into bytes, and its size on disk into
// size (when given). Returns 0, NotRegularFile, or the system's error (ENOENT for a missing
// file). The name is checked before the open and the open file again after it, so a file that
// is swapped for a FIFO in between is refused too; the open itself never blocks.
int ReadRegularFile(const std::string& path, std::size_t limit, std::vector<uint8_t>& bytes,
                    std::uintmax_t* size = nullptr);

// The read by which ReadRegularFile reads; tests swap it for one that a signal interrupts.
extern ssize_t (*RegularFileRead)(int fd, void* data, std::size_t size);

// The reason for a result of ReadRegularFile, in the system's words where it gave them.
std::string ReadFailureReason(int result);
