#include "device/telnet_filter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, Se = 240;
constexpr uint8_t Binary = 0, Echo = 1, Sga = 3, ComPort = 44;

Bytes Sub(std::initializer_list<uint8_t> body) {
    Bytes out{Iac, Sb, ComPort};
    out.insert(out.end(), body);
    out.insert(out.end(), {Iac, Se});
    return out;
}

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The requests that set the line: 9600 baud, 8 data bits, no parity, 1 stop bit, no flow
// control; the server answers each with the code plus 100.
const Bytes LineRequests =
    Joined({Sub({1, 0, 0, 0x25, 0x80}), Sub({2, 8}), Sub({3, 1}), Sub({4, 1}), Sub({5, 1})});
const Bytes LineAnswers = Joined(
    {Sub({101, 0, 0, 0x25, 0x80}), Sub({102, 8}), Sub({103, 1}), Sub({104, 1}), Sub({105, 1})});

struct Received {
    Bytes data, reply;
};

Received Feed(TelnetFilter& filter, const Bytes& bytes) {
    Received r;
    filter.Receive(bytes.data(), bytes.size(), r.data, r.reply);
    return r;
}

TEST(TelnetFilterTest, StartOffersBinaryBothWaysAndTheComPortOption) {
    TelnetFilter filter;
    EXPECT_EQ(filter.Start(), (Bytes{Iac, Will, Binary, Iac, Do, Binary, Iac, Will, ComPort}));
    EXPECT_FALSE(filter.LineSet());
}

