#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "device/comm.h"
#include "device/link_clock.h"
#include "device/port.h"
#include "device/simulated_controller.h"
#include "model/program.h"

// Virtual time and a simulated controller opened as the editor's port: tests see the controller
// and the line's bytes, and time-outs pass without waiting. The device dialogs' tests build on it.
class SimulatorTest : public testing::Test {
  protected:
    void SetUp() override {
        InitialiseProgram();
        ReplyTimeout = 200;
        OpenSimulator();
    }
    void TearDown() override {
        ClosePort();
        SetSerialLineFactory(nullptr);
    }

    void OpenSimulator(SimulatorOptions options = {}) {
        ClosePort();
        SetSerialLineFactory([this, options](std::string_view, const LineOptions&) {
            auto controller = std::make_unique<SimulatedController>(options);
            sim = controller.get();
            return controller;
        });
        ASSERT_EQ(OpenPortDevice("simulator"), 0);
    }

    // The line's bytes one way.
    std::vector<uint8_t> Sent() const { return Bytes(false); }
    std::vector<uint8_t> Answered() const { return Bytes(true); }
    std::vector<uint8_t> Bytes(bool fromController) const {
        std::vector<uint8_t> bytes;
        for (const LineByte& b : sim->Log()) {
            if (b.fromController == fromController) {
                bytes.push_back(b.byte);
            }
        }
        return bytes;
    }

    ManualLinkClock clock;
    ScopedLinkClock useClock{clock};
    SimulatedController* sim = nullptr;
};
