#include "ui/layout.h"

#include <algorithm>

namespace {

constexpr int PanelHeight = 80;  // status panel and dial window
constexpr int DialWidth = 80;
constexpr int InfoHeight = 20;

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
