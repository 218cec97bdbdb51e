#include "files/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens path for reading only when it is a regular file. Returns 0 (fd open), the system's
// error or NotRegularFile.
int OpenRegularFile(const std::string& path, struct stat& status, int& fd) {
    fd = -1;
    if (stat(path.c_str(), &status) != 0) {
        return errno;
    }
    if (!S_ISREG(status.st_mode)) {
        return NotRegularFile;
    }
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    if (fstat(fd, &status) != 0) {
        error = errno;
    } else if (!S_ISREG(status.st_mode)) {
        error = NotRegularFile;
    }
    if (error != 0) {
        close(fd);
        fd = -1;
    }
    return error;
}

// The buffer grows as the file gives bytes, so that a small file costs what it holds whatever
// the limit: first the size the file had when it was opened and one byte more (to see its end
// in one more read), then twice as much each time it fills up, for a file that grows meanwhile
// or one that tells no size.
constexpr std::size_t SmallestBuffer = 4096;

int ReadUpTo(int fd, std::size_t limit, std::uintmax_t sizeOnDisk, std::vector<uint8_t>& bytes) {
    const std::size_t first = sizeOnDisk < limit ? static_cast<std::size_t>(sizeOnDisk) + 1 : limit;
    bytes.resize(std::min(limit, std::max(first, SmallestBuffer)));
    std::size_t got = 0;
    while (got < limit) {
        if (got == bytes.size()) {
            bytes.resize(std::min(limit, 2 * bytes.size()));
        }
        const ssize_t n = RegularFileRead(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            bytes.resize(got);
            return errno;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return 0;
}

}  // namespace

ssize_t (*RegularFileRead)(int fd, void* data, std::size_t size) = ::read;

int ReadRegularFile(const std::string& path, std::size_t limit, std::vector<uint8_t>& bytes,
                    std::uintmax_t* size) {
    bytes.clear();
    struct stat status {};
    int fd = -1;
    if (const int error = OpenRegularFile(path, status, fd); error != 0) {
        return error;
    }
    if (size != nullptr) {
        *size = static_cast<std::uintmax_t>(status.st_size);
    }
    const int error = ReadUpTo(fd, limit, static_cast<std::uintmax_t>(status.st_size), bytes);
    close(fd);
    return error;
}

std::string ReadFailureReason(int result) {
    if (result == NotRegularFile) {
        return std::string(NotRegularFileReason);
    }
    return std::generic_category().message(result);
}
