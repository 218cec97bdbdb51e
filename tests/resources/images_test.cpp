#include "resources/images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

uint32_t Alpha(uint32_t argb) {
    return argb >> 24;
}

TEST(Icons, BothIconsAreWholePictures) {
    for (std::string_view name : {"ICON_1", "ICON_2"}) {
        SCOPED_TRACE(name);
        const ImageResource* icon = FindIcon(name);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->name, name);
        EXPECT_EQ(icon->width, 32);
        EXPECT_EQ(icon->height, 32);
        ASSERT_EQ(icon->pixels.size(), static_cast<size_t>(icon->width * icon->height));
        for (uint32_t p : icon->pixels) {
            EXPECT_TRUE(Alpha(p) == 0 || Alpha(p) == 0xFF) << std::hex << p;
        }
        const auto opaque = std::count_if(icon->pixels.begin(), icon->pixels.end(),
                                          [](uint32_t p) { return Alpha(p) == 0xFF; });
        EXPECT_GT(opaque, 32 * 32 / 2);
    }
    EXPECT_NE(FindIcon("ICON_1")->pixels.data(), FindIcon("ICON_2")->pixels.data());
}

TEST(Icons, UnknownNameGivesNull) {
    for (std::string_view name : {"", "ICON_3", "icon_1", "ICON_1 "}) {
        EXPECT_EQ(FindIcon(name), nullptr) << '"' << name << '"';
    }
}

class DragCursor : public testing::TestWithParam<int> {};

TEST_P(DragCursor, IsMonochromeWithItsHotSpotOnTheShape) {
    const CursorResource* cursor = FindCursor(GetParam());
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->id, GetParam());
    EXPECT_EQ(cursor->width, 32);
    EXPECT_EQ(cursor->height, 32);
    ASSERT_EQ(cursor->pixels.size(), static_cast<size_t>(cursor->width * cursor->height));
    // The hot spot is the top left corner.
    EXPECT_EQ(cursor->hotX, 0);
    EXPECT_EQ(cursor->hotY, 0);
    bool shapeNearHotSpot = false;
    for (int y = 0; y < cursor->height; ++y) {
        for (int x = 0; x < cursor->width; ++x) {
            const uint32_t p = cursor->pixels[y * cursor->width + x];
            EXPECT_TRUE(p == 0 || p == 0xFF000000 || p == 0xFFFFFFFF)
                << x << "," << y << ": " << std::hex << p;
            if (Alpha(p) != 0 && std::abs(x - cursor->hotX) <= 3 &&
                std::abs(y - cursor->hotY) <= 3) {
                shapeNearHotSpot = true;
            }
        }
    }
    EXPECT_TRUE(shapeNearHotSpot);
}

INSTANTIATE_TEST_SUITE_P(SetClearAndView, DragCursor, testing::Values(106, 107, 108));

TEST(DragCursors, UnknownNumberGivesNull) {
    for (int id : {0, 105, 109, -106}) {
        EXPECT_EQ(FindCursor(id), nullptr) << id;
    }
}

// The set and clear cursors share the arrow; their bars are each other's negative: solid ends
// and a hatched middle for setting, a solid middle and hatched ends for clearing.
struct Bar {
    bool endsSolid = true, middleSolid = true;
};

Bar ReadBar(const CursorResource& cursor) {
    Bar bar;
    const auto at = [&](int x, int y) { return cursor.pixels[y * cursor.width + x]; };
    for (int y = cursor.height / 2; y < cursor.height; ++y) {
        const bool interior = std::any_of(cursor.pixels.begin() + y * cursor.width,
                                          cursor.pixels.begin() + (y + 1) * cursor.width,
                                          [](uint32_t p) { return p == 0xFFFFFFFF; });
        if (!interior) {
            continue;
        }
        for (int x : {2, 3, 4, 5, 26, 27, 28, 29}) {
            bar.endsSolid = bar.endsSolid && at(x, y) == 0xFF000000;
        }
        for (int x = 13; x <= 18; ++x) {
            bar.middleSolid = bar.middleSolid && at(x, y) == 0xFF000000;
        }
    }
    return bar;
}

TEST(DragCursors, SetAndClearShareTheArrowAndDifferInTheBar) {
    const CursorResource* set = FindCursor(106);
    const CursorResource* clear = FindCursor(107);
    ASSERT_NE(set, nullptr);
    ASSERT_NE(clear, nullptr);
    const size_t half = set->pixels.size() / 2;
    EXPECT_TRUE(std::equal(set->pixels.begin(), set->pixels.begin() + half, clear->pixels.begin()));
    const Bar setBar = ReadBar(*set);
    const Bar clearBar = ReadBar(*clear);
    EXPECT_TRUE(setBar.endsSolid);
    EXPECT_FALSE(setBar.middleSolid);
    EXPECT_TRUE(clearBar.middleSolid);
    EXPECT_FALSE(clearBar.endsSolid);
}

}  // namespace
