#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "device/transfer_image.h"
#include "dialogs/device/device_dialogs.h"
#include "platform/dialog.h"
#include "resources/strings.h"
#include "tests/device/abandoned_read.h"
#include "tests/dialogs/device/device_ui_fixture.h"

namespace {

using TransferDialogTest = DeviceUiTest;

const int Blocks = static_cast<int>(VariantImageLayout.blocks());

// The reason below the text of the error box, or nullopt when no error box came.
std::optional<std::string> TransmissionErrorReason() {
    const std::string text = std::string(StringText(819)) + "\n\n";
    for (const MessageBoxRecord& box : MessageBoxLog()) {
        if (box.text.starts_with(text) && box.caption == StringText(820) &&
            box.flags == (MB_OK | MB_ICONEXCLAMATION)) {
            return box.text.substr(text.size());
        }
    }
    return std::nullopt;
}

// The error box says what went wrong and, when given, where: "no answer at block 66".
void ExpectReason(std::string_view what, const std::string& where) {
    const std::optional<std::string> reason = TransmissionErrorReason();
    ASSERT_TRUE(reason.has_value());
    EXPECT_NE(reason->find(what), std::string::npos) << *reason;
    EXPECT_TRUE(where.empty() || reason->ends_with(" at " + where)) << *reason;
}

TEST_F(TransferDialogTest, SendWritesTheProgramAndMakesItTheDeviceImage) {
    Program.ZeroPoint = 10;
    TransferImageBytes expected{};
    BuildTransferImage(Program, VariantImageLayout, expected);
    EXPECT_EQ(DialogBox("DLG_SEND", nullptr, SENDTABPROC), 1);
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + VariantImageLayout.size,
                           sim->Image().begin()));
    EXPECT_EQ(sim->CompletedExchanges(), 1);
    EXPECT_EQ(Sent().size(), 2 + 33u * Blocks + 1);
    EXPECT_EQ(DeviceImage, Program);
    EXPECT_EQ(TransferPercent, 100);
    EXPECT_TRUE(MessageBoxLog().empty());
}

TEST_F(TransferDialogTest, ReadBackBecomesTheProgramWithoutTouchingFileState) {
    ProgramRecord controller = Program;
    controller.CodeRise = '1';
    controller.ZeroPoint = 100;
    for (std::size_t i = 0; i < MaxPositions; ++i) {
        controller.TrackTable[i] = static_cast<PositionWord>((i * 11) & 0xFF);
    }
    sim->LoadProgram(controller);
    ModifiedFlag = 1;
    CurrentFileName = "/tmp/kept.KMZ";
    EXPECT_EQ(DialogBox("DLG_SEND", nullptr, RECEIVETABPROC), 1);
    EXPECT_EQ(Program.TrackTable, controller.TrackTable);
    EXPECT_EQ(Program.CodeRise, '1');
    EXPECT_EQ(Program.ZeroPoint, 100);
    EXPECT_EQ(DeviceImage, Program);
    EXPECT_EQ(ModifiedFlag, 1);
    EXPECT_EQ(CurrentFileName, "/tmp/kept.KMZ");
    // STX, 'R', one ACK per block, ETX: nothing beyond the variant's blocks is asked for.
    EXPECT_EQ(Sent().size(), 2u + Blocks + 1);
}

TEST_F(TransferDialogTest, MonitorReadFillsOnlyTheDeviceImage) {
    ProgramRecord controller = Program;
    controller.ZeroPoint = 7;
    controller.TrackTable.fill(0x0081);
    sim->LoadProgram(controller);
    const ProgramRecord before = Program;
    EXPECT_EQ(DialogBox("DLG_SEND", nullptr, RECEIVEMONITORPROC), 1);
    EXPECT_EQ(Program, before);
    EXPECT_EQ(DeviceImage.ZeroPoint, 7);
    EXPECT_EQ(DeviceImage.TrackTable[4000], 0x0081);
    // The monitor reads the variant's layout too.
    EXPECT_EQ(Sent().size(), 2u + Blocks + 1);
}

