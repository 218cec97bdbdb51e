#pragma once

#include <string>
#include <string_view>

#include "model/program_compare.h"
#include "tools/kmrtool/command_line.h"

// "kmrtool compare A B": two programs, each a program file or the controller on --port.

// The comparison as kmrtool prints it: the names of A and B, then each difference, or that
// the two are equal.
std::string ComparisonText(const ProgramComparison& comparison, std::string_view nameA,
                           std::string_view nameB);
// The same as JSON; a and b say where each program came from ({"file": ...} or {"port": ...}).
nlohmann::ordered_json ComparisonJson(const ProgramComparison& comparison,
                                      const nlohmann::ordered_json& a,
                                      const nlohmann::ordered_json& b);

// One line that names the first difference: a header field with the values of both sides
// first, since a changed zero point or code rise moves every track; else the first differing
// track, its first position and the side that has the cam on there; else a description.
// Empty when the programs are equal.
std::string FirstDifference(const ProgramComparison& comparison, std::string_view nameA,
                            std::string_view nameB);

void AddCompareCommand(CLI::App& kmrtool, int& status);