// The server may agree with DO (the usual answer to our WILL) or offer WILL itself; either way
// the line settings follow at once, and only the confirmations of all five set the line.
TEST(TelnetFilterTest, ComPortAcceptedByDoOrWillSendsTheLineSettings) {
    struct Case {
        const char* name;
        Bytes agreement;
        Bytes answer;  // before the settings
    };
    const Case cases[] = {{"DO", {Iac, Do, ComPort}, {}},
                          {"WILL", {Iac, Will, ComPort}, {Iac, Do, ComPort}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TelnetFilter filter;
        filter.Start();
        Received r = Feed(filter, c.agreement);
        Bytes expected = c.answer;
        expected.insert(expected.end(), LineRequests.begin(), LineRequests.end());
        EXPECT_EQ(r.reply, expected);
        EXPECT_TRUE(r.data.empty());
        EXPECT_FALSE(filter.LineSet());
        // A repeated agreement sends nothing again.
        EXPECT_TRUE(Feed(filter, c.agreement).reply.empty());
        Feed(filter, Bytes(LineAnswers.begin(), LineAnswers.end() - 5));
        EXPECT_FALSE(filter.LineSet());
        Feed(filter, LineAnswers);
        EXPECT_TRUE(filter.LineSet());
    }
}

TEST(TelnetFilterTest, AnswerWithAnotherValueLeavesTheLineUnset) {
    TelnetFilter filter;
    filter.Start();
    Feed(filter, {Iac, Do, ComPort});
    Bytes answers = LineAnswers;
    answers[5] = 0x4B;  // 19200 baud instead
    Feed(filter, answers);
    EXPECT_FALSE(filter.LineSet());
}

TEST(TelnetFilterTest, RefusedComPortOptionIsReported) {
    for (const uint8_t refusal : {Dont, Wont}) {
        SCOPED_TRACE(static_cast<int>(refusal));
        TelnetFilter filter;
        filter.Start();
        const Received r = Feed(filter, {Iac, refusal, ComPort});
        EXPECT_TRUE(r.reply.empty());  // it was never on: nothing to confirm
        EXPECT_TRUE(filter.ComPortRefused());
        EXPECT_FALSE(filter.LineSet());
    }
}

// What the server asks: options we asked for need no answer, known ones are taken, unknown ones
// declined, and an option switched off after being on is confirmed off. Binary mode refused or
// withdrawn either way means the line cannot carry its bytes; the COM port option withdrawn
// after it was taken is no refusal (the line is set already).
TEST(TelnetFilterTest, NegotiationAnswers) {
    struct Case {
        const char* name;
        Bytes in, reply;
        bool binaryRefused = false, comPortRefused = false;
    };
    const Case cases[] = {
        {"binary, as we asked", {Iac, Do, Binary, Iac, Will, Binary}, {}},
        {"no go-ahead taken", {Iac, Will, Sga, Iac, Do, Sga}, {Iac, Do, Sga, Iac, Will, Sga}},
        {"echo declined", {Iac, Will, Echo}, {Iac, Dont, Echo}},
        {"unknown option refused", {Iac, Do, 24}, {Iac, Wont, 24}},
        {"binary off again", {Iac, Do, Binary, Iac, Dont, Binary}, {Iac, Wont, Binary}, true},
        {"off for an unknown option", {Iac, Wont, 24, Iac, Dont, 31}, {}},
        {"binary refused for our side", {Iac, Dont, Binary}, {}, true},
        {"binary refused for theirs", {Iac, Do, Binary, Iac, Wont, Binary}, {}, true},
        {"COM port withdrawn after acceptance",
         {Iac, Do, ComPort, Iac, Dont, ComPort},
         Joined({LineRequests, {Iac, Wont, ComPort}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TelnetFilter filter;
        filter.Start();
        const Received r = Feed(filter, c.in);
        EXPECT_EQ(r.reply, c.reply);
        EXPECT_TRUE(r.data.empty());
        EXPECT_EQ(filter.BinaryRefused(), c.binaryRefused);
        EXPECT_EQ(filter.ComPortRefused(), c.comPortRefused);
    }
}

// The byte 255 is doubled on the way out and undoubled on the way in; commands and
// sub-negotiations inside the data leave only the line's bytes, even when split across reads.
TEST(TelnetFilterTest, DataBytesPassWithIacDoubling) {
    Bytes out;
    for (const uint8_t b : {uint8_t{0x02}, uint8_t{255}, uint8_t{0}, uint8_t{13}}) {
        TelnetFilter::Encode(b, out);
    }
    EXPECT_EQ(out, (Bytes{0x02, 255, 255, 0, 13}));

    const Bytes stream = {0x06, Iac, Iac, 0x41, Iac, 241,  0x42,   Iac, Sb, ComPort, 107,
                          0x30, Iac, Se,  0x43, Iac, Will, Binary, 13,  0,  Iac};
    for (std::size_t split = 0; split <= stream.size(); ++split) {
        SCOPED_TRACE(split);
        TelnetFilter filter;
        filter.Start();
        Received r;
        filter.Receive(stream.data(), split, r.data, r.reply);
        filter.Receive(stream.data() + split, stream.size() - split, r.data, r.reply);
        EXPECT_EQ(r.data, (Bytes{0x06, 255, 0x41, 0x42, 0x43, 13, 0}));
        EXPECT_TRUE(r.reply.empty());
    }
}

// The answer ends the wait whichever queues it names; an answer to another request does not.
TEST(TelnetFilterTest, PurgeAsksForBothQueuesUntilAnswered) {
    struct Case {
        const char* name;
        Bytes answer;
        bool done;
    };
    const Case cases[] = {
        {"both queues", Sub({112, 3}), true},
        {"the receive queue only", Sub({112, 1}), true},
        {"a value of no queue", Sub({112, 0}), true},
        {"another request's answer", Sub({105, 1}), false},
        {"the request echoed", Sub({12, 3}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TelnetFilter filter;
        filter.Start();
        EXPECT_TRUE(filter.PurgeDone());
        EXPECT_EQ(filter.PurgeRequest(), Sub({12, 3}));
        EXPECT_FALSE(filter.PurgeDone());
        Feed(filter, c.answer);
        EXPECT_EQ(filter.PurgeDone(), c.done);
    }
}

// A doubled 255 inside a sub-negotiation is part of it, not its end.
TEST(TelnetFilterTest, SubNegotiationEndsOnlyAtIacSe) {
    TelnetFilter filter;
    filter.Start();
    filter.PurgeRequest();
    const Received r = Feed(filter, {Iac, Sb, ComPort, 112, Iac, Iac, Iac, Se, 0x07});
    EXPECT_TRUE(filter.PurgeDone());
    EXPECT_EQ(r.data, Bytes{0x07});
}

// A sub-negotiation that never ends (a megabyte of it) breaks the filter once it passes the
// limit: no byte of it reaches the line, and the filter takes nothing more. One at the limit
// still counts.
TEST(TelnetFilterTest, OverlongSubNegotiationBreaksTheFilter) {
    TelnetFilter filter;
    filter.Start();
    filter.PurgeRequest();
    Bytes longest = {Iac, Sb, ComPort, 112};
    longest.resize(2 + TelnetFilter::SubNegotiationLimit, 3);  // after IAC SB
    longest.insert(longest.end(), {Iac, Se, 0x06});
    EXPECT_EQ(Feed(filter, longest).data, Bytes{0x06});
    EXPECT_FALSE(filter.Broken());

    Bytes flood = {Iac, Sb, ComPort};
    flood.resize(1 << 20, 0x41);
    const Received r = Feed(filter, flood);
    EXPECT_TRUE(filter.Broken());
    EXPECT_TRUE(r.data.empty());
    EXPECT_TRUE(r.reply.empty());
    EXPECT_TRUE(Feed(filter, {Iac, Se, 0x06, Iac, Do, 24}).data.empty());
}

// Whether the server speaks Telnet at all: a doubled 255 is a line byte, not a command.
TEST(TelnetFilterTest, HeardTelnetOnlyForCommands) {
    TelnetFilter filter;
    filter.Start();
    Feed(filter, {0x41, Iac, Iac, 0x42});
    EXPECT_FALSE(filter.HeardTelnet());
    Feed(filter, {Iac, 241});
    EXPECT_TRUE(filter.HeardTelnet());
}

}  // namespace