// The readers refuse what the record cannot hold like a failed line; the error box names the
// field that was refused.
TEST_F(TransferDialogTest, ReadsRefuseBadImagesWithTheErrorBox) {
    struct Case {
        const char* name;
        std::size_t offset;
        uint8_t high, low;
        const char* why;
    };
    const Case cases[] = {
        {"no positions", 10, 0x00, 0x00, "The position count 0 lies outside 1 to 4096."},
        {"4097 positions", 10, 0x10, 0x01, "The position count 4097 lies outside 1 to 4096."},
        {"no tracks", 12, 0, '2', "The track count 0 lies outside 1 to 16."},
        {"17 tracks", 12, 17, '2', "The track count 17 lies outside 1 to 16."},
    };
    for (intptr_t (*proc)(Window*, unsigned, uintptr_t, intptr_t) :
         {RECEIVETABPROC, RECEIVEMONITORPROC}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ResetTestHooks();
            OpenSimulator();
            sim->Image()[c.offset] = c.high;
            sim->Image()[c.offset + 1] = c.low;
            ScriptMessageBoxAnswer(IDOK);
            const ProgramRecord program = Program;
            const ProgramRecord device = DeviceImage;
            EXPECT_EQ(DialogBox("DLG_SEND", nullptr, proc), 1);
            EXPECT_EQ(TransmissionErrorReason(), c.why);
            EXPECT_EQ(Program, program);
            EXPECT_EQ(DeviceImage, device);
        }
    }
}

// A controller whose zero point lies beyond its position count still reads back: the zero
// point becomes its remainder, the same place on the shaft.
TEST_F(TransferDialogTest, ReadsReduceAZeroPointBeyondThePositionCount) {
    for (intptr_t (*proc)(Window*, unsigned, uintptr_t, intptr_t) :
         {RECEIVETABPROC, RECEIVEMONITORPROC}) {
        ResetTestHooks();
        OpenSimulator();
        sim->Image()[10] = 360 >> 8;
        sim->Image()[11] = 360 & 0xFF;
        sim->Image()[14] = 2000 >> 8;
        sim->Image()[15] = 2000 & 0xFF;
        EXPECT_EQ(DialogBox("DLG_SEND", nullptr, proc), 1);
        EXPECT_TRUE(MessageBoxLog().empty());
        EXPECT_EQ(DeviceImage.PositionCount, 360);
        EXPECT_EQ(DeviceImage.ZeroPoint, 200);
    }
    EXPECT_EQ(Program.ZeroPoint, 200);
}

// Every kind of awaited byte of the three transfers: no answer, a wrong byte, and a click on
// "Cancel" while it is awaited.
enum class Fault { Silent, Wrong, Click };

struct Step {
    const char* name;
    int reply;
    std::string where;  // as the error box names the step
    bool data = false;  // a byte of a block read: a wrong one only damages the block
};

const char* const Opening = "the opening handshake";
const char* const Closing = "the closing handshake";
std::string BlockNumber(int block) {
    return "block " + std::to_string(block);
}

std::vector<Step> WriteSteps() {
    return {{"ACK of STX", 0, Opening},
            {"ACK of W", 1, Opening},
            {"ACK of the first block", 2, BlockNumber(1)},
            {"ACK of a middle block", 2 + Blocks / 2, BlockNumber(Blocks / 2 + 1)},
            {"ACK of the last block", 1 + Blocks, BlockNumber(Blocks)},
            {"ACK of ETX", 2 + Blocks, Closing}};
}

std::vector<Step> ReadSteps() {
    return {
        {"ACK of STX", 0, Opening},
        {"ACK of R", 1, Opening},
        {"first data byte", 2, BlockNumber(1), true},
        {"check byte of the first block", 34, BlockNumber(1), true},
        {"a byte of a middle block", 2 + 33 * (Blocks / 2) + 5, BlockNumber(Blocks / 2 + 1), true},
        {"check byte of the last block", 1 + 33 * Blocks, BlockNumber(Blocks), true},
        {"ACK of ETX", 2 + 33 * Blocks, Closing}};
}

