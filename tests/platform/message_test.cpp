/*
 * Checks how messages reach a window procedure: sent ones run inside the call, while posted ones
 * wait until PeekMessage and DispatchMessage, Qt's event loop or RunMessageLoop delivers them.
 * PROBEWNDPROC writes the messages it handles itself into Trace, and the tests compare that list
 * with the expected order. The fixture clears Trace and creates a new Probe window for every test.
 * Destroyed windows, timers and child geometry are covered as well.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <string>
#include <vector>

#include "platform/test_hooks.h"
#include "platform/window.h"

namespace {

std::vector<std::string> Trace;
Window* Probe = nullptr;

intptr_t PROBEWNDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        // Mixes posting and sending inside one handler: only "sent 2" may appear between "start"
        // and "end". The 7 shows that the handler's result comes back through SendMessage.
        case WM_USER + 1:
            Trace.push_back("start");
            PostMessage(window, WM_USER + 10, 1, 0);
            SendMessage(window, WM_USER + 20, 2, 0);
            PostMessage(window, WM_USER + 10, 3, 0);
            Trace.push_back("end");
            return 7;
        case WM_USER + 10:
            Trace.push_back("posted " + std::to_string(wParam));
            if (wParam == 1) {
                // Posted while message 1 is being handled, when 3 is already waiting, so 4 has to
                // come out after 3.
                PostMessage(window, WM_USER + 10, 4, 0);
            }
            return 0;
        case WM_USER + 20:
            Trace.push_back("sent " + std::to_string(wParam));
            return 0;
        case MSG_SHOW_POSITION:
            // The row is the high word read as a signed 16-bit number, so 0xFFFF is traced as -1.
            Trace.push_back("position " + std::to_string(LowWord(lParam)) + " row " +
                            std::to_string(static_cast<int16_t>(HighWord(lParam))));
            return 0;
        case WM_TIMER:
            Trace.push_back("timer " + std::to_string(wParam));
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

class MessageTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetTestHooks();
        Trace.clear();
        // The class stays registered from one test to the next. If registering fails, the flag
        // stays false and the next test tries again.
        static bool registered = false;
        if (!registered) {
            WindowClass probe;
            probe.name = "PROBE";
            probe.proc = PROBEWNDPROC;
            registered = RegisterClass(probe) != 0;
        }
        // Written differently from the registered "PROBE" because class names are matched without
        // regard to case.
        Probe = CreateWindow("Probe", "probe", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, 0);
        ASSERT_NE(Probe, nullptr);
    }
    void TearDown() override { DestroyWindow(Probe); }
};

void DrainPosted() {
    Msg msg;
    // PeekMessage takes each message off the queue, which is what ends the loop. Messages posted
    // by the handlers meanwhile are delivered too. WM_QUIT belongs to no window and is not
    // dispatched.
    while (PeekMessage(&msg) != 0) {
        if (msg.message != WM_QUIT) {
            DispatchMessage(&msg);
        }
    }
}

TEST_F(MessageTest, SentRunsAtOncePostedAfterTheCurrentMessageInOrder) {
    EXPECT_EQ(SendMessage(Probe, WM_USER + 1, 0, 0), 7);
    EXPECT_EQ(Trace, (std::vector<std::string>{"start", "sent 2", "end"}));
    DrainPosted();
    EXPECT_EQ(Trace, (std::vector<std::string>{"start", "sent 2", "end", "posted 1", "posted 3",
                                               "posted 4"}));
}

TEST_F(MessageTest, QtEventLoopDeliversPostedMessagesInOrder) {
    PostMessage(Probe, WM_USER + 10, 5, 0);
    PostMessage(Probe, WM_USER + 10, 6, 0);
    QApplication::processEvents();
    EXPECT_EQ(Trace, (std::vector<std::string>{"posted 5", "posted 6"}));
}

TEST_F(MessageTest, QuitMessageEndsTheLoopWithItsCode) {
    PostMessage(Probe, WM_USER + 10, 8, 0);
    // The message posted before the quit must still be delivered, and only then does the loop
    // return the 3.
    PostQuitMessage(3);
    EXPECT_EQ(RunMessageLoop(nullptr), 3);
    EXPECT_EQ(Trace, (std::vector<std::string>{"posted 8"}));
}

TEST_F(MessageTest, PrivatePositionMessageCarriesPositionAndSignedRow) {
    SendMessage(Probe, MSG_SHOW_POSITION, 0, MakeLong(4095, static_cast<uint16_t>(-1)));
    EXPECT_EQ(Trace, (std::vector<std::string>{"position 4095 row -1"}));
}

TEST_F(MessageTest, DestroyedWindowTakesNoMessages) {
    Window* other = CreateWindow("PROBE", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, 0);
    ASSERT_NE(other, nullptr);
    const uint16_t handle = WindowHandle(other);
    EXPECT_EQ(WindowFromHandle(handle), other);
    DestroyWindow(other);
    EXPECT_EQ(WindowFromHandle(handle), nullptr);
    EXPECT_EQ(PostMessage(other, WM_USER + 10, 9, 0), 0);
    // The handler would also answer this message with 0, so the result alone proves little; the
    // empty Trace below shows that it never ran.
    EXPECT_EQ(SendMessage(other, WM_USER + 20, 9, 0), 0);
    DrainPosted();
    EXPECT_TRUE(Trace.empty());

    // Long after, once the layer has forgotten it, a pointer kept from before is still a dead
    // window, not freed memory (the sanitizer build checks that).
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(SendMessage(other, WM_USER + 20, 9, 0), 0);
    EXPECT_EQ(IsWindowVisible(other), 0);
    EXPECT_EQ(ShowWindow(other, SW_SHOW), 0);
    InvalidateRect(other, nullptr, 1);
    UpdateWindow(other);
    EXPECT_EQ(DestroyWindow(other), 0);
    EXPECT_TRUE(Trace.empty());
}

TEST_F(MessageTest, TimerTicksUntilKilled) {
    ASSERT_NE(SetTimer(Probe, 1, 5), 0);
    QElapsedTimer clock;
    clock.start();
    // Ticks arrive only while events are processed. The limit of two seconds keeps a timer that
    // never fires from hanging the test.
    while (Trace.size() < 2 && clock.elapsed() < 2000) {
        QApplication::processEvents();
        QThread::msleep(1);
    }
    ASSERT_GE(Trace.size(), 2u);
    EXPECT_EQ(Trace.front(), "timer 1");
    EXPECT_EQ(KillTimer(Probe, 1), 1);
    // The timer is already gone, so there is nothing to stop and the result is 0.
    EXPECT_EQ(KillTimer(Probe, 1), 0);
    Trace.clear();
    clock.restart();
    // 30 ms would have held several of the 5 ms ticks.
    while (clock.elapsed() < 30) {
        QApplication::processEvents();
        QThread::msleep(1);
    }
    EXPECT_TRUE(Trace.empty());
}

TEST_F(MessageTest, ChildWindowsAndGeometry) {
    Window* child = CreateWindow("PROBE", "", WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, Probe, 5);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), Probe);
    EXPECT_EQ(IsChild(Probe, child), 1);
    EXPECT_EQ(GetDlgItem(Probe, 5), child);
    Rect client;
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 30);
    EXPECT_EQ(client.bottom, 40);
    // Only the difference between the two origins is checked, because the desktop may place the
    // parent anywhere.
    Point origin{0, 0}, parentOrigin{0, 0};
    ClientToScreen(child, &origin);
    ClientToScreen(Probe, &parentOrigin);
    EXPECT_EQ(origin.x - parentOrigin.x, 10);
    EXPECT_EQ(origin.y - parentOrigin.y, 20);
    Rect outer;
    GetWindowRect(child, &outer);
    // The child was created without a border style, so its outer rectangle starts where its client
    // area does.
    EXPECT_EQ(outer.left, origin.x);
    EXPECT_EQ(outer.right - outer.left, 30);
}

}  // namespace
