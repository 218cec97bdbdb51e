#include "device/comm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "device/exchanges.h"
#include "device/simulated_controller.h"
#include "tests/device/sim_fixture.h"

namespace {

using CommTest = SimulatorTest;

TEST_F(CommTest, ReplyTimeoutIsThreeSecondsAndAHalf) {
    EXPECT_EQ(ReplyTimeoutMilliseconds(), 3641u);
    ReplyTimeout = 1;
    EXPECT_EQ(ReplyTimeoutMilliseconds(), 18u);
}

TEST_F(CommTest, EmptyQueueTimesOutJustAfterTheTimeoutAndKeepsTheByte) {
    uint8_t b = 0x77;
    const uint32_t start = LinkMilliseconds();
    EXPECT_EQ(CommReadByte(b), CommTimedOut);
    EXPECT_EQ(b, 0x77);
    const uint32_t waited = LinkMilliseconds() - start;
    EXPECT_GT(waited, 3641u);
    EXPECT_LE(waited, 3643u);
}

// Counts the event passes of a wait and cancels at a chosen one.
class CountingEvents : public WaitEvents {
  public:
    explicit CountingEvents(int cancelAt) : cancelAt(cancelAt) {}
    bool HandlePending() override { return ++passes == cancelAt; }
    int passes = 0;
    int cancelAt;
};

// A line that wakes from every wait after one millisecond, whatever was asked, and brings its
// byte once the clock has reached a given time: a wait then ends on each side of the deadline.
class MillisecondStepLine : public SerialLine {
  public:
    MillisecondStepLine(ManualLinkClock& clock, uint32_t byteAt) : clock(clock), byteAt(byteAt) {}
    bool Open(std::string*) override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    bool WriteByte(uint8_t) override { return true; }
    bool ByteWaiting() override { return LinkMilliseconds() >= byteAt; }
    std::optional<uint8_t> ReadByte() override {
        if (!ByteWaiting()) {
            return std::nullopt;
        }
        byteAt = UINT32_MAX;
        return ACK;
    }
    std::optional<uint8_t> WaitForByte(int) override {
        clock.AdvanceMilliseconds(1);
        return ReadByte();
    }
    void DiscardQueues() override {}

  private:
    ManualLinkClock& clock;
    uint32_t byteAt;
};

// The wait ends only when more than 3641 ms have passed: a byte that comes at 3642 ms is still
// taken, and an empty line times out at 3642 ms, not at 3641.
TEST_F(CommTest, TimeOutEndsTheWaitOnlyPastTheDeadline) {
    struct Case {
        const char* name;
        uint32_t byteAt;
        uint16_t status;
    };
    const Case cases[] = {{"byte at 3641 ms", 3641, CommOk},
                          {"byte at 3642 ms", 3642, CommOk},
                          {"byte at 3643 ms", 3643, CommTimedOut},
                          {"no byte", UINT32_MAX, CommTimedOut}};
    for (bool dialog : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (dialog ? ", dialog wait" : ""));
            ManualLinkClock stepping;
            ScopedLinkClock useStepping(stepping);
            SetSerialLineFactory([&](std::string_view, const LineOptions&) {
                return std::make_unique<MillisecondStepLine>(stepping, c.byteAt);
            });
            ASSERT_EQ(OpenPortDevice("stepping line"), 0);
            CountingEvents events(-1);
            uint8_t b = 0x77;
            const uint16_t status =
                dialog ? CommReadByteHandlingEvents(events, b) : CommReadByte(b);
            EXPECT_EQ(status, c.status);
            EXPECT_EQ(b, c.status == CommOk ? ACK : 0x77);
            EXPECT_EQ(LinkMilliseconds(), std::min<uint32_t>(c.byteAt, 3642u));
            ClosePort();
        }
    }
}

