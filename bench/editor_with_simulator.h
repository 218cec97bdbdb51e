#pragma once

// The editor started as a user starts it, with its port "COM1" on the simulated controller and
// the 9600 baud line timing, for the benchmarks that run the device link through the editor.
// Run offscreen: QT_QPA_PLATFORM is set to "offscreen" when unset.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/quick_option.h"
#include "device/make_line.h"
#include "device/port.h"
#include "device/simulated_controller.h"
#include "files/profile.h"
#include "files/settings.h"
#include "ui/shell.h"

// The controller behind the open port; a new one each time the port opens.
inline SimulatedController* BenchController = nullptr;

// The port on a new simulated controller with the line timing; benchmarks that take the port
// elsewhere give it back with this.
inline void UseBenchController() {
    SetSerialLineFactory([](std::string_view, const LineOptions&) {
        SimulatorOptions options;
        options.lineTiming = true;
        auto line = std::make_unique<SimulatedController>(options);
        BenchController = line.get();
        return line;
    });
    OpenSelectedPort();
    BenchController->KeepLog(false);
}

// Settings in a folder of their own, so that the user's stay untouched.
inline void StartEditorWithSimulator() {
    char pattern[] = "/tmp/kmr-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    setenv("KMR_CONFIG_DIR", folder.c_str(), 1);
    WritePrivateProfileString(SettingsSection, "COM1", SimulatorDevice, SettingsFilePath());
    StartUp();
    UseBenchController();
}

// The whole of a benchmark program's main: the application, the editor, the benchmarks, the
// teardown.
inline int RunBenchmarksInEditor(int argc, char** argv) {
    TakeQuickOption(argc, argv);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication application(argc, argv);
    StartEditorWithSimulator();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TearDown();
    return 0;
}
