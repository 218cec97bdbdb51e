#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// A device server of a test's own on a free loopback port, run on a thread: each connection it
// accepts is handed to a behaviour, which keeps it until it returns (the server then closes it)
// or the server ends. Behaviours look at `ending` at least every 20 ms, so that the server's end
// never waits for a peer.
class HostileServer {
  public:
    using Behaviour = std::function<void(int fd, const std::atomic<bool>& ending)>;

    // receiveBuffer: the accepted connections' receive buffer (SO_RCVBUF), 0 for the system's.
    explicit HostileServer(Behaviour behaviour, int receiveBuffer = 0)
        : behaviour(std::move(behaviour)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (receiveBuffer > 0) {
            setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
            listen(listener, 4) == 0) {
            port = std::to_string(ntohs(address.sin_port));
            thread = std::thread([this] { Serve(); });
        }
    }
    ~HostileServer() {
        ending = true;
        if (thread.joinable()) {
            thread.join();
        }
        close(listener);
    }
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    std::string port;  // empty when it could not listen
    std::atomic<int> connections{0};

  private:
    void Serve() {
        while (!ending) {
            pollfd waiting{listener, POLLIN, 0};
            if (poll(&waiting, 1, 20) != 1) {
                continue;
            }
            const int fd = accept(listener, nullptr, nullptr);
            if (fd < 0) {
                continue;
            }
            ++connections;
            behaviour(fd, ending);
            close(fd);
        }
    }

    Behaviour behaviour;
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    std::atomic<bool> ending{false};
    std::thread thread;
};

// Sends all of bytes unless the peer is gone or the server ends; false then.
inline bool SendAll(int fd, const uint8_t* bytes, std::size_t count,
                    const std::atomic<bool>& ending) {
    while (count > 0) {
        if (ending) {
            return false;
        }
        pollfd writable{fd, POLLOUT, 0};
        if (poll(&writable, 1, 20) != 1) {
            continue;
        }
        const ssize_t sent = send(fd, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
        if (sent > 0) {
            bytes += sent;
            count -= static_cast<std::size_t>(sent);
        }
    }
    return true;
}

inline bool SendAll(int fd, const std::vector<uint8_t>& bytes, const std::atomic<bool>& ending) {
    return SendAll(fd, bytes.data(), bytes.size(), ending);
}

// Reads what arrives; 0 when the peer closed or the server ends.
inline ssize_t ReadSome(int fd, uint8_t* bytes, std::size_t size, const std::atomic<bool>& ending) {
    while (!ending) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 20) != 1) {
            continue;
        }
        const ssize_t got = recv(fd, bytes, size, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            continue;
        }
        return got < 0 ? 0 : got;
    }
    return 0;
}

