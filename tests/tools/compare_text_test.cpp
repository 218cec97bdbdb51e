#include <gtest/gtest.h>

#include "tools/kmrtool/compare.h"

namespace {

// A verify names where the first differing area begins, however many positions it spans.
TEST(CompareText, FirstDifferenceNamesWhereTheFirstAreaBegins) {
    ProgramComparison comparison;
    comparison.positionCount = 360;
    comparison.tracks = {{3, {{{101, 105}, ProgramSide::Second}, {{200, 210}, ProgramSide::First}}},
                         {5, {{{1, 1}, ProgramSide::First}}}};
    EXPECT_EQ(FirstDifference(comparison, "A.KMZ", "the controller"),
              "track 3 differs at position 0101 (100.00 deg), on in the controller");
}

}  // namespace
