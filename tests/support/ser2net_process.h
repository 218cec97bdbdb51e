#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/argument_list.h"

extern char** environ;

// The serial device server ser2net, started for a test as a normal user on a free localhost
// port, serving one serial device raw ("tcp") or with the COM port option ("telnet(rfc2217)").
// It listens on nothing and still runs when its port is taken meanwhile, and then ignores the
// first SIGTERM: so the start waits until the port listens, moves to another port otherwise,
// and the end sends a second signal.
class Ser2netProcess {
  public:
    static constexpr char Program[] = "/usr/sbin/ser2net";

    Ser2netProcess(const std::string& accepter, const std::string& device) {
        folder = std::filesystem::temp_directory_path() /
                 ("ser2net_test_" + std::to_string(getpid()) + "_" + std::to_string(++count));
        std::filesystem::create_directories(folder);
        for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
            const int candidate = FreePort();
            WriteConfig(accepter, device, candidate);
            if (Spawn() && AwaitListening(candidate)) {
                port = candidate;
            } else {
                Stop();
            }
        }
    }
    ~Ser2netProcess() {
        Stop();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    Ser2netProcess(const Ser2netProcess&) = delete;
    Ser2netProcess& operator=(const Ser2netProcess&) = delete;

    // SIGKILL: the server vanishes as in a crash, its connections closed by the system.
    void Kill() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

    void Stop() {
        for (int signal : {SIGTERM, SIGTERM, SIGKILL}) {
            if (pid <= 0) {
                return;
            }
            kill(pid, signal);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (std::chrono::steady_clock::now() < deadline) {
                if (waitpid(pid, nullptr, WNOHANG) == pid) {
                    pid = -1;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }

    int port = 0;  // the port it listens on; 0 when it did not start

  private:
    // A port the system just gave out; another program may still take it before ser2net does.
    static int FreePort() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        int found = 0;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            found = ntohs(address.sin_port);
        }
        close(fd);
        return found;
    }

    void WriteConfig(const std::string& accepter, const std::string& device, int candidate) {
        std::ofstream config(folder / "ser2net.yaml");
        config << "connection: &line\n"
               << "  accepter: " << accepter << ",127.0.0.1," << candidate << "\n"
               << "  connector: serialdev," << device << ",9600n81,local\n"
               << "  options:\n"
               << "    kickolduser: false\n"
               << "    chardelay: false\n";
    }

    bool Spawn() {
        const std::string config = (folder / "ser2net.yaml").string();
        const std::string pidFile = (folder / "ser2net.pid").string();
        std::vector<std::string> all{Program, "-n", "-u", "-c", config, "-P", pidFile};
        std::vector<char*> argv = ArgumentPointers(all);
        // Its complaints about the missing service discovery say nothing about the test.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const bool started =
            posix_spawn(&pid, Program, &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (!started) {
            pid = -1;
        }
        return started;
    }

    // Whether the system lists the port as listening on the loopback address, looked up
    // without connecting (a connection would open the serial device).
    static bool Listening(int candidate) {
        char wanted[32];
        std::snprintf(wanted, sizeof wanted, "0100007F:%04X", candidate);
        std::ifstream table("/proc/net/tcp");
        std::string line;
        while (std::getline(table, line)) {
            if (line.find(wanted) != std::string::npos && line.find(" 0A ") != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    bool AwaitListening(int candidate) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Listening(candidate)) {
                return true;
            }
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    static inline int count = 0;
    std::filesystem::path folder;
    pid_t pid = -1;
};
