// kmrtool: looks into program files from the command line.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "files/program_file.h"
#include "files/record_text.h"
#include "model/program.h"
#include "resources/strings.h"
#include "tools/kmrtool/describe.h"
#include "tools/kmrtool/device_commands.h"
#include "tools/kmrtool/load_program.h"
#include "tools/kmrtool/ports.h"
#ifdef KMRTOOL_RENDER
#include "tools/kmrtool/render.h"
#endif

namespace {

constexpr char Usage[] =
    "usage: kmrtool info FILE     all fields of a program file as JSON\n"
    "       kmrtool areas FILE    the active areas of every track, with their angles\n"
    "       kmrtool render FILE -o OUT.png [--size WxH] [--view FIRST,COUNT]\n"
    "                             the editor's main window with the program, as a picture\n"
    "       kmrtool ports [--json] [DEVICE...]\n"
    "                             the serial ports, and whether you may open them; a DEVICE\n"
    "                             may be tcp://HOST:PORT or rfc2217://HOST:PORT\n"
    "       kmrtool send|receive|position|zero ... --port DEV\n"
    "                             talk to a controller (kmrtool send alone tells how)\n";

bool Load(const std::string& path) {
    std::string line;
    if (LoadProgramForTool(path, line)) {
        return true;
    }
    std::fprintf(stderr, "kmrtool: %s\n", TerminalText(line).c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && IsDeviceCommand(argv[1])) {
        return RunDeviceCommand(argc, argv);
    }
    if (argc >= 2 && std::string_view(argv[1]) == "ports") {
        return PortsCommand(std::vector<std::string_view>(argv + 2, argv + argc), ProbeServer);
    }
#ifdef KMRTOOL_RENDER
    if (argc >= 2 && std::string_view(argv[1]) == "render") {
        return RenderCommand(argc - 2, argv + 2);
    }
#endif
    if (argc != 3) {
        std::fputs(Usage, stderr);
        return 1;
    }
    const std::string_view command = argv[1];
    if (command != "info" && command != "areas") {
        std::fputs(Usage, stderr);
        return 1;
    }
    if (!Load(argv[2])) {
        return 1;
    }
    const std::string text = command == "info" ? ProgramInfoJson() : ProgramAreasTable();
    std::fputs(text.c_str(), stdout);
    return 0;
}
