#include "device/comm.h"

#include <gtest/gtest.h>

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

// Counts the event passes of a wait and cancels at a chosen one.
class CountingEvents : public WaitEvents {
  public:
    explicit CountingEvents(int cancelAt) : cancelAt(cancelAt) {}
    bool HandlePending() override { return ++passes == cancelAt; }
    int passes = 0;
    int cancelAt;
};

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
