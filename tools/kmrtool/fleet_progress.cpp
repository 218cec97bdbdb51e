/*
 * Keeps one line of state per controller and redraws them in place on standard error. Percent,
 * Step and Ended only change that state and mark it changed; Draw does the writing, and Finish
 * clears or completes the display. Rows are indexes into the ports given to the constructor and
 * are not checked. drawnLines ties one draw to the next: the cursor goes up by that many lines, so
 * other output on the terminal in between would put the redraw in the wrong place.
 */
#include "tools/kmrtool/fleet_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "files/record_text.h"
#include "tools/kmrtool/fleet_table.h"

namespace {

// Wider names and ports are cut, so that the bars stay in one column.
constexpr std::size_t WidestColumn = 24;
constexpr int BarWidth = 20;
constexpr auto DrawInterval = std::chrono::milliseconds(100);

// Cuts, then pads, both counted in characters. The min keeps the unsigned subtraction from
// wrapping.
std::string Column(const std::string& text, std::size_t width) {
    const std::string cut(FirstCharacters(text, width));
    return cut + std::string(width - std::min(width, ShownWidth(cut)), ' ');
}

}  // namespace

std::string PercentBar(int percent, int width) {
    // The clamp keeps both mark counts from going negative. The division rounds down, so with 20
    // marks 50 % fills 10 and 99 % fills 19: the bar is full only at 100 %.
    percent = std::clamp(percent, 0, 100);
    const int filled = percent * width / 100;
    char number[16];
    std::snprintf(number, sizeof number, "] %3d %%", percent);
    return "[" + std::string(filled, '#') + std::string(width - filled, '.') + number;
}

std::string StepColumn(const std::string& step) {
    // As wide as the longest step's name, "backup" and "verify".
    constexpr std::size_t StepWidth = 6;
    return step.empty() ? "" : Column(step, std::max(StepWidth, ShownWidth(step))) + " ";
}

std::string ProgressLine(const std::string& name, std::size_t nameWidth, const std::string& port,
                         std::size_t portWidth, const std::string& step, int percent,
                         const std::string& ended, std::size_t width) {
    std::string line = Column(name, nameWidth) + "  " + Column(port, portWidth) + "  ";
    if (!ended.empty()) {
        line += ended;
    } else {
        line += StepColumn(step) + PercentBar(percent, BarWidth);
    }
    return std::string(FirstCharacters(line, width));
}

FleetProgress::FleetProgress(const std::vector<ListedPort>& ports)
    : shown(isatty(STDERR_FILENO) == 1) {
    // Texts are made safe for the terminal before they are measured, so that the widths are those
    // of what is drawn.
    for (const ListedPort& port : ports) {
        lines.push_back({TerminalText(ShownName(port)), TerminalText(port.value), "", 0, ""});
        nameWidth = std::min(WidestColumn, std::max(nameWidth, ShownWidth(lines.back().name)));
        portWidth = std::min(WidestColumn, std::max(portWidth, ShownWidth(lines.back().port)));
    }
    winsize size{};
    // If the size is not to be had, or is given as 0 columns, the defaults of 80 by 24 stay.
    if (shown && ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        columns = size.ws_col;
        rows = size.ws_row;
    }
}

void FleetProgress::Percent(std::size_t row, int percent) {
    // A repeated percentage causes no redraw.
    if (lines[row].percent != percent) {
        lines[row].percent = percent;
        changed = true;
    }
}

void FleetProgress::Step(std::size_t row, const std::string& name) {
    lines[row].step = name;
    lines[row].percent = 0;
    changed = true;
}

// A text that is not empty is what marks the row as ended; an empty one would leave it running.
void FleetProgress::Ended(std::size_t row, const std::string& text) {
    lines[row].ended = text;
    changed = true;
}

// An ended controller counts as 100 %, however it ended: one ended and three at 50, 50 and 0 give
// 200 / 4 = 50 %. There must be at least one line, for the division.
std::string FleetProgress::Summary() const {
    std::size_t ended = 0;
    int percent = 0;
    for (const Line& line : lines) {
        ended += line.ended.empty() ? 0 : 1;
        percent += line.ended.empty() ? line.percent : 100;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%zu controllers: %zu ended, %zu running, %d %% in all",
                  lines.size(), ended, lines.size() - ended,
                  percent / static_cast<int>(lines.size()));
    return text;
}

void FleetProgress::Draw(bool force) {
    const auto now = std::chrono::steady_clock::now();
    // A draw skipped for the interval leaves changed set, so a later call still shows the update.
    if (!shown || !changed || (!force && now - lastDraw < DrawInterval)) {
        return;
    }
    std::string text;
    if (drawnLines > 0) {
        text += "\x1b[" + std::to_string(drawnLines) + "A";  // back to the first line
    }
    // The last column stays free: a full line would wrap on some terminals.
    const std::size_t width = columns > 1 ? columns - 1 : columns;
    std::vector<std::string> shownLines;
    // Each line ends with a newline, so the cursor needs a row below the last. With 24 rows, 22
    // controllers get their lines and 23 get the summary; lines scrolled off the top could not be
    // reached again.
    if (lines.size() + 1 < rows) {
        for (const Line& line : lines) {
            shownLines.push_back(ProgressLine(line.name, nameWidth, line.port, portWidth, line.step,
                                              line.percent, line.ended, width));
        }
    } else {
        shownLines.push_back(std::string(FirstCharacters(Summary(), width)));
    }
    for (const std::string& line : shownLines) {
        // Each line is erased first, or the end of a longer old text would stay behind.
        text += "\r\x1b[2K" + line + "\n";
    }
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    drawnLines = shownLines.size();
    changed = false;
    lastDraw = now;
}

void FleetProgress::Finish() {
    if (!shown || isatty(STDOUT_FILENO) != 1) {
        Draw(true);
        return;
    }
    if (drawnLines > 0) {
        // Back to the first line, and everything below it erased.
        std::fprintf(stderr, "\x1b[%zuA\r\x1b[J", drawnLines);
        std::fflush(stderr);
    }
    // The lines are gone, so a later Draw must not move up over what follows.
    drawnLines = 0;
}
