#include "device/simulated_controller.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "device/exchanges.h"
#include "model/areas.h"
#include "model/gray.h"
#include "tests/device/sim_fixture.h"

namespace {

using SimulatedControllerTest = SimulatorTest;
using ByteList = std::vector<uint8_t>;

// Everything the controller has said by now, read straight from it.
ByteList Drain(SimulatedController& controller) {
    ByteList bytes;
    while (const auto byte = controller.ReadByte()) {
        bytes.push_back(*byte);
    }
    return bytes;
}

void Write(SimulatedController& controller, const ByteList& bytes) {
    for (uint8_t b : bytes) {
        controller.WriteByte(b);
    }
}

// Answers an earlier client left unread are no answers to the next exchange.
TEST_F(SimulatedControllerTest, ExchangesDiscardAnswersLeftOnTheLine) {
    PlainReader reader;
    sim->SetSpeed(0);
    sim->SetShaftPosition(1028);
    Write(*sim, {STX, 'P', ETX});  // ACK, ACK, the position of 1028, ACK: never read
    sim->SetShaftPosition(7);
    const PositionReply position = QueryPositionExchange(reader);
    ASSERT_TRUE(position.result.ok());
    EXPECT_TRUE(position.etxReply.ok());
    EXPECT_EQ(GrayDecode(position.raw), 7);

    Write(*sim, {STX, 'P', ETX});
    EXPECT_TRUE(ZeroPointExchange(12, reader).ok());
    EXPECT_EQ(sim->ZeroPointReceived(), 12);
}

TEST_F(SimulatedControllerTest, OpeningThePortDiscardsWhatWaits) {
    ClosePort();
    SetSerialLineFactory([this](std::string_view, const LineOptions&) {
        auto controller = std::make_unique<SimulatedController>();
        controller->Open(nullptr);
        controller->WriteByte(STX);  // an ACK waits before the port is ours
        sim = controller.get();
        return controller;
    });
    ASSERT_EQ(OpenPortDevice("simulator"), 0);
    uint8_t b = 0;
    EXPECT_EQ(CommReadByte(b), CommTimedOut);
}

// A new exchange drops what the controller still had to say about the one before: a late
// answer never reaches the next exchange.
TEST_F(SimulatedControllerTest, NewExchangeDropsLateAnswers) {
    sim->SetSpeed(0);
    sim->SetFault({FaultKind::Delay, 'P', 2, 0, 0, 5000});
    Write(*sim, {STX, 'P'});
    EXPECT_EQ(Drain(*sim), (ByteList{ACK, ACK}));  // the position bytes are 5 s late
    clock.AdvanceMilliseconds(3700);
    Write(*sim, {STX});
    clock.AdvanceMilliseconds(2000);
    EXPECT_EQ(Drain(*sim), (ByteList{ACK}));
}

// The controller starts over after a second of silence on the line, not after a second of its
// own thinking: with every answer late by more than that, but within the client's time-out,
// every exchange runs to its end.
TEST_F(SimulatedControllerTest, ThinkTimeIsNoSilence) {
    for (const uint32_t delay : {1100u, 3600u}) {
        SCOPED_TRACE(delay);
        SimulatorOptions options;
        options.processingMicroseconds = delay * 1000;
        OpenSimulator(options);
        sim->KeepLog(false);
        PlainReader reader;
        const PositionReply position = QueryPositionExchange(reader);
        EXPECT_TRUE(position.result.ok());
        EXPECT_TRUE(position.etxReply.ok());
        EXPECT_TRUE(ZeroPointExchange(12, reader).ok());
        BuildTransferImage(Program, VariantImageLayout, TransferImage);
        EXPECT_TRUE(SendImageExchange(TransferImage, VariantImageLayout, reader).ok());
        const ExchangeResult read = ReceiveImageExchange(TransferImage, VariantImageLayout, reader);
        EXPECT_TRUE(read.ok());
        EXPECT_TRUE(read.damagedBlocks.empty());
        EXPECT_EQ(sim->CompletedExchanges(), 4);
    }
}

// Silence of the client after the controller's last answer still ends the exchange after a
// second, however long the controller thinks before it answers.
TEST_F(SimulatedControllerTest, SilenceAfterTheLastAnswerEndsTheExchange) {
    struct Case {
        uint32_t delay, pause;
        bool closed;
    };
    const Case cases[] = {{0, 900, true}, {0, 1100, false}, {1100, 900, true}, {1100, 1100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delay << " ms to think, " << c.pause << " ms pause");
        SimulatorOptions options;
        options.processingMicroseconds = c.delay * 1000;
        OpenSimulator(options);
        PlainReader reader;
        ASSERT_TRUE(OpeningHandshake(CommandPosition, reader).ok());
        uint8_t b = 0;
        ASSERT_EQ(CommReadByte(b), CommOk);
        ASSERT_EQ(CommReadByte(b), CommOk);
        clock.AdvanceMilliseconds(c.pause);
        EXPECT_EQ(ClosingHandshake(reader).ok(), c.closed);
        EXPECT_EQ(sim->CompletedExchanges(), c.closed ? 1 : 0);
    }
}

// A client that writes and never reads fills the queue only to its bound; then the controller
// answers again as soon as the queue is read.
TEST_F(SimulatedControllerTest, AnswersWaitInABoundedQueue) {
    for (int i = 0; i < 100'000; ++i) {
        sim->WriteByte(STX);
    }
    const std::size_t queued = Drain(*sim).size();
    EXPECT_GE(queued, 1000u);
    EXPECT_LE(queued, 4096u);
    PlainReader reader;
    EXPECT_TRUE(QueryPositionExchange(reader).result.ok());
}

// N counts the answers from 0, the ACK of STX; it comes before the command, so a fault on it
// fires whatever the command. fewer-blocks 0 sends no block at all.
TEST_F(SimulatedControllerTest, FaultsOnTheFirstAnswerFire) {
    PlainReader reader;
    sim->SetFault({FaultKind::NoAnswer, 'P', 0});
    PositionReply position = QueryPositionExchange(reader);
    EXPECT_EQ(position.result.phase, ExchangePhase::Opening);
    EXPECT_EQ(position.result.link.result, StepResult::TimedOut);
    EXPECT_EQ(Answered(), ByteList{});

    sim->SetFault({FaultKind::WrongByte, 'N', 0, 0x07});
    const ExchangeResult zero = ZeroPointExchange(1, reader);
    EXPECT_EQ(zero.phase, ExchangePhase::Opening);
    EXPECT_EQ(zero.link.byte, 0x07);

    sim->SetFault({FaultKind::FewerBlocks, 'R', 0, 0, 0});
    const ExchangeResult read = ReceiveImageExchange(TransferImage, VariantImageLayout, reader);
    EXPECT_EQ(read.phase, ExchangePhase::Block);
    EXPECT_EQ(read.block, 1);
    EXPECT_EQ(read.link.result, StepResult::TimedOut);
}

// flip-bit spoils what a whole 'W' stores, and only that: every answer is right, a write that
// does not finish changes nothing, and the one bit asked for is changed.
TEST_F(SimulatedControllerTest, FlipBitChangesOneStoredBitOfAWholeWrite) {
    PlainReader reader;
    const TransferImageBytes before = sim->Image();
    sim->SetFault({.kind = FaultKind::FlipBit, .command = 'W', .step = 100, .bit = 3});
    ASSERT_TRUE(OpeningHandshake(CommandWrite, reader).ok());
    clock.AdvanceMilliseconds(2'000);  // the controller gives the write up
    EXPECT_EQ(sim->Image(), before);

    SetArea(2, {1, 4096});
    BuildTransferImage(Program, VariantImageLayout, TransferImage);
    ASSERT_TRUE(SendImageExchange(TransferImage, VariantImageLayout, reader).ok());
    TransferImageBytes expected = TransferImage;
    expected[100] ^= 0x08;
    const std::size_t size = VariantImageLayout.size;
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + size, sim->Image().begin()));
}

