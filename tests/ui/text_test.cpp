/*
 * Checks that LoadText keeps one text per slot: an earlier view still reads the same after other
 * slots are loaded.
 */
#include "ui/text.h"

#include <gtest/gtest.h>

#include <string>

TEST(LoadText, EachSlotKeepsItsTextUntilItIsLoadedAgain) {
    const std::string_view message = LoadText(882, 1);
    const std::string_view caption = LoadText(805, 2);
    EXPECT_EQ(message, "Are you sure ?");
    EXPECT_EQ(caption, "Program end");
    LoadText(864, 3);
    EXPECT_EQ(message, "Are you sure ?");
    EXPECT_EQ(LoadText(888, 1), "diza_eng.hlp");  // the same slot, loaded again
    EXPECT_EQ(caption, "Program end");
}

TEST(LoadText, UnknownTextsAndSlotsGiveEmptyTexts) {
    // Fills slot 5 first, so that the empty text below shows the slot being emptied.
    EXPECT_EQ(LoadText(888, 5), "diza_eng.hlp");
    EXPECT_EQ(LoadText(1, 5), "");  // no such string: the slot is emptied
    EXPECT_EQ(LoadText(888, 0), "");
    EXPECT_EQ(LoadText(888, 6), "");
    EXPECT_EQ(LoadText(888, -1), "");
}
