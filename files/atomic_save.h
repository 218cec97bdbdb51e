#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <sys/types.h>

// Saving a whole file all or nothing, for program files, the settings file and anything else
// that replaces a file the user owns.
//
// The bytes go to a new file beside the file that path names and replace it by a rename only
// when all of them were written and flushed to disk, so a failed save leaves the old file as it
// was. Otherwise the result is what a plain create-or-truncate of path would give:
// - a symbolic link (or a chain of them) is followed, and the file it names is replaced; the
//   link stays a link. A dangling link creates the file it points to.
// - the new file takes the old file's permission bits (and, where the process may set them, its
//   owner and group); a file that did not exist gets 0666 less the umask.
// - a file without write permission is refused, also for root, whose plain create would ignore
//   the bits: root is held to the owner's write bit, the file's read-only mark. Anything other
//   than a regular file (a folder, a device) is refused too.
// The new file is made without a name where the file system can (O_TMPFILE) and is named only
// once it is complete, so a save killed before that leaves nothing behind. Elsewhere it is ".kmr"
// and six random characters, created exclusively in the target's folder, so it fits beside a name
// of any valid length. Each save removes such files that killed saves left in its folder: only
// regular files of this pattern with one name, owned by the process's user and untouched for
// StaleTemporaryAgeSeconds. Hard links to the old file keep the old contents, since the new file
// is a new one.

// What went wrong: the file tried (after following links) and why, in the system's words where
// the system gave them.
struct FileFailure {
    std::string path;
    std::string reason;
};

// Returns true when path holds bytes; on false, failure (when given) says why.
bool SaveFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                        FileFailure* failure = nullptr);
bool SaveFileAtomically(const std::string& path, std::string_view text,
                        FileFailure* failure = nullptr);

// A temporary file of ours that nobody has touched for this long belongs to a save that died.
inline constexpr int StaleTemporaryAgeSeconds = 15 * 60;

// The system calls by which a save writes and replaces its file. Tests swap single ones for
// calls that fail, to see every failure leave the old file and no temporary file behind.
struct SaveSystemCalls {
    int (*openUnnamed)(const char* folder, mode_t mode);  // open(O_TMPFILE) or -1 with errno
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
    int (*rename)(const char* from, const char* to);
};

// The calls every save makes; SystemSaveCalls() are the real ones.
extern SaveSystemCalls SaveCalls;
SaveSystemCalls SystemSaveCalls();
