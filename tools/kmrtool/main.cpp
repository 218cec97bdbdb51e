// kmrtool: program files and controllers from the command line.

#include <CLI/CLI.hpp>
#include <cstdio>

#include "files/record_text.h"
#include "model/variant.h"
#include "tools/kmrtool/command_line.h"
#include "tools/kmrtool/compare.h"
#include "tools/kmrtool/csv_commands.h"
#include "tools/kmrtool/describe.h"
#include "tools/kmrtool/device_commands.h"
#include "tools/kmrtool/ports.h"
#include "tools/model_texts.h"
#ifdef KMRTOOL_RENDER
#include "tools/kmrtool/render.h"
#include "tools/kmrtool/report.h"
#endif

#ifndef KMR_TOOL_VERSION
// Fallback for a build that sets no version; it has to be a string literal, because main joins it
// to the literals next to it.
#define KMR_TOOL_VERSION "unknown"
#endif

namespace {

// Passing a filter makes CLI11 search the registered commands; without one it would return those
// already parsed, and main asks before parsing. The name must match exactly.
bool IsSubcommand(const CLI::App& kmrtool, const std::string& name) {
    const auto commands = kmrtool.get_subcommands(
        [&name](const CLI::App* command) { return command->get_name() == name; });
    return !commands.empty();
}

// Every command but ports takes --model. The kmrtool entry point has chosen this model's
// program by it already; run alone, the program takes its own model only.
void AddModelOptions(CLI::App& kmrtool) {
    const std::string help = "The model: " + ModelKeysText() +
                             " (a program file tells its own; default " +
                             std::string(Models[0].key) + ")";
    // A CLI11 check accepts a value by returning an empty string; other text becomes the parse
    // error that main prints. The key itself is stored nowhere, so this check is the option's
    // whole effect here.
    const auto ownModel = [](const std::string& key) -> std::string {
        if (ModelOfKey(key) == nullptr) {
            return "the models are " + ModelKeysText();
        }
        if (key != Variant.key) {
            return "this is the " + std::string(Variant.key) +
                   " model's program; kmrtool runs the " + key + " model's";
        }
        return {};
    };
    // The empty filter selects every command registered so far.
    for (CLI::App* command : kmrtool.get_subcommands({})) {
        if (command->get_name() != "ports") {
            command->add_option("--model", help)->type_name("MODEL")->check(ownModel);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App kmrtool("Program files of the cam controller and the controllers themselves.",
                     "kmrtool");
    kmrtool.set_version_flag("--version",
                             "kmrtool " KMR_TOOL_VERSION " for the models " + ModelSummaries());
    kmrtool.footer("One kmrtool for the models " + ModelSummaries() +
                   ". A program file tells its model; where none does (receive, position, zero, "
                   "import without --base, a fleet's ports) --model chooses, " +
                   std::string(Models[0].key) + " by default.");
    kmrtool.require_subcommand(1);
    // The command callbacks keep a reference to this variable and write their result into it while
    // parse runs.
    int status = StatusDone;
    AddDescribeCommands(kmrtool, status);
#ifdef KMRTOOL_RENDER
    AddRenderCommand(kmrtool, status);
    AddReportCommand(kmrtool, status);
#endif
    AddPortsCommand(kmrtool, status, ProbeServer);
    AddDeviceCommands(kmrtool, status);
    AddCompareCommand(kmrtool, status);
    AddCsvCommands(kmrtool, status);
    // Has to follow the other Add calls: a command registered later would get no --model.
    AddModelOptions(kmrtool);
    // Catches a mistyped command before CLI11 words its own error. Arguments starting with a dash,
    // such as --help, go on to the parser.
    if (argc >= 2 && argv[1][0] != '-' && !IsSubcommand(kmrtool, argv[1])) {
        std::fprintf(stderr, "kmrtool: %s is no command of kmrtool (kmrtool --help lists them)\n",
                     TerminalText(argv[1]).c_str());
        return StatusBadArguments;
    }
    try {
        // Parsing also runs the callback of the chosen command, so the work is done when this
        // returns.
        kmrtool.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        // Help and version requests are exceptions derived from ParseError, so their handlers must
        // come before the one for ParseError, or --help would end as a bad argument.
        return kmrtool.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return kmrtool.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return kmrtool.exit(version);
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "kmrtool: %s (kmrtool --help tells more)\n",
                     TerminalText(error.what()).c_str());
        return StatusBadArguments;
    }
    return status;
}
