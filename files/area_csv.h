#pragma once

#include <string>
#include <string_view>

#include "model/program.h"

// The cam table of a program as CSV text (RFC 4180, UTF-8), for spreadsheets: a header row and
// one row per active area of each track 1..TrackCount, positions counted from 1:
//
//   track,description,first,last,first degrees,last degrees
//
// The degrees are the angles of the area's edges, for people; reading ignores them. With the
// semicolon, which spreadsheets of comma-decimal countries use, they have a decimal comma.

enum class CsvDelimiter : char { Comma = ',', Semicolon = ';' };
// A byte order mark first tells spreadsheets that the text is UTF-8.
enum class CsvByteOrderMark { Without, With };

// The header row and the areas of record, each line ended by CR LF. A description is the track's
// slot converted from Windows-1252; a field with the delimiter, a quote or a line break in it is
// quoted.
std::string AreaTableCsv(const ProgramRecord& record, CsvDelimiter delimiter = CsvDelimiter::Comma,
                         CsvByteOrderMark mark = CsvByteOrderMark::Without);

struct AreaTableRead {
    std::string error;  // "line 7: last position 5000 is beyond 4096"; empty when read
    bool ok() const { return error.empty(); }
};

// Reads such a table onto record. The header names the columns, in any order and case: track,
// first and last are needed, description may be left out, the degree columns are ignored and any
// other name is refused. Rows may come in any order; a row whose last position lies below its
// first is an area across the end of the revolution. The table is the whole truth about tracks
// 1..TrackCount over the first PositionCount positions: a track without a row ends up with no
// area. With a description column, a track with rows takes its description from them (the same
// on each of its rows), converted to Windows-1252; one that differs from the slot's text may have
// up to DescriptionLength characters, one equal to it leaves the slot's bytes as they are.
// Tolerated: a UTF-8 byte order mark, CR LF, LF or CR line ends, empty lines at the end and blank
// rows (only delimiters) anywhere, as spreadsheets leave them. On an error, which names the line
// and the column, record is left as it was; a header that holds the other delimiter adds a hint
// to whatever error follows, and a field quoted in an error is cut to a few dozen characters.
AreaTableRead ReadAreaTableCsv(std::string_view text, ProgramRecord& record,
                               CsvDelimiter delimiter = CsvDelimiter::Comma);
