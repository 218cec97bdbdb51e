#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "device/simulated_controller.h"

// A device server on 127.0.0.1 in a thread of the test, as a plant network has them: it serves
// a simulated controller over raw TCP, or it trickles a byte every 10 ms and never answers. It
// can be killed (every socket closed) and started again on the same port.
class SocketServer {
  public:
    enum class Kind { Controller, Trickle };

    explicit SocketServer(Kind kind) : kind_(kind) {
        controller_.Open(nullptr);
        controller_.SetSpeed(0);
    }
    ~SocketServer() { Kill(); }
    SocketServer(const SocketServer&) = delete;
    SocketServer& operator=(const SocketServer&) = delete;

    // Listens on the port (0: any free one); false when it cannot.
    bool Start(uint16_t port = 0) {
        Kill();
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 4) != 0) {
            close(listener_);
            listener_ = -1;
            return false;
        }
        socklen_t size = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        stop_ = false;
        thread_ = std::thread([this] { Serve(); });
        return true;
    }

    // Every socket closed at once, as when the server's process is killed.
    void Kill() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (listener_ >= 0) {
            close(listener_);
            listener_ = -1;
        }
    }

    uint16_t Port() const { return port_; }
    std::string Value(const char* scheme) const {
        return std::string(scheme) + "127.0.0.1:" + std::to_string(port_);
    }
    int Connections() const { return connections_; }
    // When the first connection came, on the steady clock; 0 before.
    std::chrono::steady_clock::time_point FirstAccept() const {
        return std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(firstAccept_.load()));
    }

    // The controller's state, set while the server is stopped or before it starts.
    SimulatedController& Controller() { return controller_; }

  private:
    void Serve() {
        int client = -1;
        auto nextTrickle = std::chrono::steady_clock::now();
        while (!stop_) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {client, POLLIN, 0}};
            poll(fds, client >= 0 ? 2 : 1, 5);
            if ((fds[0].revents & POLLIN) != 0) {
                if (client >= 0) {
                    close(client);
                }
                client = accept(listener_, nullptr, nullptr);
                if (connections_++ == 0) {
                    firstAccept_ = std::chrono::steady_clock::now().time_since_epoch().count();
                }
                controller_.DiscardQueues();
            }
            if (client < 0) {
                continue;
            }
            if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                uint8_t bytes[256];
                const ssize_t got = read(client, bytes, sizeof bytes);
                if (got <= 0) {
                    close(client);
                    client = -1;
                    continue;
                }
                if (kind_ == Kind::Controller) {
                    for (ssize_t i = 0; i < got; ++i) {
                        controller_.WriteByte(bytes[i]);
                    }
                }
            }
            if (kind_ == Kind::Controller) {
                std::string out;
                while (controller_.ByteWaiting()) {
                    if (const std::optional<uint8_t> b = controller_.ReadByte()) {
                        out.push_back(static_cast<char>(*b));
                    }
                }
                if (!out.empty() && write(client, out.data(), out.size()) < 0) {
                    close(client);
                    client = -1;
                }
            } else if (std::chrono::steady_clock::now() >= nextTrickle) {
                nextTrickle += std::chrono::milliseconds(10);
                if (write(client, ".", 1) < 0) {
                    close(client);
                    client = -1;
                }
            }
        }
        if (client >= 0) {
            close(client);
        }
    }

    Kind kind_;
    SimulatedController controller_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<std::chrono::steady_clock::rep> firstAccept_{0};
    std::thread thread_;
};
