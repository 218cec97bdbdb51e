// kmrtool: the one command for the program files and controllers of the three models. It runs
// the program of the model that the command's program files tell, or --model where none does.

#include <cstdio>
#include <string>
#include <vector>

#include "tools/dispatch/model_choice.h"
#include "tools/model_texts.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    ProgramFileArguments files;
    files.anyArgument = true;
    files.writtenOptions = {"-o", "--backup"};
    const ModelChoice choice = ChooseModel(arguments, files, *ModelOfKey(KMR_DEFAULT_MODEL));
    if (!choice.refusal.empty()) {
        std::fprintf(stderr, "kmrtool: %s\n", choice.refusal.c_str());
        return choice.status;
    }
    const std::string reason =
        RunModelProgram(OwnFolder() + "/" KMR_MODEL_PROGRAMS, "kmrtool", *choice.model, arguments);
    std::fprintf(stderr, "kmrtool: %s\n", reason.c_str());
    return 1;
}
