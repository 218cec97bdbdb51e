/*
 * Copies string-table texts into static buffers, so callers free nothing.
 */
#include "ui/text.h"

#include <algorithm>
#include <array>

#include "resources/strings.h"

namespace {

std::array<std::array<char, TextSlotSize>, TextSlotCount> TextSlots{};

}  // namespace

std::string_view LoadText(int id, int slot) {
    if (slot < 1 || slot > TextSlotCount) {
        return {};
    }
    std::array<char, TextSlotSize>& buffer = TextSlots[static_cast<size_t>(slot - 1)];
    const std::string_view text = StringText(id);
    // Leaves room for the terminator: 300 characters are cut to 255.
    const size_t count = std::min(text.size(), buffer.size() - 1);
    std::copy_n(text.data(), count, buffer.data());
    // Not counted in the returned view, but lets its data() serve as a C string.
    buffer[count] = '\0';
    return std::string_view(buffer.data(), count);
}