// The controller keeps a zero point beyond its position count as its remainder, so that its
// program always reads back.
TEST_F(SimulatedControllerTest, ZeroPointBeyondThePositionCountIsKeptAsItsRemainder) {
    ProgramRecord controller = Program;
    controller.PositionCount = 360;
    sim->LoadProgram(controller);
    PlainReader reader;
    ASSERT_TRUE(ZeroPointExchange(1999, reader).ok());
    EXPECT_EQ(sim->ZeroPointReceived(), 199);
    ASSERT_TRUE(ReceiveImageExchange(TransferImage, VariantImageLayout, reader).ok());
    ASSERT_EQ(DecodeImageIntoProgram(TransferImage, VariantImageLayout), 1);
    EXPECT_EQ(Program.PositionCount, 360);
    EXPECT_EQ(Program.ZeroPoint, 199);
}

// The shaft turns from the moment the controller is made, not from the first question.
TEST_F(SimulatedControllerTest, TheShaftTurnsFromTheStart) {
    clock.AdvanceMilliseconds(10'000);
    OpenSimulator({.positionsPerSecond = 100});
    clock.AdvanceMilliseconds(2'000);
    PlainReader reader;
    EXPECT_EQ(GrayDecode(QueryPositionExchange(reader).raw), 200);
}

}  // namespace
