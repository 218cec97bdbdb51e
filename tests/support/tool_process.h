#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/support/argument_list.h"

extern char** environ;

// A command-line program started directly (not through a shell, whose background jobs ignore
// SIGINT), with SIGINT and SIGTERM handled as a terminal's shell leaves them; its standard
// output and error go into files of their own, or to the descriptors given (a terminal).
class ToolProcess {
  public:
    ToolProcess(const std::string& program, const std::vector<std::string>& arguments,
                int errFd = -1, int outFd = -1)
        : out(Scratch("out")), err(Scratch("err")) {
        std::vector<std::string> all{program};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv = ArgumentPointers(all);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (const auto& [fd, file, given] :
             {std::tuple{STDOUT_FILENO, &out, outFd}, std::tuple{STDERR_FILENO, &err, errFd}}) {
            if (given >= 0) {
                posix_spawn_file_actions_adddup2(&actions, given, fd);
            } else {
                posix_spawn_file_actions_addopen(&actions, fd, file->c_str(),
                                                 O_WRONLY | O_CREAT | O_TRUNC, 0600);
            }
        }
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        if (posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ) != 0) {
            pid = -1;
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ToolProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove(out);
        std::filesystem::remove(err);
    }
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // The exit status; -1 when it ended by a signal, -2 when it did not end within limit.
    int Wait(std::chrono::milliseconds limit) {
        const int status = AwaitEnd(pid, limit);
        if (status != -2) {
            pid = -1;
        }
        return status;
    }

    std::string Out() const { return Read(out); }
    std::string Err() const { return Read(err); }

    pid_t pid = -1;

    // Waits up to limit for the end of a child of this process (one it started, or an orphan
    // it took as a subreaper): its exit status, -1 when a signal ended it, -2 when it still runs.
    static int AwaitEnd(pid_t child, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int raw = 0;
        while (waitpid(child, &raw, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return -2;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    struct ProcessEntry {
        pid_t pid;
        pid_t parent;
        std::string name;
        char state;
    };

    // Every process of the system, from /proc.
    static std::vector<ProcessEntry> Processes() {
        std::vector<ProcessEntry> processes;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            const std::string stat = Read(entry.path() / "stat");
            const std::size_t open = stat.find('(');
            const std::size_t close = stat.rfind(')');
            if (open == std::string::npos || close == std::string::npos) {
                continue;
            }
            std::istringstream rest(stat.substr(close + 2));
            char state = 0;
            pid_t parent = 0;
            rest >> state >> parent;
            processes.push_back(
                {std::stoi(name), parent, stat.substr(open + 1, close - open - 1), state});
        }
        return processes;
    }

    // The processes whose parent is parent.
    static std::vector<pid_t> ChildrenOf(pid_t parent) {
        std::vector<pid_t> children;
        for (const ProcessEntry& p : Processes()) {
            if (p.parent == parent) {
                children.push_back(p.pid);
            }
        }
        return children;
    }

  private:
    static std::filesystem::path Scratch(const std::string& what) {
        static int count = 0;
        return std::filesystem::temp_directory_path() /
               ("tool-process-" + std::to_string(getpid()) + "-" + std::to_string(++count) + "-" +
                what);
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path out, err;
};
