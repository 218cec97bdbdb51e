#pragma once

#include <array>
#include <cstdint>
#include <span>

// Where the main window's child windows go, as a pure function of the client size and the
// number of tracks, so that it can be checked without any window.

struct Placement {
    int x = 0, y = 0, width = 0, height = 0;

    friend bool operator==(const Placement&, const Placement&) = default;
};

inline constexpr int TrackButtonCount = 16;

struct MainLayout {
    Placement statusPanel;
    Placement buttonBar;
    Placement allTracksButton;                             // inside the button bar
    std::array<Placement, TrackButtonCount> trackButtons;  // inside the bar; unused ones are 0
    Placement diagram;
    Placement info;
    Placement dial;
};

// Pixels of the client area that the status panel and the info window take from the height.
inline constexpr int FixedRowsHeight = 100;

// A client lower than FixedRowsHeight (or narrower than the dial) gets sizes of 0 instead of
// negative ones; every other size follows the formulas of the layout.
MainLayout ComputeMainLayout(int clientWidth, int clientHeight, uint16_t trackCount);

// Height of the status panel and the dial window; the panel maps 1000 logical units onto its
// width.
inline constexpr int PanelHeight = 80;
inline constexpr int StatusLogicalWidth = 1000;

// One line of the status panel: the pixels its texts take, side by side and with their margins,
// and the logical width of the box that holds them.
struct StatusLine {
    int pixels = 0;
    int logicalWidth = 0;
};

// The narrowest client whose status panel gives every line its pixels.
int MinimumClientWidth(std::span<const StatusLine> lines);

// Each track button and the all-tracks button keep at least this height: one line of text.
inline constexpr int MinimumButtonHeight = 16;
// The lowest client that leaves the buttons of trackCount tracks that height.
int MinimumClientHeight(uint16_t trackCount);

// Whether a saved window place can be used again: at least a usable size, no larger than the
// screens together, and enough of its top edge on one screen's work area to take hold of it.
bool PlaceFitsScreens(const Placement& place, std::span<const Placement> screens);
