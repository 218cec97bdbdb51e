#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Key-by-key access to an initialisation file: sections in square brackets, one "key=value" per
// line, lines starting with ';' are comments. Section and key names are compared without regard
// to ASCII case, and the first matching section and key count. Lines may end in LF, CRLF or a lone
// CR, for reading and writing alike.
//
// A value is the text after the first '=' with blanks (spaces and tabs) removed at both ends;
// when what is left is enclosed in a pair of matching double or single quotation marks, the marks
// are dropped.

// A settings file is a few hundred bytes; anything above this is no profile of ours, and reading
// it key by key would cost the start-up seconds and memory.
inline constexpr std::size_t LargestProfileSize = 1024 * 1024;

// The text that a profile file's bytes give its reader: all of them, or none (false, and reason
// says why) when there are more than LargestProfileSize. Every file read goes through it.
bool ParseProfileBytes(std::span<const uint8_t> bytes, std::string& text, std::string& reason);

// The text of the profile file at path: true with its text (empty for a missing file), or false
// with the reason when the file cannot be used: not a regular file (a FIFO, a device, a folder,
// a link to one), larger than LargestProfileSize, or unreadable. Never blocks on the open.
bool ReadProfileFile(const std::string& path, std::string& text, std::string& reason);

// The value of key in section of the file at path, or defaultValue when the file, the section or
// the key is missing, or the file cannot be used (ReadProfileFile). The result holds at most
// maxChars characters: a caller that once passed a buffer of N characters (terminator included)
// passes N - 1, so a buffer of 12 characters reads at most 11 and a buffer of 5 at most 4. The
// default is cut the same way.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t maxChars,
                                    const std::string& path);

// Writes "key=value" into section of the file at path; returns 1 on success, 0 on failure.
// The file and the section are created when missing (a new section goes at the end of the file,
// after a blank line). An existing key's line is replaced where it stands, keeping the key's
// spelling from the file; a new key goes after the last non-blank line of its section. Every other
// line stays byte for byte; new lines take the line ending the file already uses. The new text
// is saved with SaveFileAtomically (links followed, permission bits kept, a write-protected file
// refused), so a failed write leaves the old file as it was. Fails without touching the file for
// an empty section or key name, a section name holding ']', a key holding '=' or starting with
// '[' or ';', any CR or LF in the three texts, or a file that exists but cannot be used
// (ReadProfileFile).
int WritePrivateProfileString(std::string_view section, std::string_view key,
                              std::string_view value, const std::string& path);

// The two functions on the text of a file rather than on the file: the value they would read,
// and the text they would write (nothing when the names or the value are refused).
std::string ProfileValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view defaultValue, std::size_t maxChars);
std::optional<std::string> ProfileWithValue(std::string_view text, std::string_view section,
                                            std::string_view key, std::string_view value);
