// The TCP line against device servers that misbehave: each open and each exchange ends within
// its bound with its reason, and the line's memory stays bounded whatever the server sends.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "device/exchanges.h"
#include "device/make_line.h"
#include "device/port.h"
#include "device/qt_tcp_line.h"
#include "tests/support/hostile_server.h"
#include "tests/support/resident_memory.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t ReplyMilliseconds = 1000;
constexpr uint8_t Ack = 0x06, Iac = 255, Nop = 241, Sb = 250, Do = 253;
// The line keeps a few buffers of 64 KiB; a flood that reached the heap would take hundreds of
// MB within the time-out. AddressSanitizer holds freed memory back (up to 256 MB) before it
// hands it out again.
#ifdef __SANITIZE_ADDRESS__
constexpr long ResidentLimitKiB = (256 + 8) * 1024;
#else
constexpr long ResidentLimitKiB = 8 * 1024;
#endif

LineOptions Options(uint32_t reply, std::function<bool()> stop = {}) {
    return LineOptions{reply, std::move(stop), false};
}

std::string Device(bool telnet, const HostileServer& server) {
    return std::string(telnet ? "rfc2217://" : "tcp://") + "127.0.0.1:" + server.port;
}

std::string Seconds(Clock::duration d) {
    return std::to_string(std::chrono::duration<double>(d).count()) + " s";
}

enum class Ends { Done, WrongByte, NoAnswer };

// A short send as the exchanges run it: flush, STX, 'W', one block and ETX, each answered by
// ACK.
Ends ShortSend(TcpLine& line) {
    line.DiscardQueues();
    const Bytes block(33, 0x11);
    for (const Bytes& step : {Bytes{0x02}, Bytes{'W'}, block, Bytes{0x03}}) {
        line.WriteBytes(step);
        const std::optional<uint8_t> answer = line.WaitForByte(ReplyMilliseconds);
        if (!answer) {
            return Ends::NoAnswer;
        }
        if (*answer != Ack) {
            return Ends::WrongByte;
        }
    }
    return Ends::Done;
}

HostileServer::Behaviour Silent() {
    return [](int, const std::atomic<bool>& ending) { StaySilent(ending); };
}

HostileServer::Behaviour Served(bool telnet, void (*set)(ServedController&) = nullptr) {
    ServedController controller;
    controller.telnet = telnet;
    if (set != nullptr) {
        set(controller);
    }
    return controller.Behaviour();
}

// Every server takes what it is sent slowly, as one that hardly reads.
constexpr int ServerReceiveBuffer = 4096;

long PeakSinceKiB(long before) {
    return StatusKiB("VmHWM") - before;
}

const char* const SilentSettings =
    "the device server did not confirm the line settings \\(9600 baud, 8 data bits, no parity, "
    "1 stop bit\\) within 1\\.0 s";

const Bytes Nops = {Iac, Nop}, DoTerminalType = {Iac, Do, 24};

