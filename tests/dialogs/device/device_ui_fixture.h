#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "device/device_busy.h"
#include "model/program.h"
#include "platform/dialog.h"
#include "platform/test_hooks.h"
#include "tests/device/sim_fixture.h"

// The text of a dialog's control.
inline std::string FieldText(Window* dialog, int id) {
    char text[32] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

// Virtual link time, a simulated controller as the port, and a program that differs from the
// device image, so that any change to either shows.
class DeviceUiTest : public SimulatorTest {
  protected:
    void SetUp() override {
        ResetTestHooks();
        SimulatorTest::SetUp();
        for (std::size_t i = 0; i < MaxPositions; ++i) {
            Program.TrackTable[i] = static_cast<PositionWord>((i * 37) & 0xFF);
        }
        DeviceImage.TrackTable[1] = 0x1234;
        DeviceBusy = 0;
    }
    void TearDown() override {
        SimulatorTest::TearDown();
        ResetTestHooks();
    }

    // Once the controller has left reply `step` of the running exchange unanswered, presses
    // and releases the left button on the dialog's button with this text, with Qt's own mouse
    // events.
    void ClickButtonWhenWaiting(int step, const QString& text) {
        auto* timer = new QTimer;
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, [this, timer, step, text] {
            if (sim->ReplyIndex() <= step) {
                return;
            }
            timer->stop();
            timer->deleteLater();
            for (QWidget* top : QApplication::topLevelWidgets()) {
                for (QPushButton* b : top->findChildren<QPushButton*>()) {
                    if (b->isVisible() && b->text() == text) {
                        QTest::mousePress(b, Qt::LeftButton);
                        QTest::mouseRelease(b, Qt::LeftButton);
                        clicked = true;
                        return;
                    }
                }
            }
        });
        timer->start();
    }

    bool clicked = false;
};