// A line that brings no byte and notes the longest wait it was asked for; at the given wait it
// sets the stop flag, as a signal handler would.
class SilentLine : public SerialLine {
  public:
    SilentLine(ManualLinkClock& clock, int& longest, int stopAt, bool& stop)
        : clock(clock), longest(longest), stopAt(stopAt), stop(stop) {}
    bool Open(std::string*) override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    bool WriteByte(uint8_t) override { return true; }
    bool ByteWaiting() override { return false; }
    std::optional<uint8_t> ReadByte() override { return std::nullopt; }
    std::optional<uint8_t> WaitForByte(int milliseconds) override {
        longest = std::max(longest, milliseconds);
        clock.AdvanceMilliseconds(static_cast<uint32_t>(milliseconds));
        if (++waits == stopAt) {
            stop = true;
        }
        return std::nullopt;
    }
    void DiscardQueues() override {}

  private:
    ManualLinkClock& clock;
    int& longest;
    int stopAt;
    bool& stop;
    int waits = 0;
};

// A link that can be stopped waits in slices and ends with CommCancelled within one slice of the
// request; one that cannot waits the whole time-out at once.
TEST(LinkStop, ARequestEndsTheReadWithinASlice) {
    for (const bool stoppable : {true, false}) {
        SCOPED_TRACE(stoppable ? "stoppable" : "not stoppable");
        ManualLinkClock stepping;
        ScopedLinkClock useStepping(stepping);
        int longest = 0;
        bool stop = false;
        LineOptions options;
        if (stoppable) {
            options.stopRequested = [&stop] { return stop; };
        }
        Link link(
            [&](std::string_view, const LineOptions&) {
                return std::make_unique<SilentLine>(stepping, longest, stoppable ? 3 : 1000, stop);
            },
            options);
        ASSERT_TRUE(link.Open("silent line"));
        uint8_t b = 0;
        const uint16_t status = link.Read(b);
        if (stoppable) {
            EXPECT_EQ(status, CommCancelled);
            EXPECT_LE(longest, StopSliceMilliseconds);
            EXPECT_EQ(LinkMilliseconds(), 3u * StopSliceMilliseconds);
        } else {
            EXPECT_EQ(status, CommTimedOut);
            EXPECT_GT(longest, 3000);
        }
    }
}

// A line whose wait gives up empty-handed while its byte arrives: the byte is there only for a
// look after the wait.
class LateByteLine : public SerialLine {
  public:
    explicit LateByteLine(ManualLinkClock& clock) : clock(clock) {}
    bool Open(std::string*) override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    bool WriteByte(uint8_t) override { return true; }
    bool ByteWaiting() override { return arrived; }
    std::optional<uint8_t> ReadByte() override {
        if (!arrived) {
            return std::nullopt;
        }
        arrived = false;
        return ACK;
    }
    std::optional<uint8_t> WaitForByte(int milliseconds) override {
        clock.AdvanceMilliseconds(static_cast<uint32_t>(milliseconds));
        arrived = true;
        return std::nullopt;
    }
    void DiscardQueues() override {}

  private:
    ManualLinkClock& clock;
    bool arrived = false;
};

TEST(LinkRead, AByteThatLandsAsTheLastWaitGivesUpIsRead) {
    ManualLinkClock stepping;
    ScopedLinkClock useStepping(stepping);
    Link link([&](std::string_view, const LineOptions&) {
        return std::make_unique<LateByteLine>(stepping);
    });
    ASSERT_TRUE(link.Open("late line"));
    uint8_t b = 0;
    EXPECT_EQ(link.Read(b), CommOk);
    EXPECT_EQ(b, ACK);
    EXPECT_GT(LinkMilliseconds(), link.ReplyMilliseconds());
}

