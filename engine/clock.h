#pragma once
// When each frame happens in game time. The runtime asks for the time of frame n; the scenario
// runner and the desktop game both run fixed frames, the desktop pacing them on the wall clock.

#include "engine/time.h"

#include <cstdint>

namespace village {

class Clock {
public:
    virtual ~Clock() = default;
    // The time of frame n (frame 0 is the start, before any frame ran); never decreasing.
    virtual Time frameTime(std::int64_t n) const = 0;
};

// fps frames a second, each frame's time exact: n × 1 000 000 / fps, never a sum of rounded
// steps, so a wait resumes on the first frame at or past its end at any rate.
class FixedRateClock final : public Clock {
public:
    explicit FixedRateClock(int fps) : fps_(fps < 1 ? 1 : fps) {}
    Time frameTime(std::int64_t n) const override { return n * kMicrosPerSecond / fps_; }
    int fps() const { return static_cast<int>(fps_); }

private:
    std::int64_t fps_;
};

} // namespace village
