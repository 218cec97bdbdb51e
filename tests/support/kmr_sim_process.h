#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/argument_list.h"

extern char** environ;

// kmr-sim started for a test: the pseudo-terminal's path it printed, and a clean end by SIGINT.
class KmrSimProcess {
  public:
    explicit KmrSimProcess(const std::vector<std::string>& arguments) {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> all{KMR_SIM_PATH};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv = ArgumentPointers(all);
        if (posix_spawn(&pid, KMR_SIM_PATH, &actions, nullptr, argv.data(), environ) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n') {
            path += c;
        }
        close(out[0]);
    }
    ~KmrSimProcess() { Stop(); }
    KmrSimProcess(const KmrSimProcess&) = delete;
    KmrSimProcess& operator=(const KmrSimProcess&) = delete;

    // The exit status after SIGINT; -1 when it did not end normally.
    int Stop() {
        if (pid <= 0) {
            return status;
        }
        kill(pid, SIGINT);
        int raw = 0;
        waitpid(pid, &raw, 0);
        pid = -1;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status;
    }

    // Sends the signal and waits at most limit for the end: the exit status, or -2 when it had to
    // be killed.
    int StopWithin(int signal, std::chrono::milliseconds limit) {
        if (pid <= 0) {
            return status;
        }
        kill(pid, signal);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int raw = 0;
        while (waitpid(pid, &raw, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &raw, 0);
                pid = -1;
                status = -2;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid = -1;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status;
    }

    std::string path;  // empty when it did not start

  private:
    pid_t pid = -1;
    int status = -1;
};
