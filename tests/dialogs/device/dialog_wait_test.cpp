/*
 * Runs a small dialog whose procedure blocks on one byte from the simulated controller, and checks
 * how that wait ends: cancelled by a click on a button, timed out, or with the byte. The procedure
 * leaves its result in a shared record, which each test clears before opening the dialog and reads
 * after it closes.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>

#include "dialogs/device/device_dialogs.h"
#include "platform/dialog.h"
#include "tests/dialogs/device/device_ui_fixture.h"

namespace {

// A dialog that waits for one byte as soon as it is open and records what reaches it.
struct WaitRecord {
    uint16_t status = 0xFFFF;
    bool okCommand = false;
};
WaitRecord record;

intptr_t WaitingDialogProc(Window* dialog, unsigned message, uintptr_t wParam, intptr_t) {
    switch (message) {
        case WM_INITDIALOG:
            // Posted, not handled here, so that initialisation returns before the wait blocks this
            // procedure.
            PostMessage(dialog, WM_COMMAND, 3000, 0);
            return 1;
        case WM_COMMAND:
            if ((wParam & 0xFFFF) == 3000) {
                uint8_t b = 0;
                record.status = CommReadByteInDialog(dialog, b);
                EndDialog(dialog, 1);
            } else if ((wParam & 0xFFFF) == IDOK) {
                // Leaves the dialog open, so a click that gets through shows only in this flag and
                // the status still comes from the wait.
                record.okCommand = true;
            }
            return 1;
        default:
            return 0;
    }
}

using DialogWaitTest = DeviceUiTest;

TEST_F(DialogWaitTest, ReleaseOnAControlCancelsAndTheControlNeverGetsTheClick) {
    record = {};
    // With -1 a reply index of 0 already passes, so the click needs no answered byte first.
    ClickButtonWhenWaiting(-1, "OK");
    DialogBox("DLG_NPSEND", nullptr, WaitingDialogProc);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(record.status, CommCancelled);
    EXPECT_FALSE(record.okCommand);
    EXPECT_EQ(BeepLog(), std::vector<unsigned>{0});
}

// Presses and releases the left button on the dialog's own client area while it waits.
TEST_F(DialogWaitTest, ReleaseOnTheDialogBackgroundDoesNotCancel) {
    record = {};
    auto* timer = new QTimer;
    timer->setInterval(0);
    bool pressed = false;
    QObject::connect(timer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && !top->findChildren<QPushButton*>().isEmpty()) {
                // QTest delivers straight to the widget it is given, so the child under the point
                // is looked up first.
                QWidget* client = top->childAt(2, 2) != nullptr ? top->childAt(2, 2) : top;
                QTest::mousePress(client, Qt::LeftButton, {}, QPoint(2, 2));
                QTest::mouseRelease(client, Qt::LeftButton, {}, QPoint(2, 2));
                pressed = true;
                timer->stop();
                return;
            }
        }
    });
    timer->start();
    DialogBox("DLG_NPSEND", nullptr, WaitingDialogProc);
    timer->deleteLater();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(record.status, CommTimedOut);
    EXPECT_TRUE(BeepLog().empty());
}

TEST_F(DialogWaitTest, ByteArrivingDuringTheWaitIsTaken) {
    record = {};
    sim->SetFault({FaultKind::Delay, 0, 0, 0, 0, 500});
    // Sent before the dialog opens; the delay set above holds back the reply.
    CommWriteByte(STX);
    DialogBox("DLG_NPSEND", nullptr, WaitingDialogProc);
    EXPECT_EQ(record.status, CommOk);
}

}  // namespace
