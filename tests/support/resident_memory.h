#pragma once

#include <fstream>
#include <string>

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when it is not there.
inline long StatusKiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stol(line.substr(key.size() + 1));
        }
    }
    return -1;
}

// The process's resident size now, with its high-water mark reset to it, so that the mark
// read afterwards is the peak of what ran since.
inline long ResetPeakKiB() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusKiB("VmRSS");
}
