// What the track diagram costs: a full paint in the worst case, and the mouse movements that
// reach the status panel. Run offscreen: QT_QPA_PLATFORM is set to "offscreen" when unset.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "model/grid.h"
#include "model/program.h"
#include "platform/device_context.h"
#include "platform/test_hooks.h"
#include "platform/window.h"
#include "ui/child_windows.h"
#include "ui/diagram.h"
#include "ui/drawing_objects.h"
#include "ui/settings_ui.h"
#include "ui/windows.h"

namespace {

constexpr int DiagramWidth = 1920;
constexpr int DiagramHeight = 1080;
constexpr int Border = 2;  // on each side of the diagram's client area

// The editor's windows with the worst case loaded: 8 tracks whose bits change at every
// position, the whole revolution in view, a diagram of 1920 x 1080.
void MakeEditor() {
    RegisterWindowClasses();
    CreateSharedDrawingObjects();
    Window* main = CreateMainWindow();
    CreateChildWindows(main);
    SetBrush = CreateSolidBrush(RGB(0, 192, 192));
    ClearedBrush = CreateSolidBrush(RGB(0, 0, 192));
    InitialiseProgram();
    RebuildGridMap();
    for (std::size_t i = 0; i < MaxPositions; ++i) {
        Program.TrackTable[i] = static_cast<PositionWord>(i % 2 == 0 ? 0x00FF : 0x0000);
    }
    ViewRange = {0, 4096};
    ShowWindow(main, SW_SHOWNORMAL);
    MoveWindow(main, 0, 0, 2100, 1300, 1);
    LayoutMainWindow(main);
    MoveWindow(DiagramWindow, 80, 80, DiagramWidth + 2 * Border, DiagramHeight + 2 * Border, 1);
    QApplication::processEvents();
}

void PaintOnce() {
    InvalidateRect(DiagramWindow, nullptr, 0);
    PaintDiagram(DiagramWindow);
}

void BM_PaintDiagramWorstCase(benchmark::State& state) {
    DiagramRunDrawing = state.range(0) == 0 ? RunDrawing::Merged : RunDrawing::OnePerRun;
    Rect client;
    GetClientRect(DiagramWindow, &client);
    state.counters["width"] = client.right;
    state.counters["height"] = client.bottom;
    for (auto _ : state) {
        PaintOnce();
    }
    DiagramRunDrawing = RunDrawing::Merged;
}
// 0: neighbouring runs narrower than three pixels merged; 1: one rectangle per run.
BENCHMARK(BM_PaintDiagramWorstCase)
    ->ArgName("one_rectangle_per_run")
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

intptr_t MouseAt(int x, int y) {
    return MakeLong(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

// A movement over the same cell: one message to the status panel, nothing drawn.
void BM_MouseMoveWithoutChange(benchmark::State& state) {
    PaintOnce();
    const intptr_t at = MouseAt(400, 300);
    SendMessage(DiagramWindow, WM_MOUSEMOVE, 0, at);
    const int before = DeviceContextCount();
    for (auto _ : state) {
        SendMessage(DiagramWindow, WM_MOUSEMOVE, 0, at);
    }
    state.counters["drawings_per_move"] =
        benchmark::Counter(DeviceContextCount() - before, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MouseMoveWithoutChange);

// Movements between two positions of one track: the position fields are drawn again.
void BM_MouseMoveToANewPosition(benchmark::State& state) {
    PaintOnce();
    SendMessage(DiagramWindow, WM_MOUSEMOVE, 0, MouseAt(400, 300));
    const int before = DeviceContextCount();
    int x = 400;
    for (auto _ : state) {
        x = x == 400 ? 410 : 400;
        SendMessage(DiagramWindow, WM_MOUSEMOVE, 0, MouseAt(x, 300));
    }
    state.counters["drawings_per_move"] =
        benchmark::Counter(DeviceContextCount() - before, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MouseMoveToANewPosition);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication application(argc, argv);
    MakeEditor();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
