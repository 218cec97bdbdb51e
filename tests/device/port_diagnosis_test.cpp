/*
 * Tests how a port that would not open is explained. DecideAccess gets made-up modes, owners and
 * groups, so its verdict and its fix are tested without a real device or account.
 * OpenFailureAdvice turns the kind of failure into a sentence and is given paths, since it looks
 * at the system for some kinds. The wording is under test too: whole sentences for
 * OpenFailureAdvice, a fragment for DecideAccess.
 */
#include "device/port_diagnosis.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

constexpr unsigned Me = 1000, Other = 1001, Dialout = 20, Users = 100;

TEST(PortAccessDecision, ModeOwnerAndGroupsGiveTheAnswerAndTheFix) {
    struct Case {
        const char* name;
        DeviceStatus device;
        UserStatus user;
        PortAccess access;
        std::string_view fixHas;  // empty: no fix
    };
    const DeviceStatus serial{true, 0660, 0, Dialout, "dialout"};
    const UserStatus outsider{Me, {Users}, {Users}};
    // Access means reading and writing together. Mode 0620 shows it: for its owner the 6 is
    // enough, while for an outsider the group's 2 lets even members write without reading, so the
    // fix must not be to join the group. A user's two group lists are what is in force now and
    // what the account has been given; when just the second holds dialout, the fix is a new login.
    const Case cases[] = {
        {"root", {true, 0600, Other, Other, "other"}, {0, {0}, {0}}, PortAccess::Allowed, ""},
        {"in the group", serial, {Me, {Users, Dialout}, {Users, Dialout}}, PortAccess::Allowed, ""},
        {"owner", {true, 0620, Me, 5, "tty"}, outsider, PortAccess::Allowed, ""},
        {"open to all", {true, 0666, 0, 0, "root"}, outsider, PortAccess::Allowed, ""},
        {"not in the group", serial, outsider, PortAccess::Denied,
         "sudo usermod -aG dialout $USER"},
        {"joined, not yet active",
         serial,
         {Me, {Users}, {Users, Dialout}},
         PortAccess::Denied,
         "log out and in again"},
        {"group may only read",
         {true, 0640, 0, Dialout, "dialout"},
         outsider,
         PortAccess::Denied,
         "mode 0640"},
        {"someone else's",
         {true, 0600, Other, Other, "other"},
         outsider,
         PortAccess::Denied,
         "No group may open the device (mode 0600)"},
        {"others may only read",
         {true, 0604, 0, 0, "root"},
         outsider,
         PortAccess::Denied,
         "No group may open the device (mode 0604)"},
        {"missing", DeviceStatus{}, outsider, PortAccess::Missing, "does not exist"},
        // A built-in port as some systems leave it: joining a group cannot help.
        {"ttyS0 root's only",
         {true, 0600, 0, 0, "root"},
         outsider,
         PortAccess::Denied,
         "No group may open the device (mode 0600)"},
        {"ttyS0 writable by tty",
         {true, 0620, 0, 5, "tty"},
         outsider,
         PortAccess::Denied,
         "No group may open the device (mode 0620)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with text in it, so a row without a fix proves that DecideAccess empties the
        // string and does not just leave it alone.
        std::string fix = "stale";
        EXPECT_EQ(DecideAccess(c.device, c.user, &fix), c.access);
        if (c.fixHas.empty()) {
            EXPECT_EQ(fix, "");
        } else {
            EXPECT_NE(fix.find(c.fixHas), std::string::npos) << fix;
        }
    }
    std::string fix;
    DecideAccess(serial, {Me, {Users}, {Users, Dialout}}, &fix);
    EXPECT_EQ(fix.find("usermod"), std::string::npos);  // nothing to join
}

// The advice by the kind of failure; a refused permission and a missing device are looked at
// on the system.
TEST(OpenFailureAdvice, FitsTheKindOfFailure) {
    struct Case {
        LineOpenError error;
        std::string device;
        std::string advice;
    };
    // The last row names a folder that exists: a refused permission there gets advice about the
    // wrong kind of file, not about groups.
    const Case cases[] = {
        {LineOpenError::InUse, "/dev/ttyUSB0",
         "Another program is using the device. End it, or choose another port."},
        {LineOpenError::Other, "/dev/ttyUSB0", ""},
        {LineOpenError::DeviceNotFound, "kmr-no-such-device",
         "The device does not exist: plug the adapter in, or name another device."},
        {LineOpenError::PermissionDenied, "/dev",
         "This is not a device: name the device file of the port, such as /dev/ttyUSB0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        EXPECT_EQ(OpenFailureAdvice(c.error, c.device), c.advice);
    }
    // A bare name is taken as one under /dev; a full path stays as it is.
    EXPECT_EQ(DevicePath("ttyS0"), "/dev/ttyS0");
    EXPECT_EQ(DevicePath("/dev/pts/3"), "/dev/pts/3");
}

}  // namespace
