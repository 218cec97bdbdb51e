/*
 * Checks the main window's geometry as plain arithmetic, with no window open. ComputeMainLayout
 * turns a client size and a track count into placements, and the tests compare these with worked
 * numbers, then feed it clients too small for the bars and track counts out of range. The two
 * minimum-size functions are checked against the same geometry: the height they return goes back
 * into ComputeMainLayout, and the width must satisfy the scaling rule of the status lines.
 * PlaceFitsScreens is tested by itself with a table of saved window places.
 */
#include "ui/layout.h"

#include <gtest/gtest.h>

#include <vector>

// Found by the test library next to the type, for readable failures.
void PrintTo(const Placement& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ") " << p.width << " x " << p.height;
}

namespace {

std::vector<Placement> AllPlacements(const MainLayout& l) {
    // The fixed parts are named one by one, so a new Placement in MainLayout must be added here or
    // the size checks will pass over it.
    std::vector<Placement> all{l.statusPanel, l.buttonBar, l.allTracksButton,
                               l.diagram,     l.info,      l.dial};
    all.insert(all.end(), l.trackButtons.begin(), l.trackButtons.end());
    return all;
}

TEST(MainLayout, EightTracksInAThousandBySixHundredClient) {
    const MainLayout l = ComputeMainLayout(1000, 600, 8);
    // The top row is 80 high and shares the width: 920 for the panel and 80 for the dial. With the
    // info line's 20 at the bottom, 600 - 80 - 20 = 500 remain for the bar and the diagram.
    EXPECT_EQ(l.statusPanel, (Placement{0, 0, 920, 80}));
    EXPECT_EQ(l.dial, (Placement{920, 0, 80, 80}));
    EXPECT_EQ(l.buttonBar, (Placement{0, 80, 80, 500}));
    // Buttons are placed relative to the bar, so this one starts at y 0 although the bar starts at
    // 80. It takes the first of 8 + 1 equal slots: 500 / 9 = 55.
    EXPECT_EQ(l.allTracksButton, (Placement{0, 0, 80, 55}));
    // Each top is t * 500 / 9, multiplied before dividing. Track 2 gives 1000 / 9 = 111, not 2 *
    // 55 = 110, so the rounding loss does not add up down the bar.
    const int buttonY[] = {55, 111, 166, 222, 277, 333, 388, 444};
    for (int t = 1; t <= 8; ++t) {
        SCOPED_TRACE(testing::Message() << "track " << t);
        EXPECT_EQ(l.trackButtons[t - 1], (Placement{0, buttonY[t - 1], 80, 55}));
    }
    // The array has 16 entries whatever the model; those past the track count stay at the empty
    // placement.
    for (int t = 9; t <= 16; ++t) {
        SCOPED_TRACE(testing::Message() << "track " << t);
        EXPECT_EQ(l.trackButtons[t - 1], (Placement{}));
    }
    EXPECT_EQ(l.diagram, (Placement{80, 80, 920, 500}));
    EXPECT_EQ(l.info, (Placement{0, 580, 1000, 20}));
}

TEST(MainLayout, BarWidthIsAMultipleOfFourFromTheDividedWidth) {
    struct Case {
        int width, barWidth;
    };
    // The bar is width / 50 * 4 in whole numbers: 1049 / 50 = 20 gives 80, and 1050 / 50 = 21
    // gives 84. Below 50 the bar vanishes.
    const Case cases[] = {{1049, 80}, {1050, 84}, {49, 0}, {50, 4}, {800, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width);
        const MainLayout l = ComputeMainLayout(c.width, 600, 8);
        EXPECT_EQ(l.buttonBar.width, c.barWidth);
        EXPECT_EQ(l.allTracksButton.width, c.barWidth);
        EXPECT_EQ(l.trackButtons[0].width, c.barWidth);
        EXPECT_EQ(l.diagram.x, c.barWidth);
        EXPECT_EQ(l.diagram.width, c.width - c.barWidth);
    }
}

TEST(MainLayout, LowOrNarrowClientsGetNoNegativeSizes) {
    struct Case {
        int width, height;
    };
    // The fixed bars need 80 + 20 = 100 rows, so height 99 would leave -1 for the diagram, and
    // width 60 would leave -20 beside the 80 wide dial.
    const Case cases[] = {{1000, 80}, {1000, 99}, {1000, 0}, {60, 600}, {0, 0}, {1000, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const MainLayout l = ComputeMainLayout(c.width, c.height, 8);
        for (const Placement& p : AllPlacements(l)) {
            EXPECT_GE(p.width, 0);
            EXPECT_GE(p.height, 0);
        }
    }
    const MainLayout low = ComputeMainLayout(1000, 80, 8);
    EXPECT_EQ(low.buttonBar, (Placement{0, 80, 80, 0}));
    EXPECT_EQ(low.diagram, (Placement{80, 80, 920, 0}));
    EXPECT_EQ(low.trackButtons[7], (Placement{0, 0, 80, 0}));
    // The info line keeps its 20 rows at the bottom edge, 80 - 20 = 60, and so overlaps the top
    // row here.
    EXPECT_EQ(low.info, (Placement{0, 60, 1000, 20}));
}

TEST(MainLayout, ButtonPlacesFollowTheSixteenBitProduct) {
    // 14 x 4900 = 68600 keeps its low word 3064, and 3064 / 17 = 180.
    const MainLayout tall = ComputeMainLayout(1000, 5000, 16);
    EXPECT_EQ(tall.trackButtons[13].y, 180);
    // 13 * 4900 = 63700 still fits in 16 bits, so track 13 is the last one placed by the full
    // product.
    EXPECT_EQ(tall.trackButtons[12].y, (13 * 4900) / 17);
    EXPECT_EQ(tall.trackButtons[15].height, 4900 / 17);

    // A damaged track count neither divides by zero nor places more than 16 buttons.
    const MainLayout damaged = ComputeMainLayout(1000, 600, 65535);
    EXPECT_EQ(damaged.allTracksButton.height, 0);
    EXPECT_EQ(damaged.trackButtons[15], (Placement{0, 0, 80, 0}));
    const MainLayout none = ComputeMainLayout(1000, 600, 0);
    // With no tracks there is one slot, 500 / 1, and the button for all tracks fills the bar.
    EXPECT_EQ(none.allTracksButton, (Placement{0, 0, 80, 500}));
    EXPECT_EQ(none.trackButtons[0], (Placement{}));
}

TEST(MainLayout, MinimumWidthGivesEveryStatusLineItsPixels) {
    struct Case {
        const char* name;
        std::vector<StatusLine> lines;
        int width;
    };
    // A status line is given as its pixels, then its logical width in thousandths of the panel.
    // {100, 200} needs 100 * 1000 / 200 = 500 panel pixels, plus 80 for the dial: 580.
    const Case cases[] = {
        {"none", {}, 80},
        {"exact", {{100, 200}}, 580},
        {"rounded up", {{101, 200}}, 585},
        {"the widest need counts", {{100, 200}, {90, 100}, {10, 352}}, 980},
        {"a box of no width is left out", {{50, 0}, {100, 500}}, 280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int width = MinimumClientWidth(c.lines);
        EXPECT_EQ(width, c.width);
        // At that width each line's box is as wide as its pixels.
        for (const StatusLine& line : c.lines) {
            // A line without width would compare 0 with 50 * 1000 and fail at any client width.
            if (line.logicalWidth > 0) {
                EXPECT_GE(line.logicalWidth * (width - 80), line.pixels * 1000);
            }
        }
    }
}

TEST(MainLayout, MinimumHeightLeavesEveryTrackButtonALine) {
    struct Case {
        uint16_t tracks;
        int height;
    };
    // The height is 100 for the fixed bars plus 16 for each of the tracks + 1 slots: 8 tracks give
    // 100 + 9 * 16 = 244. A count of 300 is held at 16 tracks, hence 372 again.
    const Case cases[] = {{8, 244}, {16, 372}, {0, 116}, {300, 372}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tracks << " tracks");
        const int height = MinimumClientHeight(c.tracks);
        EXPECT_EQ(height, c.height);
        if (c.tracks <= TrackButtonCount) {  // a damaged count only keeps the height bounded
            const MainLayout l = ComputeMainLayout(1000, height, c.tracks);
            EXPECT_GE(l.allTracksButton.height, MinimumButtonHeight);
        }
    }
}

TEST(MainLayout, SavedPlacesOnAScreenAreKeptAndOthersRefused) {
    const std::vector<Placement> screens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* name;
        Placement place;
        bool fits;
    };
    // A place needs enough of its top edge within reach: -600 + 720 leaves 120 columns on screen
    // and is kept, while -750 + 800 leaves 50 and is refused. A top at 1070 is still on the first
    // screen, but with only 10 rows below it.
    const Case cases[] = {
        {"first place", {0, 0, 800, 425}, true},
        {"second screen", {2000, 100, 700, 175}, true},
        {"across both screens", {1500, 30, 1000, 600}, true},
        {"mostly off the left edge, still grabbable", {-600, 30, 720, 400}, true},
        {"only a sliver on the left", {-750, 30, 800, 400}, false},
        {"top above every screen", {100, -30, 800, 425}, false},
        {"top below every screen", {100, 1070, 800, 425}, false},
        {"below the second screen", {2000, 1040, 700, 175}, false},
        {"far away", {5000, 5000, 800, 425}, false},
        {"too small", {100, 100, 5, 5}, false},
        {"negative size", {100, 100, -800, 425}, false},
        {"larger than all screens", {0, 0, 100000, 100000}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlaceFitsScreens(c.place, screens), c.fits);
    }
    // With no screens known, even an ordinary place is refused.
    EXPECT_FALSE(PlaceFitsScreens({0, 0, 800, 425}, {}));
}

}  // namespace
