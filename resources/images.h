#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Icons and cursors as pixel data. Pixels are 0xAARRGGBB, row by row from the top; alpha 0 is
// transparent, 0xFF opaque.

struct ImageResource {
    std::string_view name;  // "ICON_1", "ICON_2"
    int width, height;
    std::span<const uint32_t> pixels;
};

struct CursorResource {
    int id;  // 106, 107, 108
    int width, height;
    int hotX, hotY;  // the pixel that points
    std::span<const uint32_t> pixels;
};

// The icon of that name, or nullptr.
const ImageResource* FindIcon(std::string_view name);
// The cursor of that number, or nullptr.
const CursorResource* FindCursor(int id);
