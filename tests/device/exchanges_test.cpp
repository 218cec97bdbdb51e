#include "device/exchanges.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "model/gray.h"
#include "tests/device/abandoned_read.h"
#include "tests/device/sim_fixture.h"

namespace {

using ExchangesTest = SimulatorTest;
using ByteList = std::vector<uint8_t>;

const std::size_t Blocks = VariantImageLayout.blocks();

// What the editor sends for 'W': STX, 'W', the blocks with their check bytes, ETX.
ByteList WriteLine(const TransferImageBytes& image) {
    ByteList bytes{STX, 'W'};
    for (std::size_t b = 0; b < Blocks; ++b) {
        std::span<const uint8_t> block(image.data() + b * 32, 32);
        bytes.insert(bytes.end(), block.begin(), block.end());
        bytes.push_back(BlockCheck(block));
    }
    bytes.push_back(ETX);
    return bytes;
}

TEST_F(ExchangesTest, PositionQueryOnTheLine) {
    sim->SetShaftPosition(2048);
    sim->SetSpeed(0);
    PlainReader reader;
    const PositionReply reply = QueryPositionExchange(reader);
    ASSERT_TRUE(reply.result.ok());
    EXPECT_TRUE(reply.etxReply.ok());
    EXPECT_EQ(reply.raw, 0x0C00);
    EXPECT_EQ(GrayDecode(reply.raw), 2048);
    EXPECT_EQ(Sent(), (ByteList{STX, 'P', ETX}));
    EXPECT_EQ(Answered(), (ByteList{ACK, ACK, 0x00, 0x0C, ACK}));  // low byte first
}

TEST_F(ExchangesTest, TheShaftTurns) {
    sim->SetShaftPosition(100);
    sim->SetSpeed(1000);
    clock.AdvanceMilliseconds(250);
    PlainReader reader;
    EXPECT_EQ(GrayDecode(QueryPositionExchange(reader).raw), 350);
    clock.AdvanceMilliseconds(4000);  // past a whole revolution
    EXPECT_EQ(GrayDecode(QueryPositionExchange(reader).raw), (350 + 4000) % 4096);
}

TEST_F(ExchangesTest, ZeroPointHighByteFirstWithoutReplyBetween) {
    PlainReader reader;
    ASSERT_TRUE(ZeroPointExchange(0x0800, reader).ok());
    EXPECT_EQ(Sent(), (ByteList{STX, 'N', 0x08, 0x00, ETX}));
    EXPECT_EQ(Answered(), (ByteList{ACK, ACK, ACK}));
    EXPECT_TRUE(sim->ZeroPointSet());
    EXPECT_EQ(sim->ZeroPointReceived(), 0x0800);
}

TEST_F(ExchangesTest, SendPutsTheImageOnTheLineOnce) {
    Program.TrackTable[17] = 0x00A5;
    BuildTransferImage(Program, VariantImageLayout, TransferImage);
    std::vector<int> percents;
    PlainReader reader;
    ASSERT_TRUE(SendImageExchange(TransferImage, VariantImageLayout, reader, [&](int p) {
                    percents.push_back(p);
                }).ok());
    EXPECT_EQ(Sent(), WriteLine(TransferImage));
    EXPECT_EQ(Answered(), ByteList(Blocks + 3, ACK));
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    // Told only when the share moves: never the same or a smaller figure again.
    EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end(), std::greater_equal<>()),
              percents.end());
    EXPECT_EQ(sim->Image(), TransferImage);
    EXPECT_EQ(sim->CompletedExchanges(), 1);
}

TEST_F(ExchangesTest, ReceiveAcknowledgesEveryBlock) {
    Program.TrackTable[4000] = 0x0081;
    sim->LoadProgram(Program);
    std::vector<int> percents;
    TransferImage.fill(0);
    PlainReader reader;
    ASSERT_TRUE(ReceiveImageExchange(TransferImage, VariantImageLayout, reader, [&](int p) {
                    percents.push_back(p);
                }).ok());
    ByteList sent{STX, 'R'};
    sent.insert(sent.end(), Blocks, ACK);
    sent.push_back(ETX);
    EXPECT_EQ(Sent(), sent);
    EXPECT_EQ(Answered().size(), 2 + Blocks * 33 + 1);
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    // Told only when the share moves: never the same or a smaller figure again.
    EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end(), std::greater_equal<>()),
              percents.end());
    EXPECT_TRUE(std::equal(TransferImage.begin(), TransferImage.begin() + VariantImageLayout.size,
                           sim->Image().begin()));
}

