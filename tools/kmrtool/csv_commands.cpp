/*
 * Turns the cam table of a program file into CSV text and builds a program file from such a table.
 * Both directions work through the global Program: export loads a file into it and writes the
 * table made of it, while import first puts a base or a new program there, lets the table change
 * it and saves the result. The parser fills a CsvArguments and calls Export or Import, whose
 * return value becomes the exit status. The output is written as the last step, so an earlier
 * failure leaves it untouched.
 */
#include "tools/kmrtool/csv_commands.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "files/area_csv.h"
#include "files/atomic_save.h"
#include "files/program_file.h"
#include "files/regular_file.h"
#include "model/program.h"
#include "resources/ids.h"
#include "resources/strings.h"
#include "tools/kmrtool/load_program.h"

namespace {

// Far more than the largest table: 16 tracks of 2048 areas each.
constexpr std::size_t LargestTable = 64u << 20;

// What the parser fills in for one of the two commands, each with its own instance. Zero sizes and
// an empty base mean that the option was not given, and Import relies on that.
struct CsvArguments {
    std::string input;
    std::string output;
    std::string delimiter = ",";
    std::string base;
    unsigned positions = 0;
    unsigned tracks = 0;
    bool byteOrderMark = false;
};

// The option's check lets only a comma or a semicolon through, so whatever is not a semicolon here
// is a comma.
CsvDelimiter Delimiter(const CsvArguments& a) {
    return a.delimiter == ";" ? CsvDelimiter::Semicolon : CsvDelimiter::Comma;
}

int Export(const CsvArguments& a) {
    // Checked before loading, since saving the table would replace the program it was made from.
    if (IsSameFile(a.input, a.output)) {
        return BadArguments("export", "-o names the program file itself");
    }
    if (std::string line; !LoadProgramForTool(a.input, line)) {
        return Failed(line);
    }
    const std::string text =
        AreaTableCsv(Program, Delimiter(a),
                     a.byteOrderMark ? CsvByteOrderMark::With : CsvByteOrderMark::Without);
    // A view of text and not a copy, so text has to live until the save has returned.
    const std::span bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (FileFailure failure; !SaveFileAtomically(a.output, bytes, &failure)) {
        return Failed(failure.path + ": the table could not be written (" + failure.reason + ")");
    }
    return StatusDone;
}

bool ReadTable(const std::string& path, std::string& text) {
    std::vector<uint8_t> bytes;
    std::uintmax_t size = 0;
    // One byte more than the limit is asked for, so that a table that is too large can be told
    // from one that just fits: 67108864 bytes pass the check below, 67108865 do not.
    if (const int result = ReadRegularFile(path, LargestTable + 1, bytes, &size); result != 0) {
        Failed(path + ": the table could not be read (" + ReadFailureReason(result) + ")");
        return false;
    }
    if (size > LargestTable) {
        Failed(path + ": " + std::to_string(size) + " bytes is far too large for a cam table");
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

// The program the table goes onto: the base as loaded (its modified mark too), or what New gives
// for a program of that size.
bool StartProgram(const CsvArguments& a) {
    // The sizes are set between the two calls, so that NewProgram finds them in Program. The casts
    // lose nothing, because the option ranges end at MaxPositions and MaxTracks.
    if (a.base.empty()) {
        InitialiseProgram();
        Program.PositionCount = static_cast<uint16_t>(a.positions);
        Program.TrackCount = static_cast<uint16_t>(a.tracks);
        NewProgram();
        return true;
    }
    if (std::string line; !LoadProgramForTool(a.base, line)) {
        Failed(line);
        return false;
    }
    // Taken from the header that was just loaded, so it has to follow the load.
    ModifiedFlag = FileHeader[FileHeaderModifiedOffset];
    return true;
}

int Import(const CsvArguments& a) {
    // The parser already refuses one size without the other; what is left to catch here is a
    // command with neither a base nor sizes.
    if (a.base.empty() && (a.positions == 0 || a.tracks == 0)) {
        return BadArguments("import", "give --base FILE, or --positions N and --tracks T");
    }
    if (IsSameFile(a.input, a.output)) {
        return BadArguments("import", "-o names the table itself");
    }
    std::string text;
    // The table's text is read first: when that fails, StartProgram is skipped and Program stays
    // as it was. Each of the two has already given its reason to Failed, so only the status is
    // returned.
    if (!ReadTable(a.input, text) || !StartProgram(a)) {
        return StatusFailed;
    }
    // The table goes straight into Program. On an error the return comes before the save, so a
    // half-applied table cannot reach the output file.
    if (const AreaTableRead read = ReadAreaTableCsv(text, Program, Delimiter(a)); !read.ok()) {
        return Failed(a.input + ": " + read.error + "; nothing written");
    }
    if (FileFailure failure; SaveProgramFile(a.output, &failure) != SaveResult::Saved) {
        return Failed(failure.path + ": " + std::string(StringText(StringId::CreateErrorText)) +
                      " (" + failure.reason + ")");
    }
    return StatusDone;
}

// The parser keeps a reference to a.delimiter, so the arguments must outlive the parse.
void AddDelimiterOption(CLI::App* command, CsvArguments& a) {
    command->add_option("--delimiter", a.delimiter, "The field delimiter: , (the default) or ;")
        ->check(CLI::IsMember({",", ";"}));
}

}  // namespace

void AddCsvCommands(CLI::App& kmrtool, int& status) {
    auto exporting = std::make_shared<CsvArguments>();
    CLI::App* exportCommand = kmrtool.add_subcommand(
        "export", "Write the active areas of every track of FILE as a CSV table.");
    exportCommand->add_option("FILE", exporting->input, "The program file")->required();
    exportCommand->add_option("-o", exporting->output, "The CSV file to write")->required();
    AddDelimiterOption(exportCommand, *exporting);
    exportCommand->add_flag("--bom", exporting->byteOrderMark,
                            "Begin with a UTF-8 byte order mark, so that spreadsheets read the "
                            "descriptions' letters right");
    // The options write into the arguments during the parse, after this function has returned; the
    // shared pointer in the callback keeps them alive until then. status is held by reference and
    // must live as long.
    exportCommand->callback([exporting, &status] { status = Export(*exporting); });

    auto importing = std::make_shared<CsvArguments>();
    CLI::App* importCommand = kmrtool.add_subcommand(
        "import", "Build a program file from a CSV table of areas (as export writes it).");
    importCommand->add_option("AREAS", importing->input, "The CSV table")->required();
    importCommand->add_option("-o", importing->output, "The program file to write")->required();
    CLI::Option* base = importCommand->add_option(
        "--base", importing->base, "The program whose header and descriptions the file takes");
    CLI::Option* positions =
        importCommand->add_option("--positions", importing->positions, "Positions of a new program")
            ->check(CLI::Range(1u, static_cast<unsigned>(MaxPositions)));
    CLI::Option* tracks =
        importCommand->add_option("--tracks", importing->tracks, "Tracks of a new program")
            ->check(CLI::Range(1u, static_cast<unsigned>(MaxTracks)));
    // A base and sizes shut each other out, and the sizes come only as a pair: --positions 1024
    // without --tracks is refused by the parser.
    base->excludes(positions)->excludes(tracks);
    positions->needs(tracks);
    tracks->needs(positions);
    AddDelimiterOption(importCommand, *importing);
    importCommand->callback([importing, &status] { status = Import(*importing); });
}
