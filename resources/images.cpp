#include "resources/images.h"

#include <array>

namespace {

// Every picture is 32 x 32 pixels, drawn as one string per row with a small palette.
constexpr int Side = 32;
using Art = std::array<std::string_view, Side>;

struct Decoded {
    std::array<uint32_t, Side * Side> pixels{};
    bool valid = true;  // every row has Side characters, all of them in the palette
};

constexpr uint32_t Transparent = 0x00000000;
constexpr uint32_t Unknown = 0x00FFFFFF;  // never a palette colour: marks a typing error

// '.' transparent, K black, W white, L light grey, T and B the default colours of set and
// cleared tracks, R red.
constexpr uint32_t PaletteColour(char c) {
    switch (c) {
        case '.':
            return Transparent;
        case 'K':
            return 0xFF000000;
        case 'W':
            return 0xFFFFFFFF;
        case 'L':
            return 0xFFC0C0C0;
        case 'T':
            return 0xFF00C0C0;
        case 'B':
            return 0xFF0000C0;
        case 'R':
            return 0xFFFF0000;
        default:
            return Unknown;
    }
}

constexpr Decoded Decode(const Art& art) {
    Decoded d;
    for (int y = 0; y < Side; ++y) {
        if (art[y].size() != Side) {
            d.valid = false;
            continue;
        }
        for (int x = 0; x < Side; ++x) {
            const uint32_t colour = PaletteColour(art[y][x]);
            d.valid = d.valid && colour != Unknown;
            d.pixels[y * Side + x] = colour;
        }
    }
    return d;
}

// The program's icon: a cam disc with its areas on the outer ring and a hand.
// clang-format off
constexpr Decoded Icon1 = Decode(Art{
    "................................",
    "...........KKKKKKKKKK...........",
    ".........KKKBBBBBBBBKKK.........",
    ".......KKKBBBBBBBBBBBBKKK.......",
    "......KKBBBBBBBBBBBBBBBTKK......",
    ".....KKBBBBBBBBBBBBBBBTTTKK.....",
    "....KKBBBBBBBKKKKKKBBTTTTTKK....",
    "...KKBBBBBBKKKLLLLKKKTTTTTTKK...",
    "...KBBBBBKKLLLLLLLLLLKKTTTTTK...",
    "..KKBBBBKKLLLLLLLLLLLLKKTTTTKK..",
    "..KBBBBBKLLLLLLLLLLLLLLKTTTTTK..",
    ".KKBBBBKLLLLLLLLLLLLLLLRKTTTTKK.",
    ".KBBBBBKLLLLLLLLLLLLLLRRKTTTTTK.",
    ".KBBBBKKLLLLLLLLLLLLRRRLKKTTTTK.",
    ".KBBBBKLLLLLLLKKKKRRRRLLLKTTTTK.",
    ".KBBBBKLLLLLLLKKKKRRLLLLLKTTTTK.",
    ".KBBBBKLLLLLLLKKKKLLLLLLLKTTTTK.",
    ".KBBBBKLLLLLLLKKKKLLLLLLLKTTTTK.",
    ".KTTTTKKLLLLLLLLLLLLLLLLKKTTTTK.",
    ".KTTTTTKLLLLLLLLLLLLLLLLKTTTTTK.",
    ".KKTTTTKLLLLLLLLLLLLLLLLKTTTTKK.",
    "..KTTTTTKLLLLLLLLLLLLLLKTTTTTK..",
    "..KKTTTTKKLLLLLLLLLLLLKKTTTTKK..",
    "...KTTTTTKKLLLLLLLLLLKKTTTTTK...",
    "...KKTTTTBBKKKLLLLKKKTTTTTTKK...",
    "....KKTTBBBBBKKKKKKBBTTTTTKK....",
    ".....KKBBBBBBBBBBBBBBBTTTKK.....",
    "......KKBBBBBBBBBBBBBBBTKK......",
    ".......KKKBBBBBBBBBBBBKKK.......",
    ".........KKKBBBBBBBBKKK.........",
    "...........KKKKKKKKKK...........",
    "................................",
});
// clang-format on
static_assert(Icon1.valid);

// The About box's picture: the track diagram with its ruler and four tracks.
// clang-format off
constexpr Decoded Icon2 = Decode(Art{
    "................................",
    "................................",
    "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK",
    "KLKLLLKLLLKLLLKLLLKLLLKLLLKLLLKK",
    "KLKLLLKLLLKLLLKLLLKLLLKLLLKLLLKK",
    "KLKLLLKLLLKLLLKLLLKLLLKLLLKLLLKK",
    "KLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLK",
    "KLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLK",
    "KLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLK",
    "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK",
    "KBBTTTTTTTTBBBBBBBBBTTTTTTTTBBBK",
    "KBBTTTTTTTTBBBBBBBBBTTTTTTTTBBBK",
    "KBBTTTTTTTTBBBBBBBBBTTTTTTTTBBBK",
    "KBBTTTTTTTTBBBBBBBBBTTTTTTTTBBBK",
    "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK",
    "KBBBBBTTTTTTTTTTTBBBBBBBBBBBBBBK",
    "KBBBBBTTTTTTTTTTTBBBBBBBBBBBBBBK",
    "KBBBBBTTTTTTTTTTTBBBBBBBBBBBBBBK",
    "KBBBBBTTTTTTTTTTTBBBBBBBBBBBBBBK",
    "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK",
    "KTTTTBBBBBBBTTTTTTTTTTTTTTTTTTTK",
    "KTTTTBBBBBBBTTTTTTTTTTTTTTTTTTTK",
    "KTTTTBBBBBBBTTTTTTTTTTTTTTTTTTTK",
    "KTTTTBBBBBBBTTTTTTTTTTTTTTTTTTTK",
    "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK",
    "KBBBBBBBBTTTTTTTTTTTTTTBBBBBBBBK",
    "KBBBBBBBBTTTTTTTTTTTTTTBBBBBBBBK",
    "KBBBBBBBBTTTTTTTTTTTTTTBBBBBBBBK",
    "KBBBBBBBBTTTTTTTTTTTTTTBBBBBBBBK",
    "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK",
    "................................",
    "................................",
});
// clang-format on
static_assert(Icon2.valid);

// The two drag cursors: the same arrow above a bar that tells what the drag does.
constexpr int ArrowRows = 21;
constexpr int BarRows = 8;
constexpr std::string_view BlankRow = "................................";

// clang-format off
constexpr std::array<std::string_view, ArrowRows> Arrow{
    "K...............................",
    "KK..............................",
    "KWK.............................",
    "KWWK............................",
    "KWWWK...........................",
    "KWWWWK..........................",
    "KWWWWWK.........................",
    "KWWWWWWK........................",
    "KWWWWWWWK.......................",
    "KWWWWWWWWK......................",
    "KWWWWWKKKKK.....................",
    "KWWKWWK.........................",
    "KWK.KWWK........................",
    "KK..KWWK........................",
    "K....KWWK.......................",
    ".....KWWK.......................",
    "......KK........................",
    "................................",
    "................................",
    "................................",
    "................................",
};
// clang-format on

constexpr Art DragCursorArt(const std::array<std::string_view, BarRows>& bar) {
    Art art{};
    for (int y = 0; y < Side; ++y) {
        art[y] = y < ArrowRows ? Arrow[y] : y < ArrowRows + BarRows ? bar[y - ArrowRows] : BlankRow;
    }
    return art;
}

// Left drag, sets areas: a bar with solid ends and a hatched middle.
// clang-format off
constexpr Decoded SetCursor = Decode(DragCursorArt({
    ".KKKKKKKKKKKKKKKKKKKKKKKKKKKKKK.",
    ".KKKKKKKKWKWWWKWWWKWWWKKKKKKKKK.",
    ".KKKKKKKKKWWWKWWWKWWWKWKKKKKKKK.",
    ".KKKKKKKKWWWKWWWKWWWKWWKKKKKKKK.",
    ".KKKKKKKKWWKWWWKWWWKWWWKKKKKKKK.",
    ".KKKKKKKKWKWWWKWWWKWWWKKKKKKKKK.",
    ".KKKKKKKKKWWWKWWWKWWWKWKKKKKKKK.",
    ".KKKKKKKKKKKKKKKKKKKKKKKKKKKKKK.",
}));
// clang-format on
static_assert(SetCursor.valid);

// Right drag, clears areas: a bar with a solid middle and hatched ends.
// clang-format off
constexpr Decoded ClearCursor = Decode(DragCursorArt({
    ".KKKKKKKKKKKKKKKKKKKKKKKKKKKKKK.",
    ".KKWWWKWWWKKKKKKKKKKKWKWWWKWWWK.",
    ".KWWWKWWWKWKKKKKKKKKKKWWWKWWWKK.",
    ".KWWKWWWKWWKKKKKKKKKKWWWKWWWKWK.",
    ".KWKWWWKWWWKKKKKKKKKKWWKWWWKWWK.",
    ".KKWWWKWWWKKKKKKKKKKKWKWWWKWWWK.",
    ".KWWWKWWWKWKKKKKKKKKKKWWWKWWWKK.",
    ".KKKKKKKKKKKKKKKKKKKKKKKKKKKKKK.",
}));
// clang-format on
static_assert(ClearCursor.valid);

// Drag in the ruler strip, chooses the viewing range: a magnifying glass.
// clang-format off
constexpr Decoded ViewCursor = Decode(Art{
    "................................",
    ".....KKKKKKK....................",
    "...KKKKKKKKKKK..................",
    "..KKKKWWWWWKKKK.................",
    "..KKKWWWWWWWKKK.................",
    ".KKKWWWWWWWWWKKK................",
    ".KKWWWWWWWWWWWKK................",
    ".KKWWWWWWWWWWWKK................",
    ".KKWWWWWWWWWWWKK................",
    ".KKWWWWWWWWWWWKK................",
    ".KKWWWWWWWWWWWKK................",
    ".KKKWWWWWWWWWKKK................",
    "..KKKWWWWWWWKKK.................",
    "..KKKKWWWWWKKKK.................",
    "...KKKKKKKKKKKKK................",
    ".....KKKKKKK..KKK...............",
    "...............KKK..............",
    "................KKK.............",
    ".................KKK............",
    "..................KKK...........",
    "...................KKK..........",
    "....................KKK.........",
    ".....................KKK........",
    "......................KKK.......",
    ".......................KKK......",
    "........................KKK.....",
    ".........................KKK....",
    "..........................K.....",
    "................................",
    "................................",
    "................................",
    "................................",
});
// clang-format on
static_assert(ViewCursor.valid);

const ImageResource Icons[] = {
    {"ICON_1", Side, Side, Icon1.pixels},
    {"ICON_2", Side, Side, Icon2.pixels},
};

// Monochrome cursors that point with their top left corner.
const CursorResource Cursors[] = {
    {106, Side, Side, 0, 0, SetCursor.pixels},
    {107, Side, Side, 0, 0, ClearCursor.pixels},
    {108, Side, Side, 0, 0, ViewCursor.pixels},
};

}  // namespace

const ImageResource* FindIcon(std::string_view name) {
    for (const ImageResource& icon : Icons) {
        if (icon.name == name) {
            return &icon;
        }
    }
    return nullptr;
}

const CursorResource* FindCursor(int id) {
    for (const CursorResource& cursor : Cursors) {
        if (cursor.id == id) {
            return &cursor;
        }
    }
    return nullptr;
}