TEST_F(ExchangesTest, LineTimingOfAWholeSendAndReadBack) {
    SimulatorOptions options;
    options.lineTiming = true;
    OpenSimulator(options);
    sim->KeepLog(false);
    BuildTransferImage(Program, VariantImageLayout, TransferImage);
    PlainReader reader;
    // One byte is 10 bits at 9600 baud; each way of the exchange waits for the other.
    const double bytes = 2 + Blocks * 33 + 1 + Blocks + 3;
    uint64_t start = clock.Microseconds();
    ASSERT_TRUE(SendImageExchange(TransferImage, VariantImageLayout, reader).ok());
    EXPECT_NEAR(static_cast<double>(clock.Microseconds() - start), bytes * 1e7 / 9600, 2000);
    start = clock.Microseconds();
    ASSERT_TRUE(ReceiveImageExchange(TransferImage, VariantImageLayout, reader).ok());
    EXPECT_NEAR(static_cast<double>(clock.Microseconds() - start), bytes * 1e7 / 9600, 2000);
}

TEST_F(ExchangesTest, ControllerStartsOverAfterAnAbandonedExchange) {
    PlainReader reader;
    ASSERT_TRUE(OpeningHandshake('W', reader).ok());
    clock.AdvanceMilliseconds(3700);  // the editor gave up on it
    ASSERT_TRUE(ZeroPointExchange(5, reader).ok());
}

// Every awaited byte of every exchange: with no answer there and with a wrong byte there, the
// exchange fails at that step and goes no further.
struct FaultCase {
    uint8_t command;
    int step;
    ExchangePhase phase;
    int block;
};

std::vector<FaultCase> AwaitedReplies() {
    std::vector<FaultCase> cases;
    for (uint8_t command : {uint8_t{'P'}, uint8_t{'N'}, uint8_t{'W'}, uint8_t{'R'}}) {
        cases.push_back({command, 0, ExchangePhase::Opening, 0});
        cases.push_back({command, 1, ExchangePhase::Opening, 0});
    }
    cases.push_back({'P', 2, ExchangePhase::PositionBytes, 0});
    cases.push_back({'P', 3, ExchangePhase::PositionBytes, 0});
    cases.push_back({'N', 2, ExchangePhase::Closing, 0});
    const int blocks = static_cast<int>(Blocks);
    for (int b = 0; b < blocks; ++b) {
        cases.push_back({'W', 2 + b, ExchangePhase::Block, b + 1});
        // Every byte of the first and the last block; of the others their first byte and
        // their check byte, which a block reads in the same loop.
        const bool whole = b == 0 || b == blocks - 1;
        for (int i = 0; i < 33; ++i) {
            if (whole || i == 0 || i == 32) {
                cases.push_back({'R', 2 + 33 * b + i, ExchangePhase::Block, b + 1});
            }
        }
    }
    cases.push_back({'W', 2 + blocks, ExchangePhase::Closing, 0});
    cases.push_back({'R', 2 + 33 * blocks, ExchangePhase::Closing, 0});
    return cases;
}

ExchangeResult RunExchange(uint8_t command) {
    PlainReader reader;
    switch (command) {
        case 'P': {
            const PositionReply reply = QueryPositionExchange(reader);
            // The position query leaves the reply to ETX to its caller.
            if (reply.result.ok() && !reply.etxReply.ok()) {
                return {ExchangePhase::Closing, 0, reply.etxReply};
            }
            return reply.result;
        }
        case 'N':
            return ZeroPointExchange(1, reader);
        case 'W':
            return SendImageExchange(TransferImage, VariantImageLayout, reader);
        default:
            return ReceiveImageExchange(TransferImage, VariantImageLayout, reader);
    }
}

