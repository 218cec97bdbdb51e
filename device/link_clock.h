#pragma once

#include <cstdint>

// The clock of the serial link: the reply time-outs, the simulated controller's line timing
// and its turning shaft all read it, so that tests can run them in virtual time.
class LinkClock {
  public:
    virtual ~LinkClock() = default;
    // Microseconds since an arbitrary start.
    virtual uint64_t Microseconds() = 0;
    // Returns once Microseconds() has reached the given time.
    virtual void SleepUntil(uint64_t microseconds) = 0;
};

// The steady clock of the system.
LinkClock& SystemLinkClock();

// The clock every part of the link reads; the system clock unless a test set another.
LinkClock& ActiveLinkClock();
void SetLinkClock(LinkClock* clock);  // nullptr: the system clock again

// Milliseconds of the active clock, wrapping at 32 bits like the time-out arithmetic expects.
uint32_t LinkMilliseconds();

// Virtual time that moves only when someone sleeps or the test advances it.
class ManualLinkClock : public LinkClock {
  public:
    uint64_t Microseconds() override { return now; }
    void SleepUntil(uint64_t microseconds) override {
        if (microseconds > now) {
            now = microseconds;
        }
    }
    void AdvanceMilliseconds(uint64_t milliseconds) { now += milliseconds * 1000; }

  private:
    uint64_t now = 0;
};

// Sets a clock for the lifetime of the object, then puts the previous one back.
class ScopedLinkClock {
  public:
    explicit ScopedLinkClock(LinkClock& clock);
    ~ScopedLinkClock();
    ScopedLinkClock(const ScopedLinkClock&) = delete;
    ScopedLinkClock& operator=(const ScopedLinkClock&) = delete;

  private:
    LinkClock* previous;
};
