/*
 * Supplies the link's time from one replaceable clock, shared by the whole process. While
 * activeClock is null the steady system clock serves; a clock set in its place is not owned here
 * and must outlive its use.
 */
#include "device/link_clock.h"

#include <chrono>
#include <thread>

namespace {

class SteadyLinkClock : public LinkClock {
  public:
    uint64_t Microseconds() override {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
    }
    void SleepUntil(uint64_t microseconds) override {
        std::this_thread::sleep_until(start + std::chrono::microseconds(microseconds));
    }

  private:
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

LinkClock* activeClock = nullptr;

}  // namespace

LinkClock& SystemLinkClock() {
    static SteadyLinkClock clock;
    return clock;
}

LinkClock& ActiveLinkClock() {
    return activeClock != nullptr ? *activeClock : SystemLinkClock();
}

void SetLinkClock(LinkClock* clock) {
    activeClock = clock;
}

uint32_t LinkMilliseconds() {
    return static_cast<uint32_t>(ActiveLinkClock().Microseconds() / 1000);
}

// Remembering the earlier pointer, null included, lets scopes nest, provided they end in the
// reverse order of their creation.
ScopedLinkClock::ScopedLinkClock(LinkClock& clock) : previous(activeClock) {
    activeClock = &clock;
}

ScopedLinkClock::~ScopedLinkClock() {
    activeClock = previous;
}