TEST_F(ExchangesTest, FaultMatrixOfEveryAwaitedByte) {
    std::vector<FaultCase> cases = AwaitedReplies();
    cases.push_back({'P', 4, ExchangePhase::Closing, 0});
    for (const FaultCase& c : cases) {
        for (FaultKind kind : {FaultKind::NoAnswer, FaultKind::WrongByte}) {
            const bool positionByte = c.phase == ExchangePhase::PositionBytes;
            if (positionByte && kind == FaultKind::WrongByte) {
                continue;  // position bytes are data: any value is taken as it comes
            }
            SCOPED_TRACE(testing::Message()
                         << c.command << " reply " << c.step
                         << (kind == FaultKind::NoAnswer ? " silent" : " wrong"));
            OpenSimulator();
            sim->KeepLog(false);
            sim->SetSpeed(0);
            BuildTransferImage(Program, VariantImageLayout, TransferImage);
            // The ACK of STX comes before the controller knows the command.
            sim->SetFault({kind, c.step == 0 ? uint8_t{0} : c.command, c.step, 0x15});
            const ExchangeResult r = RunExchange(c.command);
            const bool dataByte = c.command == 'R' && c.phase == ExchangePhase::Block;
            if (dataByte && kind == FaultKind::WrongByte) {
                // A damaged data or check byte shows in the block check; the read goes on.
                ASSERT_TRUE(r.ok());
                EXPECT_EQ(r.damagedBlocks, std::vector<int>{c.block});
                EXPECT_EQ(sim->CompletedExchanges(), 1);
                continue;
            }
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.phase, c.phase);
            EXPECT_EQ(r.block, c.block);
            if (kind == FaultKind::NoAnswer) {
                EXPECT_EQ(r.link.result, StepResult::TimedOut);
            } else {
                EXPECT_EQ(r.link.result, StepResult::WrongByte);
                EXPECT_EQ(r.link.byte, 0x15);
            }
            // Only a lost reply to ETX leaves the controller with the exchange done.
            EXPECT_EQ(sim->CompletedExchanges(), c.phase == ExchangePhase::Closing ? 1 : 0);
        }
    }
}

// What an abandoned read left in the queue is dropped before the next image exchange begins;
// otherwise its data bytes would stand where the acknowledgements are awaited.
TEST_F(ExchangesTest, ImageExchangesDropWhatAnAbandonedReadLeftQueued) {
    for (uint8_t command : {uint8_t{'W'}, uint8_t{'R'}}) {
        SCOPED_TRACE(command);
        OpenSimulator();
        Program.TrackTable[9] = 0x0042;
        BuildTransferImage(Program, VariantImageLayout, TransferImage);
        ASSERT_TRUE(AbandonReadInTheMiddleOfABlock(clock));
        const ExchangeResult r = RunExchange(command);
        EXPECT_TRUE(r.ok()) << DescribeExchangeFailure(r);
        EXPECT_TRUE(std::equal(TransferImage.begin(),
                               TransferImage.begin() + VariantImageLayout.size,
                               sim->Image().begin()));
        EXPECT_EQ(sim->CompletedExchanges(), 1);
    }
}

TEST_F(ExchangesTest, FewerBlocksTimeOutWaitingForTheNext) {
    sim->SetFault({FaultKind::FewerBlocks, 'R', 0, 0, 5});
    PlainReader reader;
    const ExchangeResult r = ReceiveImageExchange(TransferImage, VariantImageLayout, reader);
    EXPECT_EQ(r.phase, ExchangePhase::Block);
    EXPECT_EQ(r.block, 6);
    EXPECT_EQ(r.link.result, StepResult::TimedOut);
}

