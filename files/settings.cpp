/*
 * Keeps the user's settings in globals and in one INI section, and turns colours, ports and window
 * places into text and back. Key reads and writes go through CurrentSettings, which holds the
 * file's text in Kept and loads it again when the path or the file's stamp has changed.
 * WriteSetting builds the new text from that copy, saves the file and then updates the copy and
 * its stamp. ReadStartupSettings fills the globals; the later Write and Store calls return 1 for a
 * stored value and 0 for one that was not.
 */
#include "files/settings.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include <sys/stat.h>

#include "files/atomic_save.h"
#include "files/profile.h"
#include "model/number_text.h"

// These initial values repeat what ResetSettings assigns, so a default changed in one place must
// change in the other.
Colour SetColour = DefaultSetColour;
Colour ClearedColour = DefaultClearedColour;
Colour HighlightedColour = DefaultHighlightedColour;
uint16_t SelectedPort = PortCom1;
uint16_t OpenPort = 0;
uint8_t MonitorVisible = 0;
uint8_t MonitorAtStart = 0;

namespace {

struct PortEntry {
    uint16_t code;
    unsigned digit;
};

// A table, because the codes have a gap: subtracting 100 would suit 101 and 102 but turn 105,
// which is COM3, into 5.
constexpr PortEntry Ports[] = {{PortCom1, 1}, {PortCom2, 2}, {PortCom3, 3}, {PortCom4, 4}};

// Start-up compares the stored name exactly, in this order; anything else is COM1.
constexpr struct {
    std::string_view name;
    uint16_t code;
} PortChoices[] = {{"COM4", PortCom4}, {"COM3", PortCom3}, {"COM2", PortCom2}};

// The fallback serves twice: as text it is the default for a missing key, and in ParseColour it
// fills the components that a value does not give.
struct ColourSetting {
    std::string_view key;
    Colour fallback;
    Colour* colour;
};

// ReadTrackColour picks entries 0 and 1 by position, so the set colour must stay first and the
// cleared colour second.
const ColourSetting ColourSettings[] = {
    {SetColourKey, DefaultSetColour, &SetColour},
    {ClearedColourKey, DefaultClearedColour, &ClearedColour},
    {HighlightedColourKey, DefaultHighlightedColour, &HighlightedColour},
};

// A std::string must not be built from a null pointer, so an unset variable becomes an empty
// string, and callers need only one test for unset and empty.
std::string EnvironmentFolder(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::string SettingsFolder() {
    std::string folder = EnvironmentFolder("KMR_CONFIG_DIR");
#ifdef _WIN32
    if (folder.empty()) {
        folder = EnvironmentFolder("APPDATA");
    }
#else
    if (folder.empty()) {
        folder = EnvironmentFolder("XDG_CONFIG_HOME");
    }
    if (folder.empty()) {
        const std::string home = EnvironmentFolder("HOME");
        // Without this test an empty HOME would give the relative folder ".config" under the
        // current folder.
        if (!home.empty()) {
            folder = (std::filesystem::path(home) / ".config").string();
        }
    }
#endif
    return folder;
}

// What identifies one version of the file on disk: a save makes a new file, and any other
// change moves its time or size.
struct FileStamp {
    // Stays false when stat fails. Two such stamps compare equal, so the absence of a file is
    // remembered too, and a file that appears later counts as a change.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t seconds = 0;
    long nanoseconds = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The settings file as last read or written: every key read looks here, and the file is read
// again only when it changed on disk since (another program, or a test, wrote it).
struct KeptSettings {
    // False only until the first load and after Kept is cleared, which forces the next key read to
    // load the file.
    bool held = false;
    std::string path;
    FileStamp stamp;
    std::string text;
    FileFailure refusal;  // path empty: the file was usable
};

KeptSettings Kept;

FileStamp StampOf(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return {};
    }
    return {true,
            status.st_dev,
            status.st_ino,
            status.st_size,
            static_cast<int64_t>(status.st_mtim.tv_sec),
            status.st_mtim.tv_nsec};
}

const KeptSettings& CurrentSettings() {
    const std::string path = SettingsFilePath();
    const FileStamp stamp = StampOf(path);
    // The path is worked out from the environment on each call, so a changed variable leads to
    // another file even when the stamps agree.
    if (Kept.held && Kept.path == path && Kept.stamp == stamp) {
        return Kept;
    }
    // The stamp was taken before the read: if the file changes in between, the kept stamp is the
    // older one and the next call loads again. A refused file is held as well, so it is not tried
    // again until it changes.
    Kept = {true, path, stamp, {}, {}};
    if (std::string reason; !ReadProfileFile(path, Kept.text, reason)) {
        Kept.refusal = {path, reason};
    }
    return Kept;
}

std::string ReadSetting(std::string_view key, std::string_view defaultValue, std::size_t maxChars) {
    return ProfileValue(CurrentSettings().text, SettingsSection, key, defaultValue, maxChars);
}

// A file that cannot be used is left as it is: the run goes on with the defaults.
int WriteSetting(std::string_view key, std::string_view value) {
    // This refers to Kept itself, not to a copy. Fetching it first picks up a change made by
    // another program, so the new text starts from the latest one.
    const KeptSettings& current = CurrentSettings();
    if (!current.refusal.path.empty()) {
        return 0;
    }
    const std::optional<std::string> text =
        ProfileWithValue(current.text, SettingsSection, key, value);
    if (!text) {
        return 0;
    }
    // The start-up writes back the colours it read; a file that already says so stays as it is.
    if (current.stamp.exists && *text == current.text) {
        return 1;
    }
    // An empty folder means the file lies in the current folder, so there is nothing to create.
    // The error of create_directories is not looked at, since a folder that is still missing makes
    // the save fail.
    const std::string folder = SettingsFolder();
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
    }
    if (!SaveFileAtomically(current.path, *text)) {
        return 0;
    }
    // Reached only after a successful save, so a failed one leaves the kept text as it was.
    // Without the new stamp the next key read would take this save for a foreign change and load
    // the file again.
    Kept.text = *text;
    Kept.stamp = StampOf(Kept.path);
    return 1;
}

// One "%d": blanks, an optional sign, at least one digit. Digits beyond 32 bits wrap, which
// keeps the low 8 bits that a colour takes.
bool ScanDecimal(std::string_view text, std::size_t& at, uint32_t& value) {
    const DecimalNumber number = ReadDecimal(text.substr(at), Blanks::WhiteSpace);
    if (number.digits == 0) {
        return false;
    }
    at += number.end;
    // Unsigned negation wraps: -1 becomes 0xFFFFFFFF, whose low byte is 255.
    value = number.negative ? 0u - number.low : number.low;
    return true;
}

uint16_t PortCodeOfName(std::string_view name) {
    for (const auto& choice : PortChoices) {
        if (name == choice.name) {
            return choice.code;
        }
    }
    return PortCom1;
}

}  // namespace

