#pragma once

#include <string>
#include <string_view>

// File names are the system's bytes wherever the editor keeps one, so that a name which is not
// valid text (a byte 0xFF on Linux) still opens the file it names. Qt holds names as text and
// cannot carry such bytes: the platform converts at its edge (file dialog, drops), and a name
// shown to a person goes through FileNameText.

// The name as text for a title or a message (UTF-8); bytes that the system's encoding does not
// give a character show as U+FFFD.
std::string FileNameText(std::string_view systemName);