// Every step of an exchange goes to the link its reader carries: a second link's controller
// answers while the editor's port sees nothing.
TEST_F(CommTest, AnExchangeSpeaksOnlyOnTheLinkOfItsReader) {
    SimulatedController* other = nullptr;
    Link link([&](std::string_view, const LineOptions&) {
        auto controller = std::make_unique<SimulatedController>();
        other = controller.get();
        return controller;
    });
    ASSERT_TRUE(link.Open("simulator"));
    other->KeepLog(true);
    sim->KeepLog(true);
    PlainReader reader(link);
    const PositionReply reply = QueryPositionExchange(reader);
    EXPECT_TRUE(reply.result.ok());
    EXPECT_TRUE(reply.etxReply.ok());
    EXPECT_FALSE(other->Log().empty());
    EXPECT_TRUE(sim->Log().empty());
}

TEST_F(CommTest, QueuedByteIsTakenHoweverLate) {
    CommWriteByte(STX);  // the controller answers ACK at once
    clock.AdvanceMilliseconds(5000);
    uint8_t b = 0;
    EXPECT_EQ(CommReadByte(b), CommOk);
    EXPECT_EQ(b, ACK);
}

TEST_F(CommTest, LateReplyWithinTheTimeoutArrives) {
    sim->SetFault({FaultKind::Delay, 0, 0, 0, 0, 3000});
    CommWriteByte(STX);
    uint8_t b = 0;
    EXPECT_EQ(CommReadByte(b), CommOk);
    EXPECT_EQ(b, ACK);
    EXPECT_GE(LinkMilliseconds(), 3000u);
}

TEST_F(CommTest, WithoutAnOpenPortEveryReadTimesOutAtOnce) {
    ClosePort();
    uint8_t b = 9;
    const uint32_t start = LinkMilliseconds();
    CommWriteByte(STX);
    EXPECT_EQ(CommReadByte(b), CommTimedOut);
    EXPECT_EQ(b, 9);
    EXPECT_EQ(LinkMilliseconds(), start);
    CommFlush();  // nothing to flush, nothing breaks
}

TEST_F(CommTest, FlushDropsWhatWaits) {
    CommWriteByte(STX);
    CommFlush();
    uint8_t b = 0;
    EXPECT_EQ(CommReadByte(b), CommTimedOut);
}

TEST_F(CommTest, DialogWaitHandlesEventsInShortWaits) {
    CountingEvents events(-1);
    uint8_t b = 0;
    EXPECT_EQ(CommReadByteHandlingEvents(events, b), CommTimedOut);
    // A pass at least every 10 ms over 3641 ms, and not more often: no spinning.
    EXPECT_GE(events.passes, 364);
    EXPECT_LE(events.passes, 370);
}

TEST_F(CommTest, DialogWaitEndsWhenTheEventsCancel) {
    CountingEvents events(3);
    uint8_t b = 0x44;
    EXPECT_EQ(CommReadByteHandlingEvents(events, b), CommCancelled);
    EXPECT_EQ(b, 0x44);
    EXPECT_EQ(events.passes, 3);
}

TEST_F(CommTest, DialogWaitTakesTheByte) {
    CountingEvents events(-1);
    CommWriteByte(STX);
    uint8_t b = 0;
    EXPECT_EQ(CommReadByteHandlingEvents(events, b), CommOk);
    EXPECT_EQ(b, ACK);
}

TEST_F(CommTest, AnyOtherByteThanAckFailsTheStepEvenIfAckFollows) {
    sim->SetFault({FaultKind::WrongByte, 0, 0, 0x15});
    PlainReader reader;
    const LinkResult r = OpeningHandshake('P', reader);
    EXPECT_EQ(r.result, StepResult::WrongByte);
    EXPECT_EQ(r.byte, 0x15);
    EXPECT_EQ(Sent(), (std::vector<uint8_t>{STX}));  // the command byte never goes out
}

TEST(BlockCheck, IsTheXorOfTheBytes) {
    EXPECT_EQ(BlockCheck(std::vector<uint8_t>(32, 0)), 0);
    EXPECT_EQ(BlockCheck(std::vector<uint8_t>{0x01, 0x02, 0x04, 0xF0}), 0xF7);
    EXPECT_EQ(BlockCheck(std::vector<uint8_t>{0xAA, 0xAA}), 0);
}

}  // namespace