void ResetSettings() {
    SetColour = DefaultSetColour;
    ClearedColour = DefaultClearedColour;
    HighlightedColour = DefaultHighlightedColour;
    SelectedPort = PortCom1;
    OpenPort = 0;
    MonitorVisible = 0;
    MonitorAtStart = 0;
    Kept = {};
}

std::string SettingsFilePath() {
    return (std::filesystem::path(SettingsFolder()) / SettingsFileName).string();
}

// The fallback is a by-value copy that is overwritten from red to blue until a number is missing.
// With fallback 0 0 192, the text "300 -1" gives red 44 (300 - 256), green 255 and the kept blue
// 192.
Colour ParseColour(std::string_view text, Colour fallback) {
    uint8_t* const components[] = {&fallback.red, &fallback.green, &fallback.blue};
    std::size_t at = 0;
    for (uint8_t* component : components) {
        uint32_t value = 0;
        if (!ScanDecimal(text, at, value)) {
            break;
        }
        *component = static_cast<uint8_t>(value & 0xFFu);
    }
    return fallback;
}

std::string ColourText(Colour colour) {
    return std::to_string(colour.red) + " " + std::to_string(colour.green) + " " +
           std::to_string(colour.blue);
}

void ReadStartupSettings() {
    // A run reads the file once, here, whatever was kept from before.
    Kept = {};
    for (const ColourSetting& setting : ColourSettings) {
        const std::string value =
            ReadSetting(setting.key, ColourText(setting.fallback), ColourValueChars);
        // Writes the text as read, not the parsed colour, so a missing key enters the file with
        // its default. The result is ignored: start-up goes on when the file cannot be written.
        WriteSetting(setting.key, value);
        *setting.colour = ParseColour(value, setting.fallback);
    }
    SelectedPort = PortCodeOfName(ReadSetting(PortKey, "COM1", PortValueChars));
    const std::string monitor = ReadSetting(MonitorKey, "0", MonitorValueChars);
    // Only the first character counts: "1x" turns the monitor on, "01" does not.
    const uint8_t atStart = !monitor.empty() && monitor.front() == '1' ? 1 : 0;
    MonitorVisible = atStart;
    MonitorAtStart = atStart;
    OpenPort = 0;
}

