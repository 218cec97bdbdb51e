/*
 * Explains why a port does not open, from the device's owner, group and mode. On POSIX systems
 * DiagnoseDevice stats the path, DiagnoseStatus collects the facts, DecideAccess judges them by
 * the mode bits alone, and the system's own access check then has the last word. On Windows
 * nothing is inspected and the advice follows from the error code.
 */
#include "device/port_diagnosis.h"

#include <algorithm>
#include <cstdio>

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

constexpr char InUseAdvice[] =
    "Another program is using the device. End it, or choose another port.";
constexpr char MissingAdvice[] =
    "The device does not exist: plug the adapter in, or name another device.";

bool Contains(const std::vector<unsigned>& values, unsigned value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

std::string OctalMode(unsigned mode) {
    char text[8];
    // The mask drops the file type and leaves at most four octal digits: 020660 prints as "0660",
    // well within the buffer.
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

#ifndef _WIN32
UserStatus CurrentUser() {
    UserStatus user;
    user.uid = getuid();
    // getgroups need not list the process's own group, so it goes in separately; a duplicate does
    // no harm in a list that is only searched.
    user.activeGroups.push_back(getgid());
    const int count = getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<size_t>(count));
        // A failure gives -1, and the loop below then adds nothing.
        const int got = getgroups(count, groups.data());
        for (int i = 0; i < got; ++i) {
            user.activeGroups.push_back(groups[static_cast<size_t>(i)]);
        }
    }
    if (const passwd* account = getpwuid(user.uid)) {
        int size = 64;
        std::vector<gid_t> groups(static_cast<size_t>(size));
        // With too little room glibc returns -1 and puts the needed count in size: for 100 groups,
        // 64 becomes 100 and the second call fits.
        if (getgrouplist(account->pw_name, account->pw_gid, groups.data(), &size) < 0 && size > 0) {
            groups.resize(static_cast<size_t>(size));
            getgrouplist(account->pw_name, account->pw_gid, groups.data(), &size);
        }
        for (int i = 0; i < size && i < static_cast<int>(groups.size()); ++i) {
            user.memberGroups.push_back(groups[static_cast<size_t>(i)]);
        }
    }
    return user;
}

PortDiagnosis DiagnoseStatus(const std::string& path, const struct stat& status) {
    // Comes before the mode check, since an ordinary file the user may write would otherwise count
    // as an allowed port.
    if (!S_ISCHR(status.st_mode)) {
        return {PortAccess::Denied,
                "This is not a device: name the device file of the port, such as /dev/ttyUSB0."};
    }
    DeviceStatus device{true, status.st_mode, status.st_uid, status.st_gid, {}};
    if (const group* entry = getgrgid(status.st_gid)) {
        device.groupName = entry->gr_name;
    }
    PortDiagnosis diagnosis;
    diagnosis.access = DecideAccess(device, CurrentUser(), &diagnosis.fix);
    // An ACL can grant what the mode bits refuse, so success here discards the fix worked out
    // above. access() tests the real user, the same one CurrentUser reads with getuid.
    if (access(path.c_str(), R_OK | W_OK) == 0) {
        return {PortAccess::Allowed, ""};
    }
    if (diagnosis.access == PortAccess::Allowed) {
        // errno still comes from the access() call above; another system call placed between them
        // could overwrite it.
        return {PortAccess::Denied, std::strerror(errno)};
    }
    return diagnosis;
}
#endif

}  // namespace

PortAccess DecideAccess(const DeviceStatus& device, const UserStatus& user, std::string* fix) {
    fix->clear();
    if (!device.exists) {
        *fix = MissingAdvice;
        return PortAccess::Missing;
    }
    // Reading and writing are both required: for mode 0640, 0640 & 0060 is 0040, so groupMay is
    // false.
    const bool ownerMay = (device.mode & 0600) == 0600;
    const bool groupMay = (device.mode & 0060) == 0060;
    const bool othersMay = (device.mode & 0006) == 0006;
    if (user.uid == 0 || (device.ownerUid == user.uid && ownerMay) ||
        (groupMay && Contains(user.activeGroups, device.ownerGid)) || othersMay) {
        return PortAccess::Allowed;
    }
    if (groupMay && !device.groupName.empty()) {
        // The process's active groups have already failed the test above, so membership found here
        // exists only in the account and reaches a new login.
        if (Contains(user.memberGroups, device.ownerGid)) {
            *fix = "You are in the group " + device.groupName +
                   ", but this session began before you joined it: log out and in again.";
        } else {
            *fix = "Join the group " + device.groupName + " (sudo usermod -aG " + device.groupName +
                   " $USER), then log out and in again.";
        }
    } else {
        *fix = "No group may open the device (mode " + OctalMode(device.mode) +
               "): ask the administrator for a udev rule that gives it to the group dialout.";
    }
    return PortAccess::Denied;
}

std::string DevicePath(const std::string& device) {
    // A path from the root or from the current folder stays as it is; "pts/3" becomes
    // "/dev/pts/3".
    return device.starts_with('/') || device.starts_with('.') ? device : "/dev/" + device;
}

#ifdef _WIN32
PortDiagnosis DiagnoseDevice(const std::string&) {
    return {};
}

// Access is refused on Windows mostly because another program holds the port.
std::string OpenFailureAdvice(LineOpenError error, const std::string&) {
    return error == LineOpenError::PermissionDenied || error == LineOpenError::InUse
               ? "The port may be in use by another program."
               : "";
}
#else
PortDiagnosis DiagnoseDevice(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        return DiagnoseStatus(path, status);
    }
    // Saved at once, before later library calls can change errno.
    const int problem = errno;
    if (problem == ENOENT || problem == ENOTDIR) {
        return {PortAccess::Missing, MissingAdvice};
    }
    return {PortAccess::Unknown, std::strerror(problem)};
}

std::string OpenFailureAdvice(LineOpenError error, const std::string& device) {
    switch (error) {
        case LineOpenError::PermissionDenied:
        case LineOpenError::DeviceNotFound:
            // The device is examined afresh, so the advice is empty if the user may open it by
            // now.
            return DiagnoseDevice(DevicePath(device)).fix;
        case LineOpenError::InUse:
            return InUseAdvice;
        case LineOpenError::None:
        case LineOpenError::NoBackend:
        case LineOpenError::Other:
            break;
    }
    return {};
}
#endif
