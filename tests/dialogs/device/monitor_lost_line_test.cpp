#include <time.h>

#include <QTimer>
#include <chrono>
#include <memory>

#include "device/port.h"
#include "device/simulated_controller.h"
#include "dialogs/device/monitor.h"
#include "resources/strings.h"
#include "tests/ui/started_editor.h"

namespace {

// The adapter the test pulls and plugs in again: while it is away its line reports the loss and
// no opening succeeds. Each opening gets a new controller with the shaft standing at shaft.
struct Adapter {
    bool away = false;
    int openings = 0;
    uint16_t shaft = 100;
};

class AdapterLine : public SerialLine {
  public:
    explicit AdapterLine(Adapter& adapter) : adapter(adapter) {}

    bool Open(std::string* reason) override {
        ++adapter.openings;
        if (adapter.away) {
            *reason = "No such file or directory";
            return false;
        }
        controller.SetSpeed(0);
        controller.SetShaftPosition(adapter.shaft);
        return controller.Open(reason);
    }
    void Close() override { controller.Close(); }
    bool IsOpen() const override { return !adapter.away && controller.IsOpen(); }
    bool WriteByte(uint8_t byte) override { return !adapter.away && controller.WriteByte(byte); }
    bool ByteWaiting() override { return !adapter.away && controller.ByteWaiting(); }
    std::optional<uint8_t> ReadByte() override {
        return adapter.away ? std::nullopt : controller.ReadByte();
    }
    std::optional<uint8_t> WaitForByte(int milliseconds) override {
        return adapter.away ? std::nullopt : controller.WaitForByte(milliseconds);
    }
    void DiscardQueues() override { controller.DiscardQueues(); }
    std::optional<std::string> LostReason() const override {
        return adapter.away ? std::optional<std::string>("the device hung up") : std::nullopt;
    }

  private:
    Adapter& adapter;
    SimulatedController controller;
};

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The editor's own main loop, with the port on the adapter.
class MonitorOnALostLine : public StartedEditor {
  protected:
    void SetUp() override {
        StartedEditor::SetUp();
        SetSerialLineFactory([this](std::string_view, const LineOptions&) {
            return std::make_unique<AdapterLine>(adapter);
        });
        ASSERT_EQ(OpenPortDevice("/dev/kmr-test-adapter"), 0);
    }

    // Runs the main loop for the milliseconds; the share of them the process spent computing.
    static double RunEditorFor(int milliseconds) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessSeconds();
        QTimer::singleShot(milliseconds, [] { PostQuitMessage(0); });
        RunEditor();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return (ProcessSeconds() - cpuStart) / wall;
    }

    static std::string Caption() {
        char text[128] = {};
        GetWindowText(MonitorWindow, text, sizeof text);
        return text;
    }

    Adapter adapter;
};

TEST_F(MonitorOnALostLine, RetriesWithoutSpinningAndFollowsTheControllerWhenItComesBack) {
    SendMessage(MainWindow, WM_COMMAND, 109, 0);
    ASSERT_EQ(MonitorVisible, 1);
    RunEditorFor(100);
    EXPECT_EQ(MonitorCurrentPosition(), 100);

    adapter.away = true;
    const int openings = adapter.openings;
    // Generous against a loaded machine: a spinning loop takes the whole of it.
    EXPECT_LT(RunEditorFor(3000), 0.25);
    EXPECT_GE(adapter.openings - openings, 2);  // once a second
    EXPECT_LE(adapter.openings - openings, 4);
    EXPECT_EQ(MonitorVisible, 1);
    EXPECT_TRUE(Caption().starts_with("KMR-PC  -  no connection since ")) << Caption();

    // Plugged in again on the same path, with the shaft elsewhere.
    adapter.shaft = 2000;
    adapter.away = false;
    RunEditorFor(1500);
    EXPECT_EQ(MonitorCurrentPosition(), 2000);
    EXPECT_EQ(Caption(), "KMR-PC");
    SendMessage(MainWindow, WM_COMMAND, 109, 0);
}

TEST_F(MonitorOnALostLine, ShownOnADeadPortSaysNoConnection) {
    adapter.away = true;
    ScriptMessageBoxAnswer(IDOK);
    SendMessage(MainWindow, WM_COMMAND, 109, 0);
    HandlePosted();
    ASSERT_EQ(MessageBoxLog().size(), 1u);
    // The reason below names the device.
    const std::string& text = MessageBoxLog()[0].text;
    EXPECT_TRUE(text.starts_with(std::string(StringText(887)) + "\n\n")) << text;
    EXPECT_NE(text.find("/dev/kmr-test-adapter"), std::string::npos) << text;
    EXPECT_EQ(MonitorVisible, 0);
}

}  // namespace
