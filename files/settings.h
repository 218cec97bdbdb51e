#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/atomic_save.h"

// The choices that outlive a run, kept in section "ZOVAVA" of the settings file: track colours,
// the serial port and whether the position monitor comes up at start-up.

inline constexpr std::string_view SettingsFileName = "ZOVAVA.INI";
inline constexpr std::string_view SettingsSection = "ZOVAVA";

inline constexpr std::string_view SetColourKey = "Farbe gesetzt";
inline constexpr std::string_view ClearedColourKey = "Farbe geloescht";
inline constexpr std::string_view HighlightedColourKey = "Farbe hervorgehoben";
inline constexpr std::string_view PortKey = "Schnittstelle";
inline constexpr std::string_view MonitorKey = "Monitor";
// Where the main window and the position monitor were last closed: "x y width height state".
inline constexpr std::string_view MainWindowPlaceKey = "Hauptfenster";
inline constexpr std::string_view MonitorPlaceKey = "Monitorfenster";

// Characters read for each key: the value buffers of 12 and 5 characters less their terminator.
inline constexpr std::size_t ColourValueChars = 11;
inline constexpr std::size_t PortValueChars = 4;
inline constexpr std::size_t MonitorValueChars = 4;
inline constexpr std::size_t PortDeviceChars = 255;
inline constexpr std::size_t WindowPlaceChars = 60;

struct Colour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour DefaultSetColour{0, 192, 192};
inline constexpr Colour DefaultClearedColour{0, 0, 192};
inline constexpr Colour DefaultHighlightedColour{255, 255, 0};

// The ports by the ids of their radio buttons in the "Data transmission" dialog.
inline constexpr uint16_t PortCom1 = 101;
inline constexpr uint16_t PortCom2 = 102;
inline constexpr uint16_t PortCom3 = 105;
inline constexpr uint16_t PortCom4 = 106;

enum class TrackColour { Set, Cleared };

extern Colour SetColour;          // "Farbe gesetzt": set tracks
extern Colour ClearedColour;      // "Farbe geloescht": cleared tracks
extern Colour HighlightedColour;  // "Farbe hervorgehoben": kept in the file, drawn by no window
extern uint16_t SelectedPort;     // one of PortCom1..PortCom4
extern uint16_t OpenPort;         // port last opened through the dialog; 0: none recorded
extern uint8_t MonitorVisible;
extern uint8_t MonitorAtStart;

// Back to the state a start-up without a settings file leaves: default colours, COM1, no port
// recorded, monitor off; the file is read afresh by the next key read. Touches no file.
void ResetSettings();

// The full path of the settings file: SettingsFileName in the folder named by KMR_CONFIG_DIR when
// set, else by XDG_CONFIG_HOME, else ~/.config (on Windows by APPDATA); an empty variable counts
// as unset. Without any of them the file lies in the current folder.
std::string SettingsFilePath();

// The settings file is read once and kept; key reads look into the kept text, a write replaces
// the file and the kept text together, and a change on disk (another program) is read again. A
// file that cannot be used (not a regular file, larger than LargestProfileSize, unreadable)
// gives the defaults to every key and refuses every write, so it stays as it is.

// Why the settings file is not used, or nullptr when it is (or is missing).
const FileFailure* SettingsRefusal();

// The start-up reading: the three colours (each written back as read), the port choice and the
// monitor flags; OpenPort := 0. Opening the port is left to the caller.
void ReadStartupSettings();

// The colour that a value holds by the "%d %d %d" rule, each component taken modulo 256. A
// component that the text does not give keeps the one of fallback (the key's default).
Colour ParseColour(std::string_view text, Colour fallback);
// Red, green and blue in decimal separated by one blank: "255 0 0".
std::string ColourText(Colour colour);

// The colour of set or cleared tracks that the settings give (the key's default without one),
// read as at start-up but not written back.
Colour ReadTrackColour(TrackColour which);

// A colour the user chose: kept in memory and written under "Farbe gesetzt" or "Farbe geloescht".
// Returns the result of the write.
int StoreTrackColour(TrackColour which, Colour colour);

// The port's digit 1 to 4; 0 for a code that is no port.
unsigned PortDigit(uint16_t portCode);
// "COM1" to "COM4"; empty for a code that is no port.
std::string PortName(uint16_t portCode);
// The line configuration text, "COM1:9600,n,8,1"; empty for a code that is no port.
std::string PortModeText(uint16_t portCode);
// The device a port means: the value of its key ("COM1" ...) in the settings, a device path or
// "simulator"; without the key, or with an empty value, /dev/ttyS0 to /dev/ttyS3 (on Windows
// the port's own name).
// Empty for a code that is no port.
std::string PortDevice(uint16_t portCode);

// A window's place on the screen, in pixels, without the window system's border; maximized
// windows keep the place they go back to.
enum class WindowState { Normal, Maximized };
struct WindowPlace {
    int x = 0, y = 0, width = 0, height = 0;
    WindowState state = WindowState::Normal;

    friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};
// "x y width height state" in decimal, state 0 normal and 1 maximized; nullopt for any other
// text (missing or extra fields, numbers out of int range).
std::optional<WindowPlace> ParseWindowPlace(std::string_view text);
std::string WindowPlaceText(const WindowPlace& place);
// The place saved under key (MainWindowPlaceKey or MonitorPlaceKey); nullopt when the key is
// missing or its value is no place.
std::optional<WindowPlace> ReadWindowPlace(std::string_view key);
// Returns the result of the write.
int WriteWindowPlace(std::string_view key, const WindowPlace& place);

// The port's key ("COM1" ...) := device. Returns the result of the write; 0 for a code that is
// no port.
int WritePortDevice(uint16_t portCode, std::string_view device);
// "Schnittstelle" := the name of SelectedPort. Returns the result of the write.
int WritePortSetting();
// "Monitor" := "1" when MonitorAtStart is 1, else "0". Returns the result of the write.
int WriteMonitorSetting();
