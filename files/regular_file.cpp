#include "files/regular_file.h"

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

int ReadUpTo(int fd, std::size_t limit, std::vector<uint8_t>& bytes) {
    bytes.resize(limit);
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = RegularFileRead(fd, bytes.data() + got, limit - got);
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
    const int error = ReadUpTo(fd, limit, bytes);
    close(fd);
    return error;
}

std::string ReadFailureReason(int result) {
    if (result == NotRegularFile) {
        return std::string(NotRegularFileReason);
    }
    return std::generic_category().message(result);
}
