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

// One controller's line, at most width characters.
std::string ProgressLine(const std::string& name, std::size_t nameWidth, const std::string& port,
                         std::size_t portWidth, int percent, const std::string& ended,
                         std::size_t width);

class FleetProgress {
  public:
    explicit FleetProgress(const std::vector<ListedPort>& ports);
    FleetProgress(const FleetProgress&) = delete;
    FleetProgress& operator=(const FleetProgress&) = delete;

    void Percent(std::size_t row, int percent);
    // The controller ended: text says how ("done", "failed").
    void Ended(std::size_t row, const std::string& text);
    // Redraws what changed, at most ten times a second unless forced.
    void Draw(bool force = false);

  private:
    struct Line {
        std::string name, port;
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
