#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// One run of a command-line program: its exit status (-1 when it did not end normally) and what
// it wrote to standard output and standard error.
struct ToolRun {
    int status;
    std::string out, err;
};

// Runs program with the arguments (already quoted for the shell).
inline ToolRun RunTool(const std::string& program, const std::string& arguments) {
    namespace fs = std::filesystem;
    const fs::path errFile = fs::temp_directory_path() / ("tool-err-" + std::to_string(getpid()));
    const std::string command = program + " " + arguments + " 2>" + errFile.string();
    ToolRun run{};
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[256];
    while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr) {
        run.out += buffer;
    }
    const int raw = pipe != nullptr ? pclose(pipe) : -1;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream err(errFile);
    std::stringstream text;
    text << err.rdbuf();
    run.err = text.str();
    fs::remove(errFile);
    return run;
}
