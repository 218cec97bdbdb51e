// Any bytes as the settings file at start-up. The start-up reads what the file's text holds,
// writes back the three colours and changes nothing else in the file, also when the file is
// the one an earlier start-up left; a colour the user then chooses is what the next read sees
// and changes only its own key.
//
// Input: one byte of the colour chosen afterwards (its low bit: for set or cleared tracks, the
// byte as the red component), then the file's bytes.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "check.h"
#include "files/profile.h"
#include "files/settings.h"

namespace {

struct ColourKey {
    std::string_view key;
    Colour fallback;
    const Colour* colour;
};
const ColourKey ColourKeys[] = {
    {SetColourKey, DefaultSetColour, &SetColour},
    {ClearedColourKey, DefaultClearedColour, &ClearedColour},
    {HighlightedColourKey, DefaultHighlightedColour, &HighlightedColour},
};

std::string SettingsFolder;

void RemoveSettingsFolder() {
    std::error_code error;
    std::filesystem::remove_all(SettingsFolder, error);
}

// The settings of this process lie in a folder of their own, in memory: every write-back ends
// in a flush to the disk, which would make the runs a hundred times slower.
const std::string& SettingsPath() {
    static const std::string path = [] {
        char pattern[] = "/dev/shm/kmr-settings-fuzz-XXXXXX";
        SettingsFolder = mkdtemp(pattern);
        std::atexit(RemoveSettingsFolder);
        setenv("KMR_CONFIG_DIR", SettingsFolder.c_str(), 1);
        return SettingsFilePath();
    }();
    return path;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string Value(const std::string& text, std::string_view key, std::string_view defaultValue,
                  std::size_t maxChars) {
    return ProfileValue(text, SettingsSection, key, defaultValue, maxChars);
}

void StartUp() {
    ResetSettings();
    ReadStartupSettings();
}

// What the file's text gives, key by key, and the text the write-backs leave.
void CheckStartUp(const std::string& text, const std::string& path) {
    std::string written = text;
    for (const ColourKey& c : ColourKeys) {
        const std::string value = Value(text, c.key, ColourText(c.fallback), ColourValueChars);
        FUZZ_CHECK(*c.colour == ParseColour(value, c.fallback));
        written = ProfileWithValue(written, SettingsSection, c.key, value).value();
    }
    const std::string port = Value(text, PortKey, "COM1", PortValueChars);
    FUZZ_CHECK(PortName(SelectedPort) ==
               (port == "COM2" || port == "COM3" || port == "COM4" ? port : std::string("COM1")));
    const std::string monitor = Value(text, MonitorKey, "0", MonitorValueChars);
    FUZZ_CHECK(MonitorAtStart == (!monitor.empty() && monitor.front() == '1' ? 1 : 0));
    FUZZ_CHECK(MonitorVisible == MonitorAtStart);
    FUZZ_CHECK(OpenPort == 0);
    FUZZ_CHECK(ReadFile(path) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string& path = SettingsPath();
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    WriteFile(path, text);

    StartUp();
    CheckStartUp(text, path);
    // The next start-up reads the file as the editor left it. It need not find the same: a cut
    // value may end in a blank that the next reading drops, or form a quoted text whose marks it
    // drops ("\"300 20 20\" x" is cut to "\"300 20 20\"", which then reads as 300 20 20).
    const std::string afterFirst = ReadFile(path);
    StartUp();
    CheckStartUp(afterFirst, path);
    const std::string afterSecond = ReadFile(path);

    const TrackColour which = (data[0] & 1) != 0 ? TrackColour::Set : TrackColour::Cleared;
    const Colour chosen{data[0], 0, 255};
    const std::string_view key = which == TrackColour::Set ? SetColourKey : ClearedColourKey;
    FUZZ_CHECK(StoreTrackColour(which, chosen) == 1);
    FUZZ_CHECK(GetPrivateProfileString(SettingsSection, key, "", ColourValueChars, path) ==
               ColourText(chosen));
    FUZZ_CHECK(ReadFile(path) ==
               ProfileWithValue(afterSecond, SettingsSection, key, ColourText(chosen)).value());
    return 0;
}