// A block whose check byte differs is acknowledged like any other: the controller finishes its
// exchange, the image is complete, and the block is named.
TEST_F(ExchangesTest, DamagedBlockIsAcknowledgedAndNamed) {
    const int last = static_cast<int>(Blocks) - 1;
    for (const int damaged : {0, last / 2, last}) {
        SCOPED_TRACE(damaged);
        OpenSimulator();
        sim->SetFault({FaultKind::BadCheckByte, 'R', damaged});
        TransferImage.fill(0);
        PlainReader reader;
        const ExchangeResult r = ReceiveImageExchange(TransferImage, VariantImageLayout, reader);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.damagedBlocks, std::vector<int>{damaged + 1});
        ByteList sent{STX, 'R'};
        sent.insert(sent.end(), Blocks, ACK);
        sent.push_back(ETX);
        EXPECT_EQ(Sent(), sent);
        EXPECT_EQ(sim->CompletedExchanges(), 1);
        // Only the check byte was wrong: the data came as the controller holds it.
        EXPECT_TRUE(std::equal(TransferImage.begin(),
                               TransferImage.begin() + VariantImageLayout.size,
                               sim->Image().begin()));
        // The controller is at rest again: the next exchange works.
        EXPECT_TRUE(QueryPositionExchange(reader).result.ok());
    }
}

// A controller whose answer to 'R' comes with wrong check bytes on the chosen blocks (counted
// from 1), as a noisy line would bring them.
class NoisyController : public SimulatedController {
  public:
    explicit NoisyController(std::vector<std::size_t> blocks) : blocks_(std::move(blocks)) {}

    // A wait may read through ReadByte: each byte is counted once.
    std::optional<uint8_t> ReadByte() override {
        const std::optional<uint8_t> byte = SimulatedController::ReadByte();
        return waiting_ ? byte : Spoiled(byte);
    }
    std::optional<uint8_t> WaitForByte(int milliseconds) override {
        waiting_ = true;
        const std::optional<uint8_t> byte = SimulatedController::WaitForByte(milliseconds);
        waiting_ = false;
        return Spoiled(byte);
    }

  private:
    // The answer is the ACKs of STX and 'R', then each block's 32 bytes and its check byte.
    std::optional<uint8_t> Spoiled(std::optional<uint8_t> byte) {
        if (!byte) {
            return byte;
        }
        const std::size_t n = received_++;
        const bool checkByte = n >= 2 && (n - 2) % 33 == 32;
        if (checkByte && std::count(blocks_.begin(), blocks_.end(), (n - 2) / 33 + 1) > 0) {
            return static_cast<uint8_t>(*byte ^ 0xFF);
        }
        return byte;
    }

    std::vector<std::size_t> blocks_;
    std::size_t received_ = 0;
    bool waiting_ = false;
};

TEST_F(ExchangesTest, EveryDamagedBlockOfAReadIsNamed) {
    ClosePort();
    SetSerialLineFactory([this](std::string_view, const LineOptions&) {
        auto controller = std::make_unique<NoisyController>(std::vector<std::size_t>{2, 5});
        sim = controller.get();
        return controller;
    });
    ASSERT_EQ(OpenPortDevice("simulator"), 0);
    PlainReader reader;
    const ExchangeResult r = ReceiveImageExchange(TransferImage, VariantImageLayout, reader);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.damagedBlocks, (std::vector<int>{2, 5}));
    EXPECT_TRUE(std::equal(TransferImage.begin(), TransferImage.begin() + VariantImageLayout.size,
                           sim->Image().begin()));
}

TEST_F(ExchangesTest, FailuresReadAsOneLine) {
    EXPECT_EQ(DescribeExchangeFailure({ExchangePhase::Opening, 0, {StepResult::TimedOut, 0}}),
              "no answer at the opening handshake");
    EXPECT_EQ(DescribeExchangeFailure({ExchangePhase::Block, 57, {StepResult::TimedOut, 0}}, 3641),
              "no answer within 3.6 s at block 57");
    EXPECT_EQ(DescribeExchangeFailure({ExchangePhase::Block, 7, {StepResult::WrongByte, 0x15}}),
              "a wrong byte (0x15 instead of ACK) at block 7");
    EXPECT_EQ(DescribeDamagedBlocks({66}, 131),
              "1 of 131 blocks came with a bad check byte (block 66)");
    EXPECT_EQ(DescribeDamagedBlocks({1, 66, 131}, 131),
              "3 of 131 blocks came with a bad check byte (blocks 1, 66, 131)");
}

}  // namespace
