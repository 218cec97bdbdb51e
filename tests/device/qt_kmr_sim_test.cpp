#include <gtest/gtest.h>

#include "device/exchanges.h"
#include "device/port.h"
#include "device/qt_serial_line.h"
#include "model/gray.h"
#include "tests/support/kmr_sim_process.h"

namespace {

// The real serial backend against the simulated controller on a pseudo-terminal: a program
// sent is the program read back.
TEST(KmrSimOverPseudoTerminal, SendAndReadBackThroughTheSerialPort) {
    KmrSimProcess sim({"--speed", "0"});
    ASSERT_FALSE(sim.path.empty());
    SetSerialLineFactory(MakeQtSerialLine);
    ASSERT_EQ(OpenPortDevice(sim.path), 0) << LastPortFailure().reason;

    InitialiseProgram();
    Program.ZeroPoint = 300;
    Program.CodeRise = '1';
    for (std::size_t i = 0; i < MaxPositions; ++i) {
        Program.TrackTable[i] = static_cast<PositionWord>((i / 50) & 0xFF);
    }
    const ProgramRecord sent = Program;
    BuildTransferImage(Program, VariantImageLayout, TransferImage);
    PlainReader reader;
    const ExchangeResult write = SendImageExchange(TransferImage, VariantImageLayout, reader);
    ASSERT_TRUE(write.ok()) << DescribeExchangeFailure(write);

    InitialiseProgram();
    TransferImage.fill(0);
    const ExchangeResult read = ReceiveImageExchange(TransferImage, VariantImageLayout, reader);
    ASSERT_TRUE(read.ok()) << DescribeExchangeFailure(read);
    ASSERT_EQ(DecodeImageIntoProgram(TransferImage, VariantImageLayout), 1);
    EXPECT_EQ(Program.TrackTable, sent.TrackTable);
    EXPECT_EQ(Program.ZeroPoint, 300);
    EXPECT_EQ(Program.CodeRise, '1');

    const PositionReply position = QueryPositionExchange(reader);
    EXPECT_TRUE(position.result.ok());
    EXPECT_EQ(GrayDecode(position.raw), 0);

    ClosePort();
    SetSerialLineFactory(nullptr);
    EXPECT_EQ(sim.Stop(), 0);  // ends cleanly on SIGINT
}

}  // namespace