// Servers that the open refuses, each for its reason (a pattern, after "HOST, port N: ").
TEST(HostileServerTest, EveryOpenEndsInTimeWithItsReason) {
    struct Case {
        const char* name;
        HostileServer::Behaviour behaviour;
        const char* reason;
    };
    const Case cases[] = {
        {"trickle", Trickle('x'), "the device server sent [0-9]+ bytes without answering"},
        {"IAC NOP flood", Flood({}, Nops),
         "the device server kept talking and never negotiated: [0-9]+ bytes within 1\\.0 s"},
        {"endless sub-negotiation", Flood({Iac, Sb, 44}, {0x41}),
         "the device server broke the Telnet protocol: a sub-negotiation longer than 64 bytes"},
        {"endless DO while never reading", Flood({}, DoTerminalType),
         "the device server does not read what it is sent"},
        {"never reads nor answers", Silent(), SilentSettings},
        {"binary mode refused", Served(true, [](ServedController& c) { c.refusesBinary = true; }),
         "the device server refuses Telnet binary mode \\(RFC 856\\); the line cannot carry the "
         "program's bytes"},
        {"the line confirmed at another speed",
         Served(true, [](ServedController& c) { c.otherBaud = true; }), SilentSettings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostileServer server(c.behaviour, ServerReceiveBuffer);
        ASSERT_FALSE(server.port.empty());
        const long before = ResetPeakKiB();
        TcpLine line(Device(true, server), Options(ReplyMilliseconds));
        std::string reason;
        const Clock::time_point start = Clock::now();
        EXPECT_FALSE(line.Open(&reason));
        const Clock::duration took = Clock::now() - start;
        EXPECT_LT(took, std::chrono::milliseconds(ReplyMilliseconds + 2000)) << Seconds(took);
        EXPECT_FALSE(line.IsOpen());
        const std::string prefix = "127.0.0.1, port " + server.port + ": ";
        EXPECT_TRUE(reason.starts_with(prefix) &&
                    std::regex_match(reason.substr(prefix.size()), std::regex(c.reason)))
            << reason;
        EXPECT_LT(PeakSinceKiB(before), ResidentLimitKiB);
    }
}

// Servers that the open takes, both kinds where the fault applies to both: the start of a send
// ends in time with what the server did, and a lost line with its reason.
TEST(HostileServerTest, EveryExchangeEndsInTimeWithItsReason) {
    using Fault = ServedController::Fault;
    struct Case {
        const char* name;
        bool telnet;
        HostileServer::Behaviour behaviour;
        Ends ends;
        std::optional<std::string> lostReason;
    };
    const std::string closed = "Connection closed by the device server";
    const auto faulty = [](bool telnet, Fault fault) {
        ServedController controller;
        controller.telnet = telnet;
        controller.fault = fault;
        return controller.Behaviour();
    };
    std::vector<Case> cases = {
        {"trickle", false, Trickle('x'), Ends::WrongByte, std::nullopt},
        {"IAC NOP flood", false, Flood({}, Nops), Ends::WrongByte, std::nullopt},
        {"endless sub-negotiation", false, Flood({Iac, Sb, 44}, {0x41}), Ends::WrongByte,
         std::nullopt},
        {"endless DO while never reading", false, Flood({}, DoTerminalType), Ends::WrongByte,
         std::nullopt},
        {"never reads nor answers", false, Silent(), Ends::NoAnswer, std::nullopt},
        {"purges confirmed with another value", true,
         Served(true, [](ServedController& c) { c.purge = ServedController::Purge::OtherValue; }),
         Ends::Done, std::nullopt},
        // Telnet commands carry no byte: the wait for one ends at its time-out all the same.
        {"IAC NOP flood instead of an answer", true, faulty(true, Fault::NopsOnStx), Ends::NoAnswer,
         std::nullopt},
        // The refusal comes after the opening's window: it is the loss's reason, not a wrong
        // byte.
        {"refusal text after the opening", false, faulty(false, Fault::RefuseOnStx), Ends::NoAnswer,
         "the device server closed the connection: Port already in use"},
    };
    for (const bool telnet : {false, true}) {
        cases.push_back({"a working server", telnet, Served(telnet), Ends::Done, std::nullopt});
        cases.push_back({"reset in a block", telnet, faulty(telnet, Fault::ResetInBlock),
                         Ends::NoAnswer, closed});
        cases.push_back(
            {"half-close", telnet, faulty(telnet, Fault::HalfCloseOnStx), Ends::NoAnswer, closed});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.telnet ? " (rfc2217)" : " (raw)"));
        HostileServer server(c.behaviour, ServerReceiveBuffer);
        ASSERT_FALSE(server.port.empty());
        const long before = ResetPeakKiB();
        TcpLine line(Device(c.telnet, server), Options(ReplyMilliseconds));
        std::string reason;
        ASSERT_TRUE(line.Open(&reason)) << reason;
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(ShortSend(line), c.ends);
        // The purge's wait, one answer's and a margin.
        const Clock::duration took = Clock::now() - start;
        EXPECT_LT(took, std::chrono::milliseconds(1000 + ReplyMilliseconds + 2000))
            << Seconds(took);
        EXPECT_EQ(line.LostReason(), c.lostReason);
        EXPECT_EQ(line.IsOpen(), !c.lostReason);
        EXPECT_EQ(line.TakeNotice(), "");
        line.Close();
        EXPECT_LT(PeakSinceKiB(before), ResidentLimitKiB);
    }
}

// A server that never confirms a purge is waited for once: the line says so once, and goes on
// sending purges without waiting for their answers.
TEST(HostileServerTest, AnUnconfirmedPurgeIsWaitedForOncePerConnection) {
    std::atomic<int> purges{0};
    ServedController controller;
    controller.telnet = true;
    controller.purge = ServedController::Purge::Ignored;
    controller.heard = [&purges](char what) { purges += what == 'U' ? 1 : 0; };
    HostileServer server(controller.Behaviour());
    ASSERT_FALSE(server.port.empty());
    TcpLine line(Device(true, server), Options(ReplyMilliseconds));
    std::string reason;
    ASSERT_TRUE(line.Open(&reason)) << reason;
    EXPECT_EQ(ShortSend(line), Ends::Done);
    EXPECT_EQ(line.TakeNotice(),
              "127.0.0.1, port " + server.port +
                  ": the device server does not confirm purge requests; the line no longer waits "
                  "for them");
    EXPECT_EQ(line.TakeNotice(), "");
    // Waiting for each would take a second apiece.
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ShortSend(line), Ends::Done);
    }
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_EQ(line.TakeNotice(), "");
    line.Close();
    EXPECT_EQ(purges, 5);
}

