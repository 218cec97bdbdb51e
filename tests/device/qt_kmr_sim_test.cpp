#include <gtest/gtest.h>

#include "device/make_line.h"
#include "device/port.h"
#include "tests/device/round_trip.h"
#include "tests/support/kmr_sim_process.h"

namespace {

// The real serial backend against the simulated controller on a pseudo-terminal: a program
// sent is the program read back.
TEST(KmrSimOverPseudoTerminal, SendAndReadBackThroughTheSerialPort) {
    KmrSimProcess sim({"--speed", "0"});
    ASSERT_FALSE(sim.path.empty());
    SetSerialLineFactory(MakeLine);
    ASSERT_EQ(OpenPortDevice(sim.path), 0) << LastPortFailure().reason;

    InitialiseProgram();
    Program.ZeroPoint = 300;
    Program.CodeRise = '1';
    for (std::size_t i = 0; i < MaxPositions; ++i) {
        Program.TrackTable[i] = static_cast<PositionWord>((i / 50) & 0xFF);
    }
    ExpectSendReadBackAndPosition();

    ClosePort();
    SetSerialLineFactory(nullptr);
    EXPECT_EQ(sim.Stop(), 0);  // ends cleanly on SIGINT
}

}  // namespace
