#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "device/port_list.h"

// The progress of a fleet run on standard error, only when that is a terminal: one line per
// controller (name, port, a bar and its percentage, or how it ended), rewritten in place with
// the terminal's cursor moves. A fleet taller than the terminal gets one line of counts instead.

// "[#####.....]  50 %": a bar of width marks and the percentage, held to 0 to 100.
std::string PercentBar(int percent, int width);
// "verify ", "write  ": a step's name before its bar, in a column of its own; empty for none.
std::string StepColumn(const std::string& step);

// One controller's line, at most width characters: its step and bar, or how it ended.
std::string ProgressLine(const std::string& name, std::size_t nameWidth, const std::string& port,
                         std::size_t portWidth, const std::string& step, int percent,
                         const std::string& ended, std::size_t width);

class FleetProgress {
  public:
    explicit FleetProgress(const std::vector<ListedPort>& ports);
    FleetProgress(const FleetProgress&) = delete;
    FleetProgress& operator=(const FleetProgress&) = delete;

    void Percent(std::size_t row, int percent);
    // The controller's next step begins; its bar starts over.
    void Step(std::size_t row, const std::string& name);
    // The controller ended: text says how ("done", "failed").
    void Ended(std::size_t row, const std::string& text);
    // Redraws what changed, at most ten times a second unless forced.
    void Draw(bool force = false);
    // The end of the run: when the table follows on a terminal, the lines are cleared, so that
    // no controller shows twice; else they stay as they ended.
    void Finish();

  private:
    struct Line {
        std::string name, port;
        std::string step;
        int percent = 0;
        std::string ended;
    };
    std::string Summary() const;

    bool shown;
    std::vector<Line> lines;
    std::size_t nameWidth = 0, portWidth = 0;
    std::size_t columns = 80, rows = 24;
    std::size_t drawnLines = 0;
    bool changed = true;
    std::chrono::steady_clock::time_point lastDraw;
};
