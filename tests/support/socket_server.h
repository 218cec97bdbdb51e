#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// A device server of the test's own on a free loopback port, which never answers a client:
// Silent accepts every connection and says nothing; Trickle sends a byte every 10 ms on each;
// Unaccepting accepts nobody and has its one place in the queue taken, so that a client's
// connect hangs (the system drops its SYN). What the clients send is kept, for a test to wait
// for the moment it needs.
class SocketServer {
  public:
    enum class Kind { Silent, Trickle, Unaccepting };

    explicit SocketServer(Kind kind) : kind(kind) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
            listen(listener, kind == Kind::Unaccepting ? 0 : 16) != 0 || pipe(wake) != 0) {
            return;
        }
        port = ntohs(address.sin_port);
        if (kind == Kind::Unaccepting) {
            filler = socket(AF_INET, SOCK_STREAM, 0);
            connect(filler, reinterpret_cast<sockaddr*>(&address), size);
            return;
        }
        serving = std::thread([this] { Serve(); });
    }
    ~SocketServer() {
        if (serving.joinable()) {
            (void)!write(wake[1], "x", 1);
            serving.join();
        }
        for (const int fd : {listener, filler, wake[0], wake[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    SocketServer(const SocketServer&) = delete;
    SocketServer& operator=(const SocketServer&) = delete;

    std::string Value(const std::string& scheme) const {
        return scheme + "://127.0.0.1:" + std::to_string(port);
    }

    // Waits up to limit for a connection; true once there was one.
    bool AwaitConnection(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [this] { return connections > 0; });
    }
    // Waits up to limit for a client to send byte; true once one did.
    bool AwaitReceived(uint8_t byte, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [this, byte] {
            return received.find(static_cast<char>(byte)) != std::string::npos;
        });
    }
    // Waits up to limit for a client's connect that hangs (Unaccepting), from the system's
    // table of connections; true once there is one.
    bool AwaitHangingConnect(std::chrono::milliseconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!HangingConnect()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    int port = 0;  // 0 when it could not listen

  private:
    // A connection in SYN_SENT (state 02) to the port: the filler's took the one place.
    bool HangingConnect() const {
        char remote[16];
        std::snprintf(remote, sizeof remote, ":%04X", static_cast<unsigned>(port));
        std::ifstream table("/proc/net/tcp");
        std::string line;
        std::getline(table, line);  // the heading
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, far, state;
            fields >> slot >> local >> far >> state;
            if (far.size() > 5 && far.substr(far.size() - 5) == remote && state == "02") {
                return true;
            }
        }
        return false;
    }

    void Serve() {
        std::vector<int> clients;
        for (;;) {
            std::vector<pollfd> waiting{{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
            for (const int client : clients) {
                waiting.push_back({client, POLLIN, 0});
            }
            poll(waiting.data(), waiting.size(), kind == Kind::Trickle ? 10 : -1);
            if (waiting[0].revents != 0) {
                break;
            }
            if (waiting[1].revents != 0) {
                const int client = accept(listener, nullptr, nullptr);
                if (client >= 0) {
                    clients.push_back(client);
                    const std::lock_guard<std::mutex> lock(mutex);
                    ++connections;
                    changed.notify_all();
                }
            }
            for (std::size_t i = 2; i < waiting.size(); ++i) {
                if (waiting[i].revents == 0) {
                    continue;
                }
                char buffer[512];
                const ssize_t got = read(waiting[i].fd, buffer, sizeof buffer);
                if (got <= 0) {
                    close(waiting[i].fd);  // the client went away
                    std::erase(clients, waiting[i].fd);
                    continue;
                }
                const std::lock_guard<std::mutex> lock(mutex);
                received.append(buffer, static_cast<std::size_t>(got));
                changed.notify_all();
            }
            if (kind == Kind::Trickle) {
                for (const int client : clients) {
                    (void)!send(client, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                }
            }
        }
        for (const int client : clients) {
            close(client);
        }
    }

    Kind kind;
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    int filler = -1;
    int wake[2] = {-1, -1};
    std::thread serving;
    std::mutex mutex;
    std::condition_variable changed;
    int connections = 0;
    std::string received;
};
