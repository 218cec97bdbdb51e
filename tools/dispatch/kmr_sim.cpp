// kmr-sim: the simulated controller of any of the three models. It runs the simulator of the
// model that --program's file tells, or --model where no program is given.

#include <cstdio>
#include <string>
#include <vector>

#include "tools/dispatch/model_choice.h"
#include "tools/model_texts.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    ProgramFileArguments files;
    files.fileOptions = {"--program"};
    const ModelChoice choice = ChooseModel(arguments, files, *ModelOfKey(KMR_DEFAULT_MODEL));
    if (!choice.refusal.empty()) {
        std::fprintf(stderr, "kmr-sim: %s\n", choice.refusal.c_str());
        return choice.status;
    }
    const std::string reason =
        RunModelProgram(OwnFolder() + "/" KMR_MODEL_PROGRAMS, "kmr-sim", *choice.model, arguments);
    std::fprintf(stderr, "kmr-sim: %s\n", reason.c_str());
    return 1;
}
