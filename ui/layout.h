#pragma once

#include <array>
#include <cstdint>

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
