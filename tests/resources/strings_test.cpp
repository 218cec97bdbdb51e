#include "resources/strings.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Every number the editor loads from the string table.
const std::set<int> LoadedNumbers = {
    800, 801, 802, 803, 804, 805, 806, 807, 816, 817, 818, 819, 820, 821, 822, 831,
    834, 848, 849, 850, 851, 852, 853, 854, 855, 856, 864, 872, 873, 874, 875, 876,
    877, 878, 879, 880, 881, 882, 883, 884, 885, 886, 887, 888, 889, 890, 891, 892,
};

TEST(StringTable, KeyTextsReadExactlyAsTheProgramShowsThem) {
    struct Case {
        int id;
        std::string_view text;
    };
    const Case cases[] = {
        {800, "Save actual file ?"},
        {804, "Save actual file ?"},
        {806, "Error creating file"},
        {807, "File could not be loaded"},
        {819, "Error while transmissionof data"},
        {822, "Data transmission is running... "},
        {854, " 1234 5678"},
        {883, "Only even numbers for symetric gray-code allowed !"},
        {884, "TIP"},
        {885, "Could not open serial interface. Please choose another one."},
        {886, "Wrong version of file !"},
        {887, "No connection to KMr !"},
        {864, "RIRIDIRU"},
        {888, "diza_eng.hlp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(StringText(c.id), c.text);
    }
}

TEST(StringTable, ExactlyTheLoadedNumbersHaveATextThatFitsASlot) {
    for (int id = 700; id <= 1000; ++id) {
        SCOPED_TRACE(id);
        const std::string_view text = StringText(id);
        EXPECT_EQ(!text.empty(), LoadedNumbers.contains(id));
        EXPECT_LE(text.size(), 255u);  // a text slot holds 255 characters and the terminator
    }
}

TEST(StringTable, UnknownNumberGivesEmptyText) {
    for (int id : {0, -1, 100000}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(StringText(id).empty());
    }
}

}  // namespace
