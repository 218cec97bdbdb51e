#include "ui/layout.h"

#include <gtest/gtest.h>

#include <vector>

// Found by the test library next to the type, for readable failures.
void PrintTo(const Placement& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ") " << p.width << " x " << p.height;
}

namespace {

std::vector<Placement> AllPlacements(const MainLayout& l) {
    std::vector<Placement> all{l.statusPanel, l.buttonBar, l.allTracksButton,
                               l.diagram,     l.info,      l.dial};
    all.insert(all.end(), l.trackButtons.begin(), l.trackButtons.end());
    return all;
}

TEST(MainLayout, EightTracksInAThousandBySixHundredClient) {
    const MainLayout l = ComputeMainLayout(1000, 600, 8);
    EXPECT_EQ(l.statusPanel, (Placement{0, 0, 920, 80}));
    EXPECT_EQ(l.dial, (Placement{920, 0, 80, 80}));
    EXPECT_EQ(l.buttonBar, (Placement{0, 80, 80, 500}));
    EXPECT_EQ(l.allTracksButton, (Placement{0, 0, 80, 55}));
    const int buttonY[] = {55, 111, 166, 222, 277, 333, 388, 444};
    for (int t = 1; t <= 8; ++t) {
        SCOPED_TRACE(testing::Message() << "track " << t);
        EXPECT_EQ(l.trackButtons[t - 1], (Placement{0, buttonY[t - 1], 80, 55}));
    }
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
    EXPECT_EQ(low.info, (Placement{0, 60, 1000, 20}));
}

TEST(MainLayout, ButtonPlacesFollowTheSixteenBitProduct) {
    // 14 x 4900 = 68600 keeps its low word 3064, and 3064 / 17 = 180.
    const MainLayout tall = ComputeMainLayout(1000, 5000, 16);
    EXPECT_EQ(tall.trackButtons[13].y, 180);
    EXPECT_EQ(tall.trackButtons[12].y, (13 * 4900) / 17);
    EXPECT_EQ(tall.trackButtons[15].height, 4900 / 17);

    // A damaged track count neither divides by zero nor places more than 16 buttons.
    const MainLayout damaged = ComputeMainLayout(1000, 600, 65535);
    EXPECT_EQ(damaged.allTracksButton.height, 0);
    EXPECT_EQ(damaged.trackButtons[15], (Placement{0, 0, 80, 0}));
    const MainLayout none = ComputeMainLayout(1000, 600, 0);
    EXPECT_EQ(none.allTracksButton, (Placement{0, 0, 80, 500}));
    EXPECT_EQ(none.trackButtons[0], (Placement{}));
}

}  // namespace
