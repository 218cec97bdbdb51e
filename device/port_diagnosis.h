#pragma once

#include <string>
#include <vector>

#include "device/serial_line.h"

// Why a port cannot be opened and what the user can do about it, from the device's real owner,
// group and mode: one diagnosis for the editor's messages, "kmrtool ports" and the tool's
// device commands.

enum class PortAccess { Allowed, Denied, Missing, Unknown };

// What the access decision needs to know of a device and of the user.
struct DeviceStatus {
    bool exists = false;
    unsigned mode = 0;  // permission bits
    unsigned ownerUid = 0, ownerGid = 0;
    std::string groupName;  // of ownerGid; empty when unknown
};
struct UserStatus {
    unsigned uid = 0;
    std::vector<unsigned> activeGroups;  // of this process
    std::vector<unsigned> memberGroups;  // of the user's account, as the next login gets them
};

// Allowed, or Denied with the fix: join the device's group, log in again after joining it, or
// ask for the device's mode to be changed when no group may open it.
PortAccess DecideAccess(const DeviceStatus& device, const UserStatus& user, std::string* fix);

struct PortDiagnosis {
    PortAccess access = PortAccess::Unknown;
    std::string fix;  // empty when the user may open the device
};
// The device at path as the system has it now, for the user of this process: the decision by
// the mode bits gives the fix, the system's own check (ACLs included) whether it opens.
PortDiagnosis DiagnoseDevice(const std::string& path);

// The path of a device as the system knows it: a bare name ("ttyS0") lies in /dev.
std::string DevicePath(const std::string& device);

// The advice for an opening of device that failed with error; empty when there is none.
std::string OpenFailureAdvice(LineOpenError error, const std::string& device);