const char* FailureWords(Fault fault) {
    switch (fault) {
        case Fault::Silent:
            return "no answer";
        case Fault::Wrong:
            return "a wrong byte (0x15 instead of ACK)";
        case Fault::Click:
            break;
    }
    return "cancelled";
}

TEST_F(TransferDialogTest, SendFaultMatrix) {
    for (const Step& step : WriteSteps()) {
        for (Fault fault : {Fault::Silent, Fault::Wrong, Fault::Click}) {
            SCOPED_TRACE(testing::Message() << step.name << " " << static_cast<int>(fault));
            ResetTestHooks();
            OpenSimulator();
            clicked = false;
            const uint8_t command = step.reply == 0 ? 0 : 'W';
            sim->SetFault({fault == Fault::Wrong ? FaultKind::WrongByte : FaultKind::NoAnswer,
                           command, step.reply});
            if (fault == Fault::Click) {
                ClickButtonWhenWaiting(step.reply, "Cancel");
            } else {
                ScriptMessageBoxAnswer(IDOK);
            }
            const ProgramRecord program = Program;
            const ProgramRecord device = DeviceImage;
            EXPECT_EQ(DialogBox("DLG_SEND", nullptr, SENDTABPROC), 1);
            EXPECT_EQ(Program, program);
            EXPECT_EQ(DeviceImage, device);
            if (fault == Fault::Click) {
                // The click ends the wait with a beep and closes without a message.
                EXPECT_TRUE(clicked);
                EXPECT_TRUE(MessageBoxLog().empty());
                EXPECT_EQ(BeepLog().size(), 1u);
            } else {
                ExpectReason(FailureWords(fault), step.where);
                EXPECT_EQ(BeepLog().size(), 1u);
            }
        }
    }
}

TEST_F(TransferDialogTest, ReadFaultMatrix) {
    for (intptr_t (*proc)(Window*, unsigned, uintptr_t, intptr_t) :
         {RECEIVETABPROC, RECEIVEMONITORPROC}) {
        for (const Step& step : ReadSteps()) {
            for (Fault fault : {Fault::Silent, Fault::Wrong, Fault::Click}) {
                if (step.data && fault == Fault::Wrong) {
                    continue;  // a damaged block, not a failed read: see the tests below
                }
                SCOPED_TRACE(testing::Message() << step.name << " " << static_cast<int>(fault));
                ResetTestHooks();
                OpenSimulator();
                sim->Image()[40] = 0x5A;  // so that any read-back would change the program
                clicked = false;
                const uint8_t command = step.reply == 0 ? 0 : 'R';
                sim->SetFault({fault == Fault::Wrong ? FaultKind::WrongByte : FaultKind::NoAnswer,
                               command, step.reply});
                if (fault == Fault::Click) {
                    ClickButtonWhenWaiting(step.reply, "Cancel");
                }
                ScriptMessageBoxAnswer(IDOK);
                const ProgramRecord program = Program;
                const ProgramRecord device = DeviceImage;
                EXPECT_EQ(DialogBox("DLG_SEND", nullptr, proc), 1);
                EXPECT_EQ(Program, program);
                EXPECT_EQ(DeviceImage, device);
                // A cancelling click fails the read like any other failure. The click lands
                // in whichever wait handles it first.
                ExpectReason(FailureWords(fault), fault == Fault::Click ? "" : step.where);
                EXPECT_EQ(clicked, fault == Fault::Click);
            }
        }
    }
}

// Each transfer dialog drops what an abandoned read left queued before its own first byte, and
// its transfer then goes through.
TEST_F(TransferDialogTest, TransfersDropWhatAnAbandonedReadLeftQueued) {
    struct Case {
        const char* name;
        intptr_t (*proc)(Window*, unsigned, uintptr_t, intptr_t);
    };
    const Case cases[] = {
        {"send", SENDTABPROC}, {"read-back", RECEIVETABPROC}, {"monitor read", RECEIVEMONITORPROC}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTestHooks();
        OpenSimulator();
        ASSERT_TRUE(AbandonReadInTheMiddleOfABlock(clock));
        ScriptMessageBoxAnswer(IDOK);
        EXPECT_EQ(DialogBox("DLG_SEND", nullptr, c.proc), 1);
        EXPECT_EQ(TransmissionErrorReason(), std::nullopt);
        EXPECT_EQ(sim->CompletedExchanges(), 1);
        EXPECT_EQ(TransferPercent, 100);
    }
}