// Keeps the connection open until the server ends, reading nothing.
inline void StaySilent(const std::atomic<bool>& ending) {
    while (!ending) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The same bytes over and over as fast as the peer takes them, after a prefix.
inline HostileServer::Behaviour Flood(std::vector<uint8_t> prefix, std::vector<uint8_t> unit) {
    return [prefix, unit](int fd, const std::atomic<bool>& ending) {
        std::vector<uint8_t> chunk;
        while (chunk.size() < 64 * 1024) {
            chunk.insert(chunk.end(), unit.begin(), unit.end());
        }
        if (!SendAll(fd, prefix, ending)) {
            return;
        }
        while (SendAll(fd, chunk, ending)) {
        }
    };
}

// One byte every 10 ms, for ever.
inline HostileServer::Behaviour Trickle(uint8_t byte) {
    return [byte](int fd, const std::atomic<bool>& ending) {
        while (SendAll(fd, &byte, 1, ending)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
}

// A working device server with a cam controller behind it, raw or with the COM port option,
// and the faults a test asks for. The controller answers STX, 'P' (with the position), 'W'
// (a block of 33 bytes at a time) and ETX with ACK.
struct ServedController {
    enum class Purge { Confirmed, Ignored, OtherValue };
    enum class Fault {
        None,
        NakOnAccept,
        MuteOnStx,
        NopsOnStx,
        ResetInBlock,
        HalfCloseOnStx,
        RefuseOnStx
    };

    bool telnet = false;
    Purge purge = Purge::Confirmed;
    Fault fault = Fault::None;
    uint16_t position = 0x0123;  // as the controller sends it, low byte first
    bool otherBaud = false;      // confirms the line at 19200 baud instead
    bool refusesBinary = false;  // declines binary mode both ways
    // Told of each request: 'S' STX, 'U' a purge request, 'O' our offers.
    std::function<void(char)> heard;

    HostileServer::Behaviour Behaviour() const {
        return [*this](int fd, const std::atomic<bool>& ending) { Run(fd, ending); };
    }

  private:
    static constexpr uint8_t Iac = 255, Sb = 250, Se = 240, Will = 251, Do = 253, Dont = 254,
                             Wont = 252;

    void Tell(char what) const {
        if (heard) {
            heard(what);
        }
    }

    void Run(int fd, const std::atomic<bool>& ending) const {
        if (fault == Fault::NakOnAccept && !SendAll(fd, {0x15}, ending)) {
            return;
        }
        enum class State { Data, Command, Option, Sub, SubIac } state = State::Data;
        uint8_t verb = 0;
        std::vector<uint8_t> sub;
        bool offersHeard = false, halfClosed = false;
        int blockBytes = -1;  // inside a 'W' block: its bytes so far
        uint8_t buffer[4096];
        for (;;) {
            const ssize_t got = ReadSome(fd, buffer, sizeof buffer, ending);
            if (got <= 0) {
                return;
            }
            std::vector<uint8_t> out;
            for (ssize_t i = 0; i < got; ++i) {
                const uint8_t b = buffer[i];
                if (!telnet) {
                    if (!Controller(fd, b, blockBytes, halfClosed, out, ending)) {
                        return;
                    }
                    continue;
                }
                switch (state) {
                    case State::Data:
                        if (b == Iac) {
                            state = State::Command;
                        } else if (!Controller(fd, b, blockBytes, halfClosed, out, ending)) {
                            return;
                        }
                        break;
                    case State::Command:
                        state = State::Data;
                        if (b == Iac && !Controller(fd, b, blockBytes, halfClosed, out, ending)) {
                            return;
                        } else if (b == Sb) {
                            sub.clear();
                            state = State::Sub;
                        } else if (b >= Will && b != Iac) {
                            verb = b;
                            state = State::Option;
                        }
                        break;
                    case State::Option:
                        if (!offersHeard) {
                            offersHeard = true;
                            Tell('O');
                        }
                        Answer(verb, b, out);
                        state = State::Data;
                        break;
                    case State::Sub:
                        if (b == Iac) {
                            state = State::SubIac;
                        } else {
                            sub.push_back(b);
                        }
                        break;
                    case State::SubIac:
                        if (b == Iac) {
                            sub.push_back(Iac);
                            state = State::Sub;
                        } else {
                            SubAnswer(sub, out);
                            state = State::Data;
                        }
                        break;
                }
            }
            if (!SendAll(fd, out, ending)) {
                return;
            }
            if (fault == Fault::HalfCloseOnStx && halfClosed) {
                shutdown(fd, SHUT_WR);
                StaySilent(ending);
                return;
            }
        }
    }

    // The options of a serial device server taken (binary, no go-ahead, the COM port option),
    // each answered once.
    void Answer(uint8_t verb, uint8_t option, std::vector<uint8_t>& out) const {
        const bool known = (option == 0 && !refusesBinary) || option == 3 || option == 44;
        if (verb == Will) {
            out.insert(out.end(), {Iac, known ? Do : Dont, option});
        } else if (verb == Do) {
            out.insert(out.end(), {Iac, known ? Will : Wont, option});
        }
    }

    void SubAnswer(const std::vector<uint8_t>& sub, std::vector<uint8_t>& out) const {
        if (sub.size() < 2 || sub[0] != 44) {
            return;
        }
        std::vector<uint8_t> value(sub.begin() + 2, sub.end());
        if (sub[1] == 12) {
            Tell('U');
            if (purge == Purge::Ignored) {
                return;
            }
            if (purge == Purge::OtherValue) {
                value = {1};
            }
        }
        if (sub[1] == 1 && otherBaud) {
            value = {0, 0, 0x4B, 0};
        }
        out.insert(out.end(), {Iac, Sb, 44, static_cast<uint8_t>(sub[1] + 100)});
        for (const uint8_t v : value) {
            out.push_back(v);
            if (v == Iac) {
                out.push_back(Iac);
            }
        }
        out.insert(out.end(), {Iac, Se});
    }

    void Put(uint8_t b, std::vector<uint8_t>& out) const {
        out.push_back(b);
        if (telnet && b == Iac) {
            out.push_back(Iac);
        }
    }

    // One line byte to the controller; false when the fault ends the connection here.
    bool Controller(int fd, uint8_t b, int& blockBytes, bool& halfClosed, std::vector<uint8_t>& out,
                    const std::atomic<bool>& ending) const {
        constexpr uint8_t Ack = 0x06;
        if (blockBytes >= 0) {
            ++blockBytes;
            if (fault == Fault::ResetInBlock && blockBytes == 10) {
                SendAll(fd, out, ending);
                const linger reset{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                return false;
            }
            if (blockBytes == 33) {
                blockBytes = 0;
                Put(Ack, out);
            }
            if (b == 0x03 && blockBytes == 1) {
                blockBytes = -1;  // the closing ETX after the last block
                Put(Ack, out);
            }
            return true;
        }
        switch (b) {
            case 0x02:
                Tell('S');
                if (fault == Fault::RefuseOnStx) {
                    const std::string text = "Port already in use\r\n";
                    SendAll(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size(), ending);
                    return false;
                }
                if (fault == Fault::NopsOnStx) {
                    Flood({}, {Iac, 241})(fd, ending);  // commands that carry no line byte
                    return false;
                }
                if (fault == Fault::HalfCloseOnStx) {
                    halfClosed = true;
                }
                if (fault == Fault::HalfCloseOnStx || fault == Fault::MuteOnStx) {
                    return true;
                }
                Put(Ack, out);
                break;
            case 'P':
                Put(Ack, out);
                Put(static_cast<uint8_t>(position & 0xFF), out);
                Put(static_cast<uint8_t>(position >> 8), out);
                break;
            case 'W':
                Put(Ack, out);
                blockBytes = 0;
                break;
            case 0x03:
                Put(Ack, out);
                break;
            default:
                break;
        }
        return true;
    }
};
