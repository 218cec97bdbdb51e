/*
 * Checks the CSV form of a program's area table in both directions: AreaTableCsv writes the areas
 * of the tracks as rows, and ReadAreaTableCsv puts such rows back into a record. The tests build
 * records with MakeRecord, SetArea and SetSlotText and compare written text byte for byte. A read
 * is judged by its returned error, where an empty string means success, and by the record
 * afterwards. EdgePrograms and Scrambled feed the round trip, which starts from a table that is
 * wrong wherever the program uses it. A failed read must leave the record untouched, so the error
 * tests compare it whole.
 */
#include "files/area_csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/areas.h"

namespace {

// Gives the slot of each possible track a default text, "B1" for track 1 and so on, also above the
// track count. Tests that expect "B1" after a read rely on it. The table stays as ProgramRecord
// makes it, and the expected rows hold only if that is without areas.
ProgramRecord MakeRecord(uint16_t positions, uint16_t tracks) {
    ProgramRecord record;
    record.PositionCount = positions;
    record.TrackCount = tracks;
    for (std::size_t n = 1; n <= MaxTracks; ++n) {
        SetSlotText(record.TrackDescription[n - 1], "B" + std::to_string(n));
    }
    return record;
}

// Passing the position count keeps words of the table beyond it out of the result. Positions count
// from 1, and both ends belong to the area, so {180, 180} is one position.
std::vector<ActiveArea> Areas(const ProgramRecord& record, unsigned track) {
    return ListAreas(track, record.TrackTable, record.PositionCount);
}

// 360 positions: track 1 across the end of the revolution, track 3 at one position with a
// description that needs quotes, track 2 without areas.
ProgramRecord SmallProgram() {
    // With 360 positions one position spans one degree, so the expected angles can be checked by
    // eye.
    ProgramRecord record = MakeRecord(360, 8);
    SetArea(1, {1, 90}, record.TrackTable);
    // This area and the one above meet across the end of the revolution, yet the writer is
    // expected to give two rows, 1 to 90 and 351 to 360, and not one that wraps.
    SetArea(1, {351, 360}, record.TrackTable);
    SetArea(3, {180, 180}, record.TrackTable);
    // Holds a quote and both delimiters, so the field needs quoting whichever delimiter is chosen,
    // and the inner quote must come out doubled.
    SetSlotText(record.TrackDescription[2], "A\"b;c,d");
    return record;
}

TEST(AreaCsvTest, WritesTheHeaderAndOneRowPerAreaWithTheAnglesOfItsEdges) {
    // An area starts at the leading edge of its first position and ends at the trailing edge of
    // its last: (first - 1) * 360 / count and last * 360 / count. Position 180 of 360 thus runs
    // from 179.00 to 180.00, and 351 to 360 from 350.00 to 360.00.
    EXPECT_EQ(AreaTableCsv(SmallProgram()),
              "track,description,first,last,first degrees,last degrees\r\n"
              "1,B1,1,90,0.00,90.00\r\n"
              "1,B1,351,360,350.00,360.00\r\n"
              "3,\"A\"\"b;c,d\",180,180,179.00,180.00\r\n");
    // Spreadsheets that separate with semicolons read the decimal comma as a number.
    EXPECT_EQ(AreaTableCsv(SmallProgram(), CsvDelimiter::Semicolon),
              "track;description;first;last;first degrees;last degrees\r\n"
              "1;B1;1;90;0,00;90,00\r\n"
              "1;B1;351;360;350,00;360,00\r\n"
              "3;\"A\"\"b;c,d\";180;180;179,00;180,00\r\n");
    // The mark is the three UTF-8 bytes in front of the text; the rest must not change.
    EXPECT_EQ(AreaTableCsv(SmallProgram(), CsvDelimiter::Comma, CsvByteOrderMark::With),
              "\xEF\xBB\xBF" + AreaTableCsv(SmallProgram()));
}

TEST(AreaCsvTest, DescriptionsAreWrittenAsUtf8AndLineBreaksQuoted) {
    // Each of 100 positions spans 3.6 degrees, so the area 5 to 6 runs from 4 * 3.6 = 14.40 to 6 *
    // 3.6 = 21.60.
    ProgramRecord record = MakeRecord(100, 8);
    SetArea(1, {5, 6}, record.TrackTable);
    SetArea(2, {7, 7}, record.TrackTable);
    // The slot holds one Windows-1252 byte for the u with dots; the CSV must hold its two UTF-8
    // bytes.
    SetSlotText(record.TrackDescription[0], "D\xFCse");
    SetSlotText(record.TrackDescription[1], "a\r\nb");
    EXPECT_EQ(AreaTableCsv(record, CsvDelimiter::Semicolon),
              "track;description;first;last;first degrees;last degrees\r\n"
              "1;Düse;5;6;14,40;21,60\r\n"
              "2;\"a\r\nb\";7;7;21,60;25,20\r\n");
}

TEST(AreaCsvTest, OnlyTheTracksOfTheTrackCountAreWritten) {
    ProgramRecord record = MakeRecord(100, 4);
    SetArea(4, {1, 2}, record.TrackTable);
    // Track 5 has bits in the table but lies above the track count of 4, so no row may appear for
    // it.
    SetArea(5, {1, 2}, record.TrackTable);
    EXPECT_EQ(AreaTableCsv(record),
              "track,description,first,last,first degrees,last degrees\r\n"
              "4,B4,1,2,0.00,7.20\r\n");
}

// The tracks of the table turned upside down over the table's positions: reading must clear
// what the table does not hold as well as set what it does.
ProgramRecord Scrambled(ProgramRecord record) {
    // One bit for each track in use: 4 tracks give 0x000F, 16 give 0xFFFF. The shift is done in
    // unsigned int, so shifting by 16 is still well defined.
    const auto mask = static_cast<PositionWord>((1u << record.TrackCount) - 1u);
    for (std::size_t i = 0; i < record.PositionCount; ++i) {
        // Bits above the track count and words past the position count stay as they are, because a
        // read must not touch them and so could not repair them.
        record.TrackTable[i] ^= mask;
    }
    return record;
}

std::vector<ProgramRecord> EdgePrograms() {
    std::vector<ProgramRecord> programs{SmallProgram()};

    // The smallest revolution: one position is both the first and the last, with the lowest and
    // the highest of eight tracks on.
    ProgramRecord one = MakeRecord(1, 8);
    SetArea(1, {1, 1}, one.TrackTable);
    SetArea(8, {1, 1}, one.TrackTable);
    programs.push_back(one);

    // Every track of the largest table on, and one track of 2048 areas.
    ProgramRecord full = MakeRecord(4096, 16);
    full.TrackTable.fill(0xFFFF);
    // Clearing every second position leaves the others standing alone, 4096 / 2 = 2048 areas of
    // one position each. The counter ends at 4098, which still fits in 16 bits.
    for (uint16_t p = 2; p <= 4096; p += 2) {
        ClearTrackBit(full.TrackTable, p - 1u, 7);
    }
    programs.push_back(full);

    // 16 tracks with descriptions of every kind: quotes and both delimiters, a line break, a
    // character beyond ASCII, an undefined byte, a slot of ten bytes without terminator, an
    // empty one, and bytes after the terminator.
    ProgramRecord sixteen = MakeRecord(720, 16);
    const char* const descriptions[] = {
        "\"",    "a,b",   "a;b",        "\"x\",y", "l1\nl2",
        "D\xFC", "\x81",  "ABCDEFGHIJ", "",        "  pad  ",
        "B11",   "1,2;3", "\r",         "=1+2",    "\xE4\xF6\xFC\xDF",
        "z"};
    for (unsigned n = 1; n <= 16; ++n) {
        // Raw bytes are copied in so that a slot can hold what a normal entry would not, such as
        // ten bytes with no terminator.
        std::copy_n(descriptions[n - 1], std::strlen(descriptions[n - 1]),
                    sixteen.TrackDescription[n - 1].begin());
        // A terminator is written only where there is room; for a text that fills the slot it
        // would land past the end.
        if (std::strlen(descriptions[n - 1]) < DescriptionSize) {
            sixteen.TrackDescription[n - 1][std::strlen(descriptions[n - 1])] = '\0';
        }
        // Track n gets positions 40n to 41n, so lengths differ from track to track: 40 to 41 for
        // track 1, 640 to 656 for track 16, all within 720.
        SetArea(n, {static_cast<uint16_t>(40 * n), static_cast<uint16_t>(40 * n + n)},
                sixteen.TrackTable);
    }
    sixteen.TrackDescription[10][5] = 'x';  // after the terminator of "B11"
    // Together with the next call this gives track 16 an area on either side of the end of the
    // revolution besides its 640 to 656.
    SetArea(16, {700, 720}, sixteen.TrackTable);
    SetArea(16, {1, 3}, sixteen.TrackTable);
    programs.push_back(sixteen);

    // Bits the table does not cover: a track above the track count and words beyond the
    // position count.
    ProgramRecord stray = MakeRecord(100, 4);
    SetArea(2, {10, 20}, stray.TrackTable);
    SetArea(12, {1, 100}, stray.TrackTable);
    stray.TrackTable[200] = 0xFFFF;
    programs.push_back(stray);
    return programs;
}

TEST(AreaCsvTest, ATableReadOntoItsProgramGivesTheProgramBack) {
    for (const CsvDelimiter delimiter : {CsvDelimiter::Comma, CsvDelimiter::Semicolon}) {
        for (const ProgramRecord& program : EdgePrograms()) {
            SCOPED_TRACE(testing::Message() << program.PositionCount << " positions, "
                                            << static_cast<char>(delimiter));
            // Starting from the inverted table makes a read that does nothing, or only sets bits,
            // fail the comparison. The descriptions are already those of the program, so the read
            // must recognise them as unchanged, the unterminated slot included.
            ProgramRecord read = Scrambled(program);
            const AreaTableRead result =
                ReadAreaTableCsv(AreaTableCsv(program, delimiter), read, delimiter);
            EXPECT_EQ(result.error, "");
            // Compares the whole record, so stray bits outside the table and bytes after a
            // terminator must have survived too.
            EXPECT_TRUE(read == program);
        }
    }
}

const char Header[] = "track,description,first,last\n";

// A text that must be read without error, with the areas and description it must leave on track 1.
// The text is UTF-8 while the expected description is in Windows-1252, as the slot stores it.
struct ReadCase {
    const char* name;
    std::string text;
    std::vector<ActiveArea> track1;
    std::string description1;  // record bytes
};

TEST(AreaCsvTest, ReadsTablesAsSpreadsheetsAndEditorsWriteThem) {
    // A first position greater than the last wraps: 95 to 5 of 100 becomes 1 to 5 and 95 to 100.
    // Rows that overlap or touch merge, so 1 to 10, 5 to 20 and 21 to 22 become 1 to 22. Header
    // names are matched without regard to case or blanks around them, and a row of empty fields is
    // skipped.
    const ReadCase cases[] = {
        {"rows in any order",
         std::string(Header) + "1,B1,50,60\n1,B1,1,10\n1,B1,20,30\n",
         {{1, 10}, {20, 30}, {50, 60}},
         "B1"},
        {"across the end", std::string(Header) + "1,B1,95,5\n", {{1, 5}, {95, 100}}, "B1"},
        {"the whole revolution", std::string(Header) + "1,B1,1,100\n", {{1, 100}}, "B1"},
        {"overlapping and touching rows",
         std::string(Header) + "1,B1,1,10\n1,B1,5,20\n1,B1,21,22\n",
         {{1, 22}},
         "B1"},
        {"columns in any order and case, degrees ignored",
         "Last , FIRST DEGREES,first,Track\n10,999.5,3,1\n",
         {{3, 10}},
         "B1"},
        {"no description column", "track,first,last\n1,3,4\n", {{3, 4}}, "B1"},
        {"byte order mark, CR LF and blanks around numbers",
         "\xEF\xBB\xBFtrack,first,last\r\n 1 ,\t3, 4\r\n",
         {{3, 4}},
         "B1"},
        {"CR alone", "track,first,last\r1,3,4\r1,6,6", {{3, 4}, {6, 6}}, "B1"},
        {"empty lines at the end", std::string(Header) + "1,B1,3,4\n\n\r\n\n", {{3, 4}}, "B1"},
        {"blank spreadsheet rows inside and at the end",
         std::string(Header) + ",,,\n1,B1,3,4\n,,,\r\n,,,\n",
         {{3, 4}},
         "B1"},
        {"quoted numbers and a quoted description with all kinds",
         std::string(Header) + "\"1\",\",\"\"b\"\"\r\nc\",\"3\",\"4\"\n",
         {{3, 4}},
         ",\"b\"\r\nc"},
        {"Windows-1252 from UTF-8", std::string(Header) + "1,Düse€,3,4\n", {{3, 4}}, "D\xFCse\x80"},
        {"seven characters",
         std::string(Header) + "1,ÄÖÜäöüß,3,4\n",
         {{3, 4}},
         "\xC4\xD6\xDC\xE4\xF6\xFC\xDF"},
        {"an empty description", std::string(Header) + "1,,3,4\n", {{3, 4}}, ""},
        {"only the header", "track,first,last", {}, "B1"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRecord record = MakeRecord(100, 8);
        // An area that none of the texts mention, so each case also shows that the old areas of
        // track 1 are cleared, even when there is nothing but a header.
        SetArea(1, {70, 80}, record.TrackTable);
        const AreaTableRead result = ReadAreaTableCsv(c.text, record);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(Areas(record, 1), c.track1);
        // The slot started as "B1", which must stay when no row gives a description, whereas an
        // empty description field must empty it.
        EXPECT_EQ(SlotText(record.TrackDescription[0]), c.description1);
    }
}

// A table written with semicolons reads back whole, the degrees' decimal commas included.
TEST(AreaCsvTest, ASemicolonTableWithItsMarkReadsBack) {
    const ProgramRecord written = SmallProgram();
    ProgramRecord read = MakeRecord(360, 8);
    read.TrackDescription = written.TrackDescription;
    const std::string text = AreaTableCsv(written, CsvDelimiter::Semicolon, CsvByteOrderMark::With);
    EXPECT_EQ(ReadAreaTableCsv(text, read, CsvDelimiter::Semicolon).error, "");
    EXPECT_TRUE(read.TrackTable == written.TrackTable);
}

// The hint comes from the header line alone, so that a later row cannot hide it; the table of
// bad lines has the other direction.
TEST(AreaCsvTest, TheDelimiterHintSurvivesALaterQuote) {
    ProgramRecord record = MakeRecord(100, 8);
    EXPECT_EQ(
        ReadAreaTableCsv("track,first,last\n1,\"2\"x,3\n", record, CsvDelimiter::Semicolon).error,
        "line 2, column 1: a quote inside a field that does not start with one (is the "
        "delimiter ','?)");
}

TEST(AreaCsvTest, SemicolonTablesTakeCommasInPlainFields) {
    ProgramRecord record = MakeRecord(100, 8);
    // Two rows may repeat the description of their track as long as they agree, and a quoted
    // number counts as a number.
    const AreaTableRead result =
        ReadAreaTableCsv("track;description;first;last\n2;a,b;3;4\n2;a,b;\"7\";8\n", record,
                         CsvDelimiter::Semicolon);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(Areas(record, 2), (std::vector<ActiveArea>{{3, 4}, {7, 8}}));
    EXPECT_EQ(SlotText(record.TrackDescription[1]), "a,b");
}

// The table is the whole truth about its tracks; what lies outside it is kept.
TEST(AreaCsvTest, TracksWithoutRowsAreClearedAndKeepTheirDescriptions) {
    ProgramRecord record = MakeRecord(100, 4);
    // Turns on all 16 tracks, although only 4 are in use, so that both clearing and keeping can be
    // seen.
    for (unsigned n = 1; n <= 16; ++n) {
        SetArea(n, {1, 100}, record.TrackTable);
    }
    // Index 100 is the first word past the 100 positions, since position 1 sits at index 0.
    record.TrackTable[100] = 0x1234;
    SetSlotText(record.TrackDescription[2], "Old");
    const AreaTableRead result =
        ReadAreaTableCsv("track,description,first,last\n2,New,5,6\n", record);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(Areas(record, 1), std::vector<ActiveArea>{});
    EXPECT_EQ(Areas(record, 2), (std::vector<ActiveArea>{{5, 6}}));
    EXPECT_EQ(Areas(record, 3), std::vector<ActiveArea>{});
    EXPECT_EQ(Areas(record, 4), std::vector<ActiveArea>{});
    // Tracks above the track count cannot have rows, so their areas must not be taken for missing
    // ones and cleared.
    EXPECT_EQ(Areas(record, 5), (std::vector<ActiveArea>{{1, 100}}));
    EXPECT_EQ(Areas(record, 16), (std::vector<ActiveArea>{{1, 100}}));
    EXPECT_EQ(record.TrackTable[100], 0x1234);
    EXPECT_EQ(SlotText(record.TrackDescription[1]), "New");
    EXPECT_EQ(SlotText(record.TrackDescription[2]), "Old");
}

// A text that must be refused, with the full message expected for it.
struct BadCase {
    std::string text;
    std::string error;
};

TEST(AreaCsvTest, ABadLineIsNamedWithItsColumnAndChangesNothing) {
    const std::string h = Header;
    const std::string good = "1,B1,1,2\n";
    const BadCase cases[] = {
        {"", "line 1: no header row"},
        {"\r\n\n", "line 1: no header row"},
        {"track,first\n1,2\n", "line 1: no column \"last\""},
        {"description,first,last\n", "line 1: no column \"track\""},
        {"track,first,last,colour\n", "line 1, column 4: unknown column \"colour\""},
        {"track;first;last\n",
         "line 1, column 1: unknown column \"track;first;last\" (is the delimiter ';'?)"},
        {"track;first;last\n1;\"a\";1\n",
         "line 2, column 1: a quote inside a field that does not start with one (is the "
         "delimiter ';'?)"},
        {"track,first,last,Track \n", "line 1, column 4: a second column \"track\""},
        {h + good + good + good + good + good + "1,B1,10,5000\n",
         "line 7: last position 5000 is beyond 4096"},
        {h + "0,B1,1,2\n", "line 2: track 0 is below 1"},
        {h + "9,B9,1,2\n", "line 2: track 9 is beyond 8"},
        {h + " ,B1,1,2\n", "line 2: track is empty"},
        {h + "1,B1,,2\n", "line 2: first position is empty"},
        {h + "1,B1,1a,2\n", "line 2: first position \"1a\" is not a number"},
        {h + "1,B1,-1,2\n", "line 2: first position \"-1\" is not a number"},
        {h + "1,B1,1.5,2\n", "line 2: first position \"1.5\" is not a number"},
        {h + "1,B1,0,2\n", "line 2: first position 0 is below 1"},
        {h + "1,B1,1,99999999999\n", "line 2: last position 99999999999 is beyond 4096"},
        {h + "1,B1,1\n", "line 2: column 4 (\"last\") is missing"},
        {h + "1,B1,1,2,3\n", "line 2, column 5: beyond the header's 4 columns"},
        {h + "1,\"B1,1,2\n", "line 2, column 2: the quote that opens the field is not closed"},
        {h + "1,\"B1\"x,1,2\n", "line 2, column 2: characters after the closing quote"},
        {h + "1,B\"1,1,2\n",
         "line 2, column 2: a quote inside a field that does not start with one"},
        {h + "1,\"a\nb\",1,2\n1,\"a\nb\",1,5000\n", "line 5: last position 5000 is beyond 4096"},
        {h + "1,\"a\",\"1\n\",2\n", "line 2: first position \"1\n\" is not a number"},
        {h + good + "\n" + good, "line 3: an empty line inside the table"},
        {h + "1,Ω,1,2\n",
         "line 2: description \"Ω\" has the character U+03A9, which Windows-1252 lacks"},
        {h + "1,\xFC,1,2\n", "line 2: description \"\xFC\" is not UTF-8"},
        {h + "1,a" + '\0' + "b,1,2\n",
         std::string("line 2: description \"a") + '\0' + "b\" holds a NUL character"},
        {h + "1,ABCDEFGH,1,2\n", "line 2: description \"ABCDEFGH\" is longer than 7 characters"},
        {h + "1,B1," + std::string(100000, '7') + "x,2\n",
         "line 2: first position \"77777777777777777777777777777777...\" (100001 bytes) is not "
         "a number"},
        {h + "1,a,1,2\n2,c,1,2\n1,b,3,4\n",
         "line 4: description \"b\" of track 1 differs from \"a\" on line 2"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The limits in the messages come from here: "beyond 4096" from the positions, "beyond 8"
        // from the tracks.
        const ProgramRecord before = MakeRecord(4096, 8);
        ProgramRecord record = before;
        EXPECT_EQ(ReadAreaTableCsv(c.text, record).error, c.error);
        // Several texts have good rows before the bad one, so this fails if rows are applied as
        // they are read.
        EXPECT_TRUE(record == before);
    }
}

TEST(AreaCsvTest, ATrackBeyondAFullTrackCountIsNamedByTheCount) {
    // One record serves all three reads, which works because the first two fail and leave it
    // alone; the last then reads the highest track and position that are allowed.
    ProgramRecord record = MakeRecord(1, 16);
    EXPECT_EQ(ReadAreaTableCsv("track,first,last\n17,1,1\n", record).error,
              "line 2: track 17 is beyond 16");
    EXPECT_EQ(ReadAreaTableCsv("track,first,last\n16,1,2\n", record).error,
              "line 2: last position 2 is beyond 1");
    EXPECT_EQ(ReadAreaTableCsv("track,first,last\n16,1,1\n", record).error, "");
    EXPECT_EQ(Areas(record, 16), (std::vector<ActiveArea>{{1, 1}}));
}

// A description the slot already holds keeps its bytes, however long; a new one is held to what
// a person may enter.
TEST(AreaCsvTest, AnUnchangedDescriptionKeepsItsSlot) {
    ProgramRecord record = MakeRecord(100, 8);
    // Fills the slot to its last byte, leaving no terminator.
    std::copy_n("ABCDEFGHIJ", 10, record.TrackDescription[0].begin());
    // The count of 5 carries the copy past the NUL, so "zz" lies after the terminator, where a
    // rewrite of the slot could lose it.
    std::copy_n("ab\0zz", 5, record.TrackDescription[1].begin());
    const ProgramRecord before = record;
    const AreaTableRead result =
        ReadAreaTableCsv("track,description,first,last\n1,ABCDEFGHIJ,1,2\n2,ab,1,2\n", record);
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(record.TrackDescription == before.TrackDescription);
    // Differs from the stored text in its tenth character alone, which makes it a new description
    // and subject to the limit of 7.
    EXPECT_EQ(ReadAreaTableCsv("track,description,first,last\n1,ABCDEFGHIK,1,2\n", record).error,
              "line 2: description \"ABCDEFGHIK\" is longer than 7 characters");
}

}  // namespace