// The blocks a read may find damaged: the first, a middle and the last.
const int DamagedBlockCases[] = {0, Blocks / 2, Blocks - 1};

std::string DamagedQuestion(int damaged) {
    char text[256];
    std::snprintf(text, sizeof text, std::string(StringText(889)).c_str(), damaged, Blocks);
    return text;
}

// A read-back with a damaged block runs to its end, then asks before the program is replaced:
// Yes takes the controller's program, No (the default) leaves everything as it was.
TEST_F(TransferDialogTest, DamagedReadBackAsksBeforeTheProgramIsReplaced) {
    for (const int damaged : DamagedBlockCases) {
        for (const int answer : {IDYES, IDNO}) {
            SCOPED_TRACE(testing::Message() << "block " << damaged << " answer " << answer);
            ResetTestHooks();
            OpenSimulator();
            ProgramRecord controller = Program;
            controller.TrackTable.fill(0x0081);
            sim->LoadProgram(controller);
            sim->SetFault({FaultKind::BadCheckByte, 'R', damaged});
            ModifiedFlag = 1;
            UndoCopy.fill(0x0042);
            const TrackWords undo = UndoCopy;
            const ProgramRecord program = Program;
            const ProgramRecord device = DeviceImage;
            ScriptMessageBoxAnswer(answer);
            EXPECT_EQ(DialogBox("DLG_SEND", nullptr, RECEIVETABPROC), 1);
            ASSERT_EQ(MessageBoxLog().size(), 1u);
            EXPECT_EQ(MessageBoxLog()[0].text, DamagedQuestion(1));
            EXPECT_EQ(MessageBoxLog()[0].caption, StringText(820));
            EXPECT_EQ(MessageBoxLog()[0].flags, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
            // Every block was acknowledged and the exchange closed.
            EXPECT_EQ(Sent().size(), 2u + Blocks + 1);
            EXPECT_EQ(sim->CompletedExchanges(), 1);
            if (answer == IDYES) {
                EXPECT_EQ(Program.TrackTable, controller.TrackTable);
                EXPECT_EQ(DeviceImage, Program);
            } else {
                EXPECT_EQ(Program, program);
                EXPECT_EQ(DeviceImage, device);
            }
            EXPECT_EQ(ModifiedFlag, 1);
            EXPECT_EQ(UndoCopy, undo);
        }
    }
}

TEST_F(TransferDialogTest, ProgressBarShowsTheShareSent) {
    // The controller goes quiet at the middle block; the bar then shows about half.
    sim->SetFault({FaultKind::NoAnswer, 'W', 2 + Blocks / 2});
    int percent = -1;
    int lightOnFilled = 0;
    int darkBeside = 0;
    QColor done, open;
    auto* timer = new QTimer;
    timer->setInterval(0);
    Window* dialog = nullptr;
    ScriptDialog([&](Window* d) { dialog = d; });
    QObject::connect(timer, &QTimer::timeout, [&] {
        if (dialog == nullptr || sim->ReplyIndex() <= 2 + Blocks / 2) {
            return;
        }
        timer->stop();
        percent = TransferPercent;
        Rect client;
        GetClientRect(dialog, &client);
        // Logical (10 + 2p - 10, 195) and (200, 195) of the 220 x 400 space.
        const int y = client.bottom * 195 / 400;
        const ColorRef left = SurfacePixel(dialog, client.right * 20 / 220, y);
        const ColorRef right = SurfacePixel(dialog, client.right * 205 / 220, y);
        done = QColor(GetRValue(left), GetGValue(left), GetBValue(left));
        open = QColor(GetRValue(right), GetGValue(right), GetBValue(right));
        // The percentage straddles the edge of the filled part: light over it, dark beside it.
        const auto inkOf = [&](bool light, int fromX, int toX) {
            int ink = 0;
            for (int lx = fromX; lx < toX; ++lx) {
                for (int ly = 160; ly < 230; ++ly) {
                    const ColorRef c =
                        SurfacePixel(dialog, client.right * lx / 220, client.bottom * ly / 400);
                    const int lightest = std::max({GetRValue(c), GetGValue(c), GetBValue(c)});
                    const int darkest = std::min({GetRValue(c), GetGValue(c), GetBValue(c)});
                    ink += (light ? darkest >= 0xC0 : lightest < 0x40) ? 1 : 0;
                }
            }
            return ink;
        };
        const int edge = 10 + 2 * TransferPercent;
        lightOnFilled = inkOf(true, 80, edge - 1);
        darkBeside = inkOf(false, edge + 2, 150);
        SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    timer->start();
    DialogBox("DLG_SEND", nullptr, SENDTABPROC);
    timer->deleteLater();
    EXPECT_NEAR(percent, 50, 1);
    const ColorRef active = GetSysColor(COLOR_ACTIVECAPTION);
    const ColorRef inactive = GetSysColor(COLOR_INACTIVECAPTION);
    EXPECT_EQ(done, QColor(GetRValue(active), GetGValue(active), GetBValue(active)));
    EXPECT_EQ(open, QColor(GetRValue(inactive), GetGValue(inactive), GetBValue(inactive)));
    EXPECT_GT(lightOnFilled, 0);
    EXPECT_GT(darkBeside, 0);
    // Closed by Esc while a reply was awaited: no message, nothing more on the line.
    EXPECT_TRUE(MessageBoxLog().empty());
    EXPECT_EQ(DeviceImage.TrackTable[1], 0x1234);
}

TEST_F(TransferDialogTest, RepaintInTheMiddleNeitherRestartsNorStopsTheSend) {
    // Each answer comes a little late, so that the timer finds the send running.
    SimulatorOptions slow;
    slow.processingMicroseconds = 2000;
    OpenSimulator(slow);
    Window* dialog = nullptr;
    ScriptDialog([&](Window* d) { dialog = d; });
    int repaints = 0;
    auto* timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [&] {
        if (dialog != nullptr && repaints < 3 && sim->ReplyIndex() > 20 * (repaints + 1)) {
            InvalidateRect(dialog, nullptr, 1);
            UpdateWindow(dialog);
            ++repaints;
        }
    });
    timer->start();
    EXPECT_EQ(DialogBox("DLG_SEND", nullptr, SENDTABPROC), 1);
    delete timer;
    EXPECT_GE(repaints, 1);
    EXPECT_EQ(sim->ExchangesStarted(), 1);
    EXPECT_EQ(sim->CompletedExchanges(), 1);
    EXPECT_EQ(Sent().size(), 2 + 33u * Blocks + 1);
    EXPECT_EQ(DeviceImage, Program);
}

// The box names the device that could not be opened and why.
TEST_F(TransferDialogTest, WithoutAPortEveryTransferFailsAtOnce) {
    SetSerialLineFactory([](std::string_view, const LineOptions&) { return nullptr; });
    ASSERT_LT(OpenPortDevice("/dev/kmr-no-backend"), 0);
    for (intptr_t (*proc)(Window*, unsigned, uintptr_t, intptr_t) :
         {SENDTABPROC, RECEIVETABPROC, RECEIVEMONITORPROC}) {
        ResetTestHooks();
        ScriptMessageBoxAnswer(IDOK);
        const uint32_t start = LinkMilliseconds();
        EXPECT_EQ(DialogBox("DLG_SEND", nullptr, proc), 1);
        const std::optional<std::string> reason = TransmissionErrorReason();
        ASSERT_TRUE(reason.has_value());
        EXPECT_TRUE(reason->starts_with("the port could not be opened: /dev/kmr-no-backend: "))
            << *reason;
        EXPECT_EQ(LinkMilliseconds(), start);
    }
}

}  // namespace
