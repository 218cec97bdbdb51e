/*
 * Looks up program texts by number in a constant table. The lookup is a binary search, so it
 * depends on ascending numbers, which a compile-time check enforces. Texts come back as stored:
 * placeholders such as %d are left for the caller to fill.
 */
#include "resources/strings.h"

#include <algorithm>
#include <iterator>

namespace {

struct StringEntry {
    int id;
    std::string_view text;
};

// Texts exactly as the program shows them, misspellings and trailing blanks included.
// Sorted by number for the lookup.
constexpr StringEntry StringTable[] = {
    {800, "Save actual file ?"},
    {801, "Open new file"},
    {802, "Open KMr-file"},
    {803, "Save KMr-file"},
    {804, "Save actual file ?"},
    {805, "Program end"},
    {806, "Error creating file"},
    {807, "File could not be loaded"},
    {816, "Start"},
    {817, "Cancel"},
    {818, "Take over"},
    {819, "Error while transmissionof data"},
    {820, "Error"},
    {821, "Data transmission finished!"},
    {822, "Data transmission is running... "},
    {831, "OK"},
    {834, "Working on data..."},
    {848, "Absolute pos."},
    {849, "Grid pos."},
    {850, "Zero point"},
    {851, "Code rise"},
    {852, "Width"},
    {853, "Range"},
    {854, " 1234 5678"},  // the track numbers of this build's 8 tracks
    {855, "right (CW)"},
    {856, "left (CCW)"},
    {864, "RIRIDIRU"},
    {872, "Tracks"},
    {873, "Act. position:"},
    {874, "Zero point:"},
    {875, "Code rise:"},
    {876, "Window too large for complete representation"},
    {877, "Set track"},
    {878, "Delete track"},
    {879, "Position"},
    {880, "Track"},
    {881, "Change viewing area"},
    {882, "Are you sure ?"},
    {883, "Only even numbers for symetric gray-code allowed !"},
    {884, "TIP"},
    {885, "Could not open serial interface. Please choose another one."},
    {886, "Wrong version of file !"},
    {887, "No connection to KMr !"},
    {888, "diza_eng.hlp"},
    {889,
     "%d of the %d blocks read from KMr were damaged (wrong check byte). The program may be "
     "wrong.\n\nTake it anyway?"},
    {890, "  -  damaged read: %d of %d blocks"},
    {891, "  -  no connection since %s"},
    {892, "no connection"},
};

constexpr bool ById(const StringEntry& a, const StringEntry& b) {
    return a.id < b.id;
}
// Equal numbers count as a fault too, so a duplicate is caught as well as a misplaced entry.
constexpr bool NotAscending(const StringEntry& a, const StringEntry& b) {
    return a.id >= b.id;
}
// Finding no faulty neighbouring pair yields the end of the table. A new entry put in the wrong
// place therefore stops the build instead of breaking the search.
static_assert(std::adjacent_find(std::begin(StringTable), std::end(StringTable), NotAscending) ==
              std::end(StringTable));

}  // namespace

std::string_view StringText(int id) {
    // Finds the first entry whose number is not below id; the probe's empty text plays no part in
    // the comparison.
    const auto found =
        std::lower_bound(std::begin(StringTable), std::end(StringTable), StringEntry{id, {}}, ById);
    // Gaps need the second test: 808 lands on the entry for 816 and gives an empty view. A number
    // above 892 reaches the end, which must be ruled out before found is dereferenced.
    if (found == std::end(StringTable) || found->id != id) {
        return {};
    }
    // The view refers to a string literal, so it stays valid for the whole run.
    return found->text;
}
