#pragma once

#include <gtest/gtest.h>

#include "device/exchanges.h"
#include "device/transfer_image.h"
#include "model/gray.h"
#include "model/program.h"

// Sends the editor's program over the open port, reads it back and asks for the position: the
// program read back is the one sent, and the shaft of a controller that does not turn stands at
// 0.
inline void ExpectSendReadBackAndPosition() {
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
    EXPECT_EQ(Program.ZeroPoint, sent.ZeroPoint);
    EXPECT_EQ(Program.CodeRise, sent.CodeRise);

    const PositionReply position = QueryPositionExchange(reader);
    EXPECT_TRUE(position.result.ok());
    EXPECT_EQ(GrayDecode(position.raw), 0);
}
