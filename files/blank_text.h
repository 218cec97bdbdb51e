#pragma once

#include <string>
#include <string_view>

// Small pieces of text handling that the readers of our line-based files share: blanks are spaces
// and tabs, and letter case is ASCII's alone, whatever the locale.

bool IsBlank(char c);
// The text without the blanks at both ends.
std::string_view TrimBlanks(std::string_view text);
char LowerAscii(char c);
std::string LowerAscii(std::string text);
