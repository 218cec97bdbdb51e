#pragma once

#include <algorithm>
#include <string_view>

// Set by --quick, for CI, which only sees that every benchmark still runs through: each then
// runs for a moment, and its figures say nothing.
inline bool QuickRun = false;

// Takes --quick out of the arguments, setting QuickRun when it was there.
inline void TakeQuickOption(int& argc, char** argv) {
    char** end = std::remove(argv + 1, argv + argc, std::string_view("--quick"));
    QuickRun = QuickRun || end != argv + argc;
    argc = static_cast<int>(end - argv);
}
