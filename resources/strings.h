#pragma once

#include <string_view>

// The numbered texts of the string table; an empty view for a number that has none.
std::string_view StringText(int id);
