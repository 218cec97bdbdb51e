/*
 * Decides which model a command line is for and replaces the process with that model's program.
 * ChooseModel walks the arguments once and takes the model from a program file, then from --model,
 * then from the fallback; a contradiction becomes a refusal. The entry points then pass the choice
 * to RunModelProgram, with a folder built on OwnFolder, and execv starts the program there.
 */
#include "tools/dispatch/model_choice.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "tools/file_model.h"
#include "tools/model_texts.h"

namespace {

struct Option {
    std::string name;
    std::optional<std::string> value;  // given as --name=value
};

// A lone - is not an option. Only a double dash splits at the first =: --model=S gives --model and
// S, while -o=x stays whole as a name.
std::optional<Option> AsOption(const std::string& argument) {
    if (argument.size() < 2 || argument[0] != '-') {
        return std::nullopt;
    }
    const std::size_t equals = argument.find('=');
    if (argument.starts_with("--") && equals != std::string::npos) {
        return Option{argument.substr(0, equals), argument.substr(equals + 1)};
    }
    return Option{argument, std::nullopt};
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        // tolower is defined only for unsigned char values and EOF, so a negative char must be
        // converted first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

}  // namespace

ModelChoice ChooseModel(const std::vector<std::string>& arguments,
                        const ProgramFileArguments& files, const ModelInfo& fallback) {
    std::optional<std::string> named;
    const ModelInfo* fileModel = nullptr;
    std::string file;
    const auto consider = [&](const std::string& path) {
        // A file that tells no model leaves the search open for the next one, so file has a
        // meaning only once fileModel is set.
        if (fileModel == nullptr) {
            fileModel = ProgramFileModelAt(path);
            file = path;
        }
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::optional<Option> option = AsOption(arguments[i]);
        if (!option) {
            if (files.anyArgument) {
                consider(arguments[i]);
            }
            continue;
        }
        const bool isModel = option->name == "--model";
        const bool isFile = files.fileOptions.contains(option->name);
        if (!isModel && !isFile && !files.writtenOptions.contains(option->name)) {
            continue;
        }
        std::optional<std::string> value = option->value;
        // Stepping over the value keeps the path after -o or --backup from being considered as a
        // file to read.
        if (!value && i + 1 < arguments.size()) {
            value = arguments[++i];
        }
        if (!value) {
            continue;  // the program says what is missing
        }
        if (isModel) {
            // When --model is repeated, the last one counts.
            named = *value;
        } else if (isFile) {
            consider(*value);
        }
    }
    const ModelInfo* namedModel = named ? ModelOfKey(*named) : nullptr;
    if (named && namedModel == nullptr) {
        return {nullptr, "--model " + *named + ": the models are " + ModelKeysText(), 2};
    }
    // The models are compared by address, so both lookups must point to the same ModelInfo
    // objects.
    if (fileModel != nullptr && namedModel != nullptr && fileModel != namedModel) {
        return {nullptr,
                file + " is " + ProgramOfModelText(*fileModel) + ", but --model " +
                    std::string(namedModel->key) + " names the model of " +
                    std::string(namedModel->programName) + " " +
                    std::string(namedModel->modelName) + " programs (*." +
                    std::string(namedModel->defaultExtension) + "): nothing done",
                1};
    }
    return {fileModel != nullptr    ? fileModel
            : namedModel != nullptr ? namedModel
                                    : &fallback,
            {},
            0};
}

std::string RunModelProgram(const std::string& folder, const std::string& name,
                            const ModelInfo& model, const std::vector<std::string>& arguments) {
    const std::string path = folder + "/" + name + "-" + Lower(model.key);
    std::vector<char*> argv;
    std::string own = name;
    argv.push_back(own.data());
    // execv wants pointers to non-const char, hence the copies, which must not change once their
    // addresses are in argv.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    return "the program of the " + std::string(model.key) + " model, " + path + ", cannot run (" +
           std::strerror(errno) + ")";
}

std::string OwnFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}
