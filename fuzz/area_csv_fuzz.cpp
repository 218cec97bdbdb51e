// Any text read as a cam table onto a program of any size: a refused table leaves the program as
// it was and names its line; a table that is read gives the program that its own export, read
// again onto the first program or onto the result, gives back.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "check.h"
#include "files/area_csv.h"
#include "model/program.h"

namespace {

// The base program: its size and a table from the input, the default descriptions but one
// longer than a person may enter.
ProgramRecord BaseProgram(FuzzedDataProvider& input) {
    ProgramRecord record;
    record.PositionCount = input.ConsumeIntegralInRange<uint16_t>(1, MaxPositions);
    record.TrackCount = input.ConsumeIntegralInRange<uint16_t>(1, MaxTracks);
    for (std::size_t n = 1; n <= MaxTracks; ++n) {
        SetSlotText(record.TrackDescription[n - 1], "B" + std::to_string(n));
    }
    SetSlotText(record.TrackDescription[1], "Nine char");
    const auto word = input.ConsumeIntegral<uint16_t>();
    const auto period = input.ConsumeIntegralInRange<uint16_t>(1, MaxPositions);
    for (std::size_t i = 0; i < MaxPositions; ++i) {
        record.TrackTable[i] = i % period < period / 2 ? word : static_cast<uint16_t>(~word);
    }
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const ProgramRecord base = BaseProgram(input);
    const CsvDelimiter delimiter =
        input.ConsumeBool() ? CsvDelimiter::Semicolon : CsvDelimiter::Comma;
    const std::string text = input.ConsumeRemainingBytesAsString();

    ProgramRecord read = base;
    const AreaTableRead result = ReadAreaTableCsv(text, read, delimiter);
    if (!result.ok()) {
        FUZZ_CHECK(read == base);
        FUZZ_CHECK(result.error.starts_with("line "));
        return 0;
    }
    const std::string exported = AreaTableCsv(read, delimiter);
    ProgramRecord again = base;
    FUZZ_CHECK(ReadAreaTableCsv(exported, again, delimiter).ok());
    FUZZ_CHECK(again == read);
    again = read;
    FUZZ_CHECK(ReadAreaTableCsv(exported, again, delimiter).ok());
    FUZZ_CHECK(again == read);
    return 0;
}