// A flush on a raw connection drops what waits in the socket: a stale NAK sent on accept does
// not answer the next exchange.
TEST(HostileServerTest, RawFlushDropsWhatWaitsInTheSocket) {
    HostileServer server(
        Served(false, [](ServedController& c) { c.fault = ServedController::Fault::NakOnAccept; }));
    ASSERT_FALSE(server.port.empty());
    SetSerialLineFactory(MakeLine);
    ASSERT_EQ(OpenPortDevice(Device(false, server)), 0) << LastPortFailure().reason;
    PlainReader reader;
    const PositionReply reply = QueryPositionExchange(reader);
    EXPECT_TRUE(reply.result.ok()) << DescribePortFailure(reply.result);
    EXPECT_EQ(reply.raw, 0x0123);
    ClosePort();
    SetSerialLineFactory(nullptr);
}

// A stop ends every wait of the line at once, in each of its phases, with the reply time-out
// far away.
TEST(HostileServerTest, AStopEndsEveryWait) {
    constexpr uint32_t LongReply = 30000;
    constexpr auto Bound = std::chrono::seconds(5);
    std::atomic<bool> stop{false};
    const auto stopRequested = [&stop] { return stop.load(); };
    const auto stopOn = [&stop](char event) {
        return [&stop, event](char what) { stop = stop || what == event; };
    };

    // Connect: a listener whose queue is full takes no more connections, and their connect
    // waits; the stop comes from within the wait.
    {
        SCOPED_TRACE("connect");
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
        ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
        ASSERT_EQ(listen(listener, 0), 0);
        std::vector<int> queued;
        for (int i = 0; i < 2; ++i) {
            queued.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
            connect(queued.back(), reinterpret_cast<sockaddr*>(&address), size);
        }
        int looks = 0;
        TcpLine line("tcp://127.0.0.1:" + std::to_string(ntohs(address.sin_port)),
                     Options(LongReply, [&looks] { return ++looks > 5; }));
        std::string reason;
        const Clock::time_point start = Clock::now();
        EXPECT_FALSE(line.Open(&reason));
        EXPECT_LT(Clock::now() - start, Bound);
        EXPECT_EQ(reason,
                  "127.0.0.1, port " + std::to_string(ntohs(address.sin_port)) + ": stopped");
        for (const int fd : queued) {
            close(fd);
        }
        close(listener);
    }

    struct Phase {
        const char* name;
        bool telnet;
        HostileServer::Behaviour behaviour;
    };
    // Greeting: the stop comes while the server still greets, byte by byte.
    const HostileServer::Behaviour greeting = [&stop](int fd, const std::atomic<bool>& ending) {
        for (int sent = 0; SendAll(fd, {'x'}, ending); ++sent) {
            stop = stop || sent == 3;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    // Negotiation: the stop comes once our offers arrived, which are never answered.
    const HostileServer::Behaviour negotiation = [&stop](int fd, const std::atomic<bool>& ending) {
        uint8_t offers[64];
        stop = ReadSome(fd, offers, sizeof offers, ending) > 0;
        StaySilent(ending);
    };
    const Phase openings[] = {{"greeting", true, greeting}, {"negotiation", true, negotiation}};
    for (const Phase& p : openings) {
        SCOPED_TRACE(p.name);
        stop = false;
        HostileServer server(p.behaviour);
        TcpLine line(Device(p.telnet, server), Options(LongReply, stopRequested));
        std::string reason;
        const Clock::time_point start = Clock::now();
        EXPECT_FALSE(line.Open(&reason));
        EXPECT_LT(Clock::now() - start, Bound);
        EXPECT_EQ(reason, "127.0.0.1, port " + server.port + ": stopped");
    }

    // A byte's wait: the stop comes once the STX arrived, which is never answered.
    {
        SCOPED_TRACE("byte");
        stop = false;
        ServedController controller;
        controller.fault = ServedController::Fault::MuteOnStx;
        controller.heard = stopOn('S');
        HostileServer server(controller.Behaviour());
        TcpLine line(Device(false, server), Options(LongReply, stopRequested));
        std::string reason;
        ASSERT_TRUE(line.Open(&reason)) << reason;
        ASSERT_TRUE(line.WriteByte(0x02));
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(line.WaitForByte(static_cast<int>(LongReply)), std::nullopt);
        EXPECT_LT(Clock::now() - start, Bound);
    }

    // A purge's wait: stopped, it is no unconfirmed purge.
    {
        SCOPED_TRACE("purge");
        stop = false;
        ServedController controller;
        controller.telnet = true;
        controller.purge = ServedController::Purge::Ignored;
        controller.heard = stopOn('U');
        HostileServer server(controller.Behaviour());
        TcpLine line(Device(true, server), Options(LongReply, stopRequested));
        std::string reason;
        ASSERT_TRUE(line.Open(&reason)) << reason;
        line.DiscardQueues();
        EXPECT_TRUE(stop);
        EXPECT_EQ(line.TakeNotice(), "");
        EXPECT_TRUE(line.IsOpen());
    }
}

}  // namespace
