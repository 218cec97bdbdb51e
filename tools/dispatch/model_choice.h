#pragma once

#include <set>
#include <string>
#include <vector>

#include "model/models.h"

// One kmrtool and one kmr-sim serve the three models; each model's commands are a program of
// their own, built from the same sources for that model. The entry point reads the model from
// the program files the command names, or from --model where no file tells it, and runs that
// model's program with the same arguments.

// Which arguments of a command line may name program files to read.
struct ProgramFileArguments {
    // Options whose value is a program file to read (kmr-sim's --program).
    std::set<std::string> fileOptions;
    // Any other argument that is not an option may be one too (kmrtool's FILE, A and B, the
    // value of --base), except the values of these options, which are written (-o, --backup).
    bool anyArgument = false;
    std::set<std::string> writtenOptions;
};

struct ModelChoice {
    const ModelInfo* model = nullptr;  // the program to run, when refusal is empty
    std::string refusal;               // the one line to print instead, without the program name
    int status = 0;                    // the exit status that goes with the refusal
};

// arguments: those after the program's name. The first program file of a known model decides;
// --model (or --model=KEY) decides where none does, and otherwise fallback. A --model that names
// no model is refused with status 2, one that contradicts the file's model with status 1 before
// anything runs.
ModelChoice ChooseModel(const std::vector<std::string>& arguments,
                        const ProgramFileArguments& files, const ModelInfo& fallback);

// Runs the model's program (folder/NAME-KEY, KEY in lower case) in place of this process with
// these arguments after its name; returns only when it cannot, with the reason.
std::string RunModelProgram(const std::string& folder, const std::string& name,
                            const ModelInfo& model, const std::vector<std::string>& arguments);

// The folder of this process's executable, from /proc/self/exe; empty when unknown.
std::string OwnFolder();
