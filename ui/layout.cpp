#include "ui/layout.h"

#include <algorithm>

namespace {

constexpr int DialWidth = 80;
constexpr int InfoHeight = 20;
// A window smaller than this is no use; its top edge needs this much on a screen to be grabbed.
constexpr int SmallestWindowWidth = 100;
constexpr int SmallestWindowHeight = 50;
constexpr int GripWidth = 100;
constexpr int GripHeight = 24;

bool TopEdgeOn(const Placement& place, const Placement& screen) {
    const int left = std::max(place.x, screen.x);
    const int right = std::min(place.x + place.width, screen.x + screen.width);
    return right - left >= GripWidth && place.y >= screen.y &&
           place.y + GripHeight <= screen.y + screen.height;
}

}  // namespace

MainLayout ComputeMainLayout(int clientWidth, int clientHeight, uint16_t trackCount) {
    const int w = std::max(clientWidth, 0);
    const int h = std::max(clientHeight, 0);
    // The bar's width is a multiple of 4: the division comes first.
    const int barWidth = 4 * (w / 50);
    const int rows = std::max(h - FixedRowsHeight, 0);
    // Divided by n + 1 without wrapping, so a damaged track count cannot divide by zero.
    const uint32_t slots = static_cast<uint32_t>(trackCount) + 1;
    const int buttonHeight = static_cast<int>(static_cast<uint32_t>(rows) / slots);
    const int shownButtons = std::min<int>(trackCount, TrackButtonCount);

    MainLayout layout;
    layout.statusPanel = {0, 0, std::max(w - DialWidth, 0), PanelHeight};
    layout.buttonBar = {0, PanelHeight, barWidth, rows};
    for (int t = 1; t <= shownButtons; ++t) {
        // The product is formed in 16 bits and divided without sign, as the controller's
        // editor always did; it only wraps for clients far taller than any screen.
        const uint16_t product = static_cast<uint16_t>(t * rows);
        const int y = static_cast<int>(product / slots);
        layout.trackButtons[static_cast<size_t>(t - 1)] = {0, y, barWidth, buttonHeight};
    }
    layout.allTracksButton = {0, 0, barWidth, buttonHeight};
    layout.diagram = {barWidth, PanelHeight, w - barWidth, rows};
    layout.info = {0, h - InfoHeight, w, InfoHeight};
    layout.dial = {w - DialWidth, 0, DialWidth, PanelHeight};
    return layout;
}

int MinimumClientWidth(std::span<const StatusLine> lines) {
    int panel = 0;
    for (const StatusLine& line : lines) {
        if (line.logicalWidth > 0) {
            // Rounded up: a pixel short cuts a letter.
            const int width =
                (line.pixels * StatusLogicalWidth + line.logicalWidth - 1) / line.logicalWidth;
            panel = std::max(panel, width);
        }
    }
    return panel + DialWidth;
}

int MinimumClientHeight(uint16_t trackCount) {
    const int buttons = std::min<int>(trackCount, TrackButtonCount) + 1;
    return FixedRowsHeight + buttons * MinimumButtonHeight;
}

bool PlaceFitsScreens(const Placement& place, std::span<const Placement> screens) {
    if (screens.empty() || place.width < SmallestWindowWidth ||
        place.height < SmallestWindowHeight) {
        return false;
    }
    int left = screens.front().x, top = screens.front().y;
    int right = left + screens.front().width, bottom = top + screens.front().height;
    bool grabbable = false;
    for (const Placement& screen : screens) {
        left = std::min(left, screen.x);
        top = std::min(top, screen.y);
        right = std::max(right, screen.x + screen.width);
        bottom = std::max(bottom, screen.y + screen.height);
        grabbable = grabbable || TopEdgeOn(place, screen);
    }
    return grabbable && place.width <= right - left && place.height <= bottom - top;
}
