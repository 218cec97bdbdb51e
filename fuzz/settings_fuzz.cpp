// Any bytes as the settings file at start-up, also filled up to beyond the largest size a
// settings file may have: such a file is refused and stays as it is. For any other, the
// start-up reads what the file's text holds, writes back the three colours and changes nothing
// else in the file, also when the file is the one an earlier start-up left; a colour the user
// then chooses is what the next read sees and changes only its own key.
//
// Input: one byte of choices (bit 0: the colour chosen afterwards is for set or cleared tracks,
// the byte is its red component; bit 1: the file is filled up), then the file's text.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "check.h"
#include "files/profile.h"
#include "files/settings.h"
#include "scratch.h"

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

constexpr uint8_t FilledUp = 0x02;

// The settings of this process lie in a folder of their own.
const std::string& SettingsPath() {
    static const std::string path = [] {
        setenv("KMR_CONFIG_DIR", MakeScratchFolder("kmr-settings-fuzz").c_str(), 1);
        return SettingsFilePath();
    }();
    return path;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(file.tellg()), '\0');
    file.seekg(0);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

std::string Value(const std::string& text, std::string_view key, std::string_view defaultValue,
                  std::size_t maxChars) {
    return ProfileValue(text, SettingsSection, key, defaultValue, maxChars);
}

void StartUp() {
    ResetSettings();
    ReadStartupSettings();
}

// What the file's text gives, key by key; returns the text the write-backs leave.
std::string CheckValues(const std::string& text) {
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
    return written;
}

// A start-up with the file holding text: it reads what the text holds and writes back only the
// colours.
void CheckStartUp(const std::string& text, const std::string& path) {
    WriteFile(path, text);
    StartUp();
    FUZZ_CHECK(SettingsRefusal() == nullptr);
    FUZZ_CHECK(ReadFile(path) == CheckValues(text));
}

// A file above the largest size is not used: the defaults hold, and neither the start-up nor a
// chosen colour writes to it.
void CheckRefused(const std::string& text, const std::string& path) {
    FUZZ_CHECK(SettingsRefusal() != nullptr);
    FUZZ_CHECK(SetColour == DefaultSetColour && ClearedColour == DefaultClearedColour &&
               HighlightedColour == DefaultHighlightedColour);
    FUZZ_CHECK(SelectedPort == PortCom1 && MonitorAtStart == 0 && MonitorVisible == 0);
    FUZZ_CHECK(StoreTrackColour(TrackColour::Set, Colour{1, 2, 3}) == 0);
    FUZZ_CHECK(ReadFile(path) == text);
}

// The text filled up with one comment line to 1 to 8 bytes beyond the largest size a settings
// file may have (bits 2 to 4 of choice). A file of the largest size itself is read as any other
// and is left to the tests: it takes a hundred times longer than a small one.
void CheckFilledUp(const std::string& text, uint8_t choice, const std::string& path) {
    std::string filled = text + "\n;";
    filled.append(LargestProfileSize + 1 + ((choice >> 2) & 7) - filled.size(), 'x');
    WriteFile(path, filled);
    StartUp();
    CheckRefused(filled, path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string& path = SettingsPath();
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & FilledUp) == FilledUp) {
        CheckFilledUp(text, data[0], path);
        return 0;
    }
    CheckStartUp(text, path);
    // The next start-up reads the file as the editor left it. It need not find the same: a cut
    // value may end in a blank that the next reading drops, or form a quoted text whose marks it
    // drops ("\"300 20 20\" x" is cut to "\"300 20 20\"", which then reads as 300 20 20).
    const std::string afterFirst = ReadFile(path);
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
