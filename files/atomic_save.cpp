#include "files/atomic_save.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/regular_file.h"

namespace {

// As many hops as the kernel itself follows before it gives up with ELOOP.
constexpr int MaxLinkHops = 40;

std::string SystemReason(int error) {
    return std::generic_category().message(error);
}

bool Fail(FileFailure* failure, const std::string& path, std::string reason) {
    if (failure != nullptr) {
        *failure = {path, std::move(reason)};
    }
    return false;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that a create of path would write: symbolic links followed to their end. A name
// that does not exist (yet) is its own target. Returns 0 or the error.
int FollowLinks(std::string path, std::string& target) {
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            target = path;
            return 0;
        }
        std::string link(static_cast<std::size_t>(status.st_size) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if (length < 0) {
            return errno;
        }
        link.resize(static_cast<std::size_t>(length));
        path = !link.empty() && link.front() == '/' ? link : FolderOf(path) + "/" + link;
    }
    return ELOOP;
}

// The write permission a create-or-truncate would need, for the class the process falls in.
bool MayWrite(const std::string& path, const struct stat& status) {
    if (geteuid() == 0) {
        return (status.st_mode & S_IWUSR) != 0;
    }
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The old file's owner where the process may give it (root may, others at most the group), then
// its permission bits, in this order since a change of owner clears the set-id bits.
int TakeOverAttributes(int fd, const struct stat* old) {
    if (old == nullptr) {
        return fchmod(fd, NewFileMode()) == 0 ? 0 : errno;
    }
    if ((old->st_uid != geteuid() || old->st_gid != getegid()) &&
        fchown(fd, old->st_uid, old->st_gid) != 0) {
        (void)fchown(fd, static_cast<uid_t>(-1), old->st_gid);
    }
    return fchmod(fd, old->st_mode & 07777) == 0 ? 0 : errno;
}

int WriteAll(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = SaveCalls.write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return written < 0 ? errno : EIO;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return SaveCalls.fsync(fd) == 0 ? 0 : errno;
}

constexpr std::string_view TemporaryPrefix = ".kmr";
constexpr std::size_t TemporaryRandomChars = 6;
constexpr std::string_view TemporaryAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsTemporaryName(std::string_view name) {
    if (name.size() != TemporaryPrefix.size() + TemporaryRandomChars ||
        !name.starts_with(TemporaryPrefix)) {
        return false;
    }
    name.remove_prefix(TemporaryPrefix.size());
    return name.find_first_not_of(TemporaryAlphabet) == std::string_view::npos;
}

// Six characters that differ from call to call and from process to process.
std::string RandomChars() {
    static uint64_t counter = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t x = (static_cast<uint64_t>(getpid()) << 32) ^ static_cast<uint64_t>(now.tv_nsec) ^
                 (static_cast<uint64_t>(now.tv_sec) << 20) ^ (++counter * 0x9E3779B97F4A7C15u);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    std::string chars;
    for (std::size_t i = 0; i < TemporaryRandomChars; ++i) {
        chars += TemporaryAlphabet[x % TemporaryAlphabet.size()];
        x /= TemporaryAlphabet.size();
    }
    return chars;
}

// A save that died left a named temporary file only where the folder had no unnamed ones, or
// between naming and renaming; nothing but our own pattern, our own regular files with a single
// name, long untouched, is removed.
void RemoveStaleTemporaries(const std::string& folder) {
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    const time_t now = time(nullptr);
    const int folderFd = dirfd(listing);
    while (const dirent* entry = readdir(listing)) {
        struct stat status {};
        if (!IsTemporaryName(entry->d_name) ||
            fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISREG(status.st_mode) && status.st_uid == geteuid() && status.st_nlink == 1 &&
            now - status.st_mtime > StaleTemporaryAgeSeconds) {
            (void)unlinkat(folderFd, entry->d_name, 0);
        }
    }
    closedir(listing);
}

// The file being written; name stays empty while it has none.
struct Temporary {
    int fd = -1;
    std::string name;
};

// An unnamed file can only be given a name through /proc.
bool UnnamedFilesCanBeNamed() {
    return access("/proc/self/fd", X_OK) == 0;
}

int CreateTemporary(const std::string& folder, Temporary& temporary) {
    if (UnnamedFilesCanBeNamed()) {
        temporary.fd = SaveCalls.openUnnamed(folder.c_str(), 0600);
        if (temporary.fd >= 0) {
            return 0;
        }
    }
    temporary.name = folder + "/" + std::string(TemporaryPrefix) + "XXXXXX";
    temporary.fd = mkostemp(temporary.name.data(), O_CLOEXEC);
    if (temporary.fd < 0) {
        temporary.name.clear();
        return errno;
    }
    return 0;
}

// A link cannot replace a file, so the complete unnamed file gets a fresh name of its own, which
// the rename then puts in the target's place.
int NameTemporary(const std::string& folder, Temporary& temporary) {
    const std::string self = "/proc/self/fd/" + std::to_string(temporary.fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = folder + "/" + std::string(TemporaryPrefix) + RandomChars();
        if (SaveCalls.linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            temporary.name = name;
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

// Writes the new file completely and puts it in the target's place. Returns 0 or the error;
// on an error nothing of the new file is left.
int WriteAndReplace(const std::string& folder, const std::string& target, const struct stat* old,
                    std::span<const uint8_t> bytes) {
    Temporary temporary;
    int error = CreateTemporary(folder, temporary);
    if (error != 0) {
        return error;
    }
    error = TakeOverAttributes(temporary.fd, old);
    if (error == 0) {
        error = WriteAll(temporary.fd, bytes);
    }
    if (error == 0 && temporary.name.empty()) {
        error = NameTemporary(folder, temporary);
    }
    if (SaveCalls.close(temporary.fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && SaveCalls.rename(temporary.name.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0 && !temporary.name.empty()) {
        unlink(temporary.name.c_str());
    }
    return error;
}

int OpenUnnamed(const char* folder, mode_t mode) {
#ifdef O_TMPFILE
    return open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
    (void)folder;
    (void)mode;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

ssize_t SystemWrite(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}

int SystemFsync(int fd) {
    return ::fsync(fd);
}

int SystemClose(int fd) {
    return ::close(fd);
}

int SystemLinkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    return ::linkat(fromFolder, from, toFolder, to, flags);
}

int SystemRename(const char* from, const char* to) {
    return ::rename(from, to);
}

constexpr SaveSystemCalls RealCalls{OpenUnnamed, SystemWrite,  SystemFsync,
                                    SystemClose, SystemLinkat, SystemRename};

// The rename is only durable once the folder's entry is on disk too; a folder that cannot be
// synced still holds the new file, so the result is not examined.
void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)fsync(fd);
        close(fd);
    }
}

}  // namespace

SaveSystemCalls SaveCalls = RealCalls;

SaveSystemCalls SystemSaveCalls() {
    return RealCalls;
}

bool SaveFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                        FileFailure* failure) {
    std::string target;
    if (const int error = FollowLinks(path, target); error != 0) {
        return Fail(failure, path, SystemReason(error));
    }
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode)) {
            return Fail(failure, target, SystemReason(EISDIR));
        }
        if (!S_ISREG(old.st_mode)) {
            return Fail(failure, target, std::string(NotRegularFileReason));
        }
        if (!MayWrite(target, old)) {
            return Fail(failure, target, SystemReason(EACCES));
        }
    }

    const std::string folder = FolderOf(target);
    RemoveStaleTemporaries(folder);
    if (const int error = WriteAndReplace(folder, target, exists ? &old : nullptr, bytes);
        error != 0) {
        return Fail(failure, target, SystemReason(error));
    }
    SyncFolder(folder);
    return true;
}

bool SaveFileAtomically(const std::string& path, std::string_view text, FileFailure* failure) {
    return SaveFileAtomically(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
        failure);
}
