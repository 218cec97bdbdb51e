#include "tools/kmrtool/load_program.h"

#include "files/program_file.h"
#include "model/program.h"
#include "resources/strings.h"

bool LoadProgramForTool(const std::string& path, std::string& line) {
    InitialiseProgram();
    FileFailure failure;
    const LoadResult result = LoadProgramFile(path, &failure);
    if (result == LoadResult::Loaded) {
        return true;
    }
    line = path + ": " + std::string(StringText(result == LoadResult::WrongVersion ? 886 : 807));
    if (!failure.reason.empty()) {
        line += " (" + failure.reason + ")";
    }
    return false;
}
