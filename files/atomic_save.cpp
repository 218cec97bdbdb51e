#include "files/atomic_save.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return fsync(fd) == 0 ? 0 : errno;
}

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
            return Fail(failure, target, "Not a regular file");
        }
        if (!MayWrite(target, old)) {
            return Fail(failure, target, SystemReason(EACCES));
        }
    }

    const std::string folder = FolderOf(target);
    std::string temporary = folder + "/.kmrXXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return Fail(failure, target, SystemReason(errno));
    }
    int error = TakeOverAttributes(fd, exists ? &old : nullptr);
    if (error == 0) {
        error = WriteAll(fd, bytes);
    }
    if (close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        unlink(temporary.c_str());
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
