/*
 * Drives the two zero point dialogs, typed entry and live adjustment, against a simulated
 * controller and checks the program data, the modified flag and the bytes sent. DialogBox blocks
 * until the dialog has ended, so a test first queues a script with ScriptDialog, lets it work the
 * controls and store what it sees in locals, and does its checks afterwards. The script has to
 * bring about the closing itself, by a command or by a provoked failure, or the test hangs. The
 * dialogs show positions counted from one, while Program.ZeroPoint and LivePosition count from
 * zero.
 */
#include <gtest/gtest.h>

#include "dialogs/device/device_dialogs.h"
#include "model/gray.h"
#include "platform/dialog.h"
#include "resources/strings.h"
#include "tests/dialogs/device/device_ui_fixture.h"

namespace {

using ZeroPointTest = DeviceUiTest;

TEST_F(ZeroPointTest, NewZeroPointCountedFromOne) {
    struct Case {
        const char* typed;
        bool closes;
        uint16_t zeroPoint;
    };
    // The number is read up to the first character that is no digit and one is subtracted: "12ab"
    // gives 12 and is stored as 11. The refused rows expect 5, the value set before the dialog
    // opens. "6" is accepted and still leaves the modified flag at 0, since it stores the same 5
    // again.
    const Case cases[] = {{"1", true, 0},     {"4096", true, 4095}, {"12ab", true, 11},
                          {" 77", true, 76},  {"6", true, 5},       {"0", false, 5},
                          {"4097", false, 5}, {"-5", false, 5},     {"abc", false, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ResetTestHooks();
        Program.ZeroPoint = 5;
        ModifiedFlag = 0;
        std::string shown;
        bool open = false;
        Window* focus = nullptr;
        Window* field = nullptr;
        ScriptDialog([&](Window* dialog) {
            shown = FieldText(dialog, 101);
            field = GetDlgItem(dialog, 101);
            SetDlgItemText(dialog, 101, c.typed);
            SendMessage(dialog, WM_COMMAND, IDOK, 0);
            // A refused entry leaves the window visible, and then Cancel has to end it, or
            // DialogBox would not return. The focus is read before Cancel, while the dialog still
            // exists.
            open = IsWindowVisible(dialog) == 1;
            focus = GetFocus();
            if (open) {
                SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
            }
        });
        // The result is 1 after OK and after Cancel alike, so it does not tell whether the entry
        // was taken; the stored zero point does.
        EXPECT_EQ(DialogBox("DLG_NPSEND", nullptr, NPSENDDLGPROC), 1);
        EXPECT_EQ(shown, "6");
        EXPECT_EQ(open, !c.closes);
        EXPECT_EQ(Program.ZeroPoint, c.zeroPoint);
        EXPECT_EQ(ModifiedFlag, c.zeroPoint != 5 ? 1 : 0);  // only a new zero point counts
        EXPECT_EQ(BeepLog().size(), c.closes ? 0u : 1u);
        if (!c.closes) {
            EXPECT_EQ(focus, field);
            ASSERT_EQ(ControlTipLog().size(), 1u);  // also told where no beep is heard
            EXPECT_EQ(ControlTipLog()[0].id, 101);
            EXPECT_EQ(ControlTipLog()[0].text, "the zero point is a position: 1...4096");
        } else {
            EXPECT_TRUE(ControlTipLog().empty());
        }
        EXPECT_TRUE(sim->Log().empty());  // nothing is sent
    }
}

TEST_F(ZeroPointTest, HelpOpensItsTopicAndKeepsTheDialog) {
    struct Case {
        const char* templateName;
        DialogProc proc;
        unsigned long context;
    };
    const Case cases[] = {{"DLG_NPSEND", NPSENDDLGPROC, 23},
                          {"DLG_NULLJUSTAGE", NPJUSTDLGPROC, 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateName);
        ResetTestHooks();
        bool open = false;
        ScriptDialog([&](Window* dialog) {
            // Both dialogs use the same button id for help, so the context number is what tells
            // their topics apart.
            ClickControl(GetDlgItem(dialog, 1037));
            open = IsWindowVisible(dialog) == 1;
            SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        DialogBox(c.templateName, nullptr, c.proc);
        EXPECT_TRUE(open);
        ASSERT_EQ(HelpRequests().size(), 1u);
        EXPECT_EQ(HelpRequests()[0].command, HELP_CONTEXT);
        EXPECT_EQ(HelpRequests()[0].data, c.context);
        EXPECT_EQ(HelpRequests()[0].file, "diza_eng.hlp");
    }
}

// The adjustment: Start, the controller's position follows in the field, Take over sends it.
TEST_F(ZeroPointTest, TakeOverSendsTheLivePosition) {
    // A Gray code is n ^ (n >> 1), here 0x0800 ^ 0x0400 = 0x0C00. The dialog has to decode it to
    // 2048 and show one more, 2049.
    sim->ForceRawPosition(0x0C00);  // the Gray code of 2048
    std::string before, button, live;
    ScriptDialog([&](Window* dialog) {
        before = FieldText(dialog, 101);
        button = FieldText(dialog, 2002);
        SendMessage(dialog, WM_COMMAND, 2002, 0);  // Start
        // The wait runs from the event loop, after the script has returned, so the script's
        // parameter `dialog` must be captured by value. The test's own locals can be captured by
        // reference because DialogBox has not returned yet. The loop gives up after about a
        // second, and a missing tick then shows as a failed comparison.
        QTimer::singleShot(0, [&, dialog] {
            // Wait for a tick of the 100 ms timer.
            for (int i = 0; i < 100 && FieldText(dialog, 101) != "2049"; ++i) {
                QTest::qWait(10);
            }
            live = FieldText(dialog, 101);
            SendMessage(dialog, WM_COMMAND, 2002, 0);  // Take over
        });
    });
    sim->ClearLog();
    ModifiedFlag = 0;
    EXPECT_EQ(DialogBox("DLG_NULLJUSTAGE", nullptr, NPJUSTDLGPROC), 1);
    EXPECT_EQ(ModifiedFlag, 1);  // the program has the new zero point
    EXPECT_EQ(before, "1");
    EXPECT_EQ(button, "Start");
    EXPECT_EQ(live, "2049");
    EXPECT_EQ(Program.ZeroPoint, 2048);
    EXPECT_EQ(Program.ZeroPointBytes[0], 0x08);
    EXPECT_EQ(Program.ZeroPointBytes[1], 0x00);
    const std::vector<uint8_t> sent = Sent();
    ASSERT_GE(sent.size(), 5u);
    // The timer's readings are logged ahead of the take-over and their number depends on timing,
    // so the comparison is limited to the last five bytes. The zero point travels high byte first:
    // 2048 is 0x0800.
    EXPECT_EQ(std::vector<uint8_t>(sent.end() - 5, sent.end()),
              (std::vector<uint8_t>{STX, 'N', 0x08, 0x00, ETX}));
    EXPECT_EQ(sim->ZeroPointReceived(), 2048);
}

TEST_F(ZeroPointTest, TakeOverBeforeTheFirstTickUsesThePreviousReading) {
    LivePosition = 321;
    std::string label;
    ScriptDialog([&](Window* dialog) {
        // Start and Take over follow each other with no event loop between them, so no tick can
        // replace the 321 set above. Without a reading the log holds just this telegram, with 321
        // = 0x0141 as 0x01 0x41.
        SendMessage(dialog, WM_COMMAND, 2002, 0);
        label = FieldText(dialog, 2002);
        SendMessage(dialog, WM_COMMAND, 2002, 0);
    });
    EXPECT_EQ(DialogBox("DLG_NULLJUSTAGE", nullptr, NPJUSTDLGPROC), 1);
    EXPECT_EQ(label, "Take over");
    EXPECT_EQ(Program.ZeroPoint, 321);
    EXPECT_EQ(Sent(), (std::vector<uint8_t>{STX, 'N', 0x01, 0x41, ETX}));
}

TEST_F(ZeroPointTest, RawCodeOutOfRangeKeepsTheLivePosition) {
    LivePosition = 99;
    // 0x1000 needs a thirteenth bit, while the codes of positions 0 to 4095 fit in twelve. Sending
    // the timer message directly forces a reading without Start or a wait.
    sim->ForceRawPosition(0x1000);
    std::string shown;
    ScriptDialog([&](Window* dialog) {
        SendMessage(dialog, WM_TIMER, 1, 0);
        shown = FieldText(dialog, 101);
        SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    DialogBox("DLG_NULLJUSTAGE", nullptr, NPJUSTDLGPROC);
    EXPECT_EQ(shown, "100");
    EXPECT_EQ(LivePosition, 99);
    EXPECT_EQ(Program.ZeroPoint, 0);  // Esc changes nothing
}

// Every awaited byte of the reading and of the take-over: the error box, then closed.
TEST_F(ZeroPointTest, FailuresEndWithTheErrorBox) {
    struct Case {
        uint8_t command;
        int reply;
        bool takeOver;
        const char* where;  // as the error box names the step
    };
    const char* const opening = "the opening handshake";
    const char* const closing = "the closing handshake";
    // `reply` numbers the awaited bytes of one exchange. In a reading, 1 still belongs to the
    // opening, 2 and 3 carry the position and 4 closes; command 0 with reply 0 fails before a
    // command byte is reached.
    const Case cases[] = {{0, 0, false, opening},
                          {'P', 1, false, opening},
                          {'P', 2, false, "the position bytes"},
                          {'P', 3, false, "the position bytes"},
                          {'P', 4, false, closing},
                          {0, 0, true, opening},
                          {'N', 1, true, opening},
                          {'N', 2, true, closing}};
    for (const Case& c : cases) {
        for (FaultKind kind : {FaultKind::NoAnswer, FaultKind::WrongByte}) {
            if (kind == FaultKind::WrongByte && (c.reply == 2 || c.reply == 3) && !c.takeOver) {
                continue;  // the position bytes are data
            }
            SCOPED_TRACE(testing::Message() << c.command << " " << c.reply << " " << int(kind));
            ResetTestHooks();
            OpenSimulator();
            LivePosition = 0x0123;
            sim->SetFault({kind, c.command, c.reply});
            ScriptMessageBoxAnswer(IDOK);
            ScriptDialog([&](Window* dialog) {
                SendMessage(dialog, WM_COMMAND, 2002, 0);
                // A second press right after Start comes ahead of any tick, so the fault meets the
                // take-over; the timer message makes it meet a reading instead. Neither branch
                // cancels, because the failure itself has to close the dialog.
                if (c.takeOver) {
                    SendMessage(dialog, WM_COMMAND, 2002, 0);
                } else {
                    SendMessage(dialog, WM_TIMER, 1, 0);
                }
            });
            EXPECT_EQ(DialogBox("DLG_NULLJUSTAGE", nullptr, NPJUSTDLGPROC), 1);
            ASSERT_EQ(MessageBoxLog().size(), 1u);
            const std::string& text = MessageBoxLog()[0].text;
            EXPECT_TRUE(
                text.starts_with(std::string(StringText(819)) + "\n\n" +
                                 (kind == FaultKind::NoAnswer ? "no answer" : "a wrong byte")))
                << text;
            EXPECT_TRUE(text.ends_with(std::string(" at ") + c.where)) << text;
            // The program keeps the new zero point although the controller did not confirm.
            EXPECT_EQ(Program.ZeroPoint, c.takeOver ? 0x0123 : 0);
            // Without this reset a take-over pass could find 0x0123 left by the previous one and
            // succeed without having stored anything.
            Program.ZeroPoint = 0;
        }
    }
}

}  // namespace
