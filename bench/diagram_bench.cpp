// What the track diagram costs: a full paint of stripe programs (every track a runs on, b off,
// for a and b from 1 to 7: the worst case, whose cost the area boundaries would set if the
// paint followed its runs) at 1920 x 1080 and 3840 x 2160, with and without grid lines, beside
// the floor, one fill of the whole client area, in the same run; and the mouse movements that
// reach the status panel. Run offscreen: QT_QPA_PLATFORM is set to "offscreen" when unset.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/quick_option.h"
#include "model/grid.h"
#include "model/program.h"
#include "platform/device_context.h"
#include "platform/window.h"
#include "ui/child_windows.h"
#include "ui/diagram.h"
#include "ui/drawing_objects.h"
#include "ui/settings_ui.h"
#include "ui/windows.h"

namespace {

constexpr int Border = 2;  // on each side of the diagram's client area

struct DiagramSize {
    int width, height;
};
constexpr DiagramSize Sizes[] = {{1920, 1080}, {3840, 2160}};

enum class Grid { Off, Densest };

std::string SizeName(DiagramSize size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The editor's windows, the whole revolution in view.
void MakeEditor() {
    RegisterWindowClasses();
    CreateSharedDrawingObjects();
    Window* main = CreateMainWindow();
    CreateChildWindows(main);
    SetBrush = CreateSolidBrush(RGB(0, 192, 192));
    ClearedBrush = CreateSolidBrush(RGB(0, 0, 192));
    InitialiseProgram();
    RebuildGridMap();
    ViewRange = {0, 4096};
    ShowWindow(main, SW_SHOWNORMAL);
    MoveWindow(main, 0, 0, 4100, 2400, 1);
    LayoutMainWindow(main);
    QApplication::processEvents();
}

void SetDiagramSize(DiagramSize size) {
    MoveWindow(DiagramWindow, 80, 80, size.width + 2 * Border, size.height + 2 * Border, 1);
    QApplication::processEvents();
}

// Every track on for `on` positions and off for `off`, each track a position later than the
// one above it.
void LoadStripes(int on, int off) {
    const int period = on + off;
    for (std::size_t i = 0; i < MaxPositions; ++i) {
        PositionWord word = 0;
        for (int k = 0; k < 16; ++k) {
            if (static_cast<int>((i + static_cast<std::size_t>(k)) % period) < on) {
                word = static_cast<PositionWord>(word | (1u << k));
            }
        }
        Program.TrackTable[i] = word;
    }
}

// The grid whose lines are the densest that are still drawn at this width.
void SetGrid(Grid grid, DiagramSize size) {
    Program.ShowGrid = grid == Grid::Densest ? 1 : 0;
    const int ratio = 4096 / (size.width / 2) + 1;
    Program.GridSize = static_cast<uint16_t>(grid == Grid::Densest ? 4096 / ratio : 4096);
    RebuildGridMap();
}

void PaintOnce() {
    InvalidateRect(DiagramWindow, nullptr, 0);
    PaintDiagram(DiagramWindow);
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Iterations and seconds per iteration of each run, by benchmark name, for the summary at the
// end; the runs of the most iterations are the measured ones, the others found their number.
std::map<std::string, std::vector<std::pair<int64_t, double>>> Measured;
std::map<std::string, double> FloorSeconds;  // by size name

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One fill of the diagram's whole client area through a context: what a paint cannot beat.
void MeasureFloor(DiagramSize size) {
    SetDiagramSize(size);
    Rect client;
    GetClientRect(DiagramWindow, &client);
    Brush* brush = CreateSolidBrush(RGB(0, 0, 192));
    std::vector<double> fills;
    for (int i = 0; i < (QuickRun ? 3 : 201); ++i) {
        const double start = Now();
        DeviceContext* dc = GetDC(DiagramWindow);
        FillRect(dc, &client, brush);
        ReleaseDC(DiagramWindow, dc);
        fills.push_back(Now() - start);
    }
    DeleteObject(brush);
    FloorSeconds[SizeName(size)] = Median(fills);
}

void PaintStripes(benchmark::State& state, const std::string& name, DiagramSize size, int on,
                  int off, Grid grid, RunDrawing drawing) {
    SetDiagramSize(size);
    SetGrid(grid, size);
    LoadStripes(on, off);
    DiagramRunDrawing = drawing;
    PaintOnce();
    const double start = Now();
    for (auto _ : state) {
        PaintOnce();
    }
    const double each = (Now() - start) / static_cast<double>(state.iterations());
    DiagramRunDrawing = RunDrawing::Rows;
    Measured[name].push_back({state.iterations(), each});
    const double floor = FloorSeconds[SizeName(size)];
    state.counters["floor_ms"] = floor * 1000;
    state.counters["x_floor"] = each / floor;
}

intptr_t MouseAt(int x, int y) {
    return MakeLong(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

// A movement over the same cell: one message to the status panel, nothing drawn.
void BM_MouseMoveWithoutChange(benchmark::State& state) {
    SetDiagramSize(Sizes[0]);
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

// Movements between two positions of one track: the position fields are drawn again.
void BM_MouseMoveToANewPosition(benchmark::State& state) {
    SetDiagramSize(Sizes[0]);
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

void RegisterPaint(DiagramSize size, int on, int off, Grid grid, RunDrawing drawing) {
    const std::string name = "PaintStripes/" + SizeName(size) + "/" + std::to_string(on) + "on" +
                             std::to_string(off) + "off" +
                             (grid == Grid::Densest ? "/grid" : "/no_grid") +
                             (drawing == RunDrawing::Rows ? "" : "/one_rectangle_per_run");
    benchmark::RegisterBenchmark(
        name.c_str(),
        [=](benchmark::State& state) { PaintStripes(state, name, size, on, off, grid, drawing); })
        ->Repetitions(QuickRun ? 1 : 3)
        ->MinTime(QuickRun ? 0.001 : 0.1)
        ->ReportAggregatesOnly(!QuickRun)
        ->Unit(benchmark::kMillisecond);
}

void RegisterBenchmarks() {
    for (DiagramSize size : Sizes) {
        for (Grid grid : {Grid::Off, Grid::Densest}) {
            for (int on = 1; on <= 7; ++on) {
                for (int off = 1; off <= 7; ++off) {
                    RegisterPaint(size, on, off, grid, RunDrawing::Rows);
                }
            }
        }
        // The reference drawing, for comparison: one rectangle per run, each line on its own.
        for (auto [on, off] : {std::pair{1, 1}, std::pair{4, 1}, std::pair{7, 2}}) {
            RegisterPaint(size, on, off, Grid::Off, RunDrawing::OnePerRun);
        }
    }
    benchmark::RegisterBenchmark("MouseMoveWithoutChange", BM_MouseMoveWithoutChange);
    benchmark::RegisterBenchmark("MouseMoveToANewPosition", BM_MouseMoveToANewPosition);
}

// The slowest stripe program of each size and drawing against the floor of that size.
void PrintSummary() {
    std::map<std::string, std::pair<std::string, double>> worst;  // by size and drawing
    for (const auto& [name, runs] : Measured) {
        int64_t most = 0;
        for (const auto& run : runs) {
            most = std::max(most, run.first);
        }
        std::vector<double> times;
        for (const auto& run : runs) {
            if (run.first == most) {
                times.push_back(run.second);
            }
        }
        const std::size_t sizeEnd = name.find('/', name.find('/') + 1);
        const std::string size = name.substr(name.find('/') + 1, sizeEnd - name.find('/') - 1);
        const bool reference = name.find("one_rectangle_per_run") != std::string::npos;
        const std::string key = size + (reference ? " one rectangle per run" : "");
        const double median = Median(times);
        if (median > worst[key].second) {
            worst[key] = {name, median};
        }
    }
    std::printf("\nWorst full paint against the floor (one fill of the client area):\n");
    for (const auto& [key, slowest] : worst) {
        const double floor = FloorSeconds[key.substr(0, key.find(' '))];
        std::printf("  %-34s %8.3f ms  floor %6.3f ms  %6.1f x floor  (%s)\n", key.c_str(),
                    slowest.second * 1000, floor * 1000, slowest.second / floor,
                    slowest.first.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    TakeQuickOption(argc, argv);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication application(argc, argv);
    MakeEditor();
    for (DiagramSize size : Sizes) {
        MeasureFloor(size);
    }
    RegisterBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