Colour ReadTrackColour(TrackColour which) {
    const ColourSetting& setting = ColourSettings[which == TrackColour::Set ? 0 : 1];
    return ParseColour(ReadSetting(setting.key, ColourText(setting.fallback), ColourValueChars),
                       setting.fallback);
}

// The colour in memory changes before the write and stays changed for this run even when 0 is
// returned.
int StoreTrackColour(TrackColour which, Colour colour) {
    const bool set = which == TrackColour::Set;
    (set ? SetColour : ClearedColour) = colour;
    return WriteSetting(set ? SetColourKey : ClearedColourKey, ColourText(colour));
}

// The pointer leads into Kept, so what it shows can change with the next settings call that loads
// the file again; copy it to keep it.
const FileFailure* SettingsRefusal() {
    const KeptSettings& current = CurrentSettings();
    return current.refusal.path.empty() ? nullptr : &current.refusal;
}

unsigned PortDigit(uint16_t portCode) {
    for (const PortEntry& port : Ports) {
        if (port.code == portCode) {
            return port.digit;
        }
    }
    return 0;
}

std::string PortName(uint16_t portCode) {
    const unsigned digit = PortDigit(portCode);
    return digit == 0 ? std::string() : "COM" + std::to_string(digit);
}

std::string PortModeText(uint16_t portCode) {
    const std::string name = PortName(portCode);
    return name.empty() ? name : name + ":9600,n,8,1";
}

std::string PortDevice(uint16_t portCode) {
    const std::string name = PortName(portCode);
    if (name.empty()) {
        return name;
    }
#ifdef _WIN32
    const std::string fallback = name;
#else
    // Device numbers start at 0 and port digits at 1, so COM3 gives /dev/ttyS2. The early return
    // above keeps digit 0 from reaching the subtraction.
    const std::string fallback = "/dev/ttyS" + std::to_string(PortDigit(portCode) - 1);
#endif
    const std::string device = ReadSetting(name, fallback, PortDeviceChars);
    return device.empty() ? fallback : device;
}

std::optional<WindowPlace> ParseWindowPlace(std::string_view text) {
    int fields[5] = {};
    std::size_t at = 0;
    for (int& field : fields) {
        // std::from_chars skips no leading blanks, so they are skipped here. Only the space
        // character is accepted; a tab makes the text invalid.
        while (at < text.size() && text[at] == ' ') {
            ++at;
        }
        const char* begin = text.data() + at;
        const auto [end, error] = std::from_chars(begin, text.data() + text.size(), field);
        if (error != std::errc() || end == begin) {
            return std::nullopt;
        }
        at = static_cast<std::size_t>(end - text.data());
    }
    while (at < text.size() && text[at] == ' ') {
        ++at;
    }
    // Anything left after the fifth number and its trailing blanks refuses the whole text, as does
    // a state other than 0 or 1. "10 20 800 600 1" is a maximized window, "10 20 800 600 2" is no
    // place.
    if (at != text.size() || (fields[4] != 0 && fields[4] != 1)) {
        return std::nullopt;
    }
    return WindowPlace{fields[0], fields[1], fields[2], fields[3],
                       fields[4] == 1 ? WindowState::Maximized : WindowState::Normal};
}

std::string WindowPlaceText(const WindowPlace& place) {
    return std::to_string(place.x) + " " + std::to_string(place.y) + " " +
           std::to_string(place.width) + " " + std::to_string(place.height) + " " +
           (place.state == WindowState::Maximized ? "1" : "0");
}

std::optional<WindowPlace> ReadWindowPlace(std::string_view key) {
    return ParseWindowPlace(ReadSetting(key, "", WindowPlaceChars));
}

int WriteWindowPlace(std::string_view key, const WindowPlace& place) {
    return WriteSetting(key, WindowPlaceText(place));
}

int WritePortDevice(uint16_t portCode, std::string_view device) {
    const std::string name = PortName(portCode);
    // A code that is no port has no name, so the test prevents a write under an empty key.
    return name.empty() ? 0 : WriteSetting(name, device);
}

int WritePortSetting() {
    return WriteSetting(PortKey, PortName(SelectedPort));
}

int WriteMonitorSetting() {
    return WriteSetting(MonitorKey, MonitorAtStart == 1 ? "1" : "0");
}
