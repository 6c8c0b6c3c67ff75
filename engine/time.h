#pragma once
// The game clock counts whole microseconds, so every wait lands exactly on a frame.

#include <cmath>
#include <cstdint>

namespace village {

using Time = std::int64_t; // microseconds since the scene runtime began

constexpr Time kMicrosPerSecond = 1'000'000;

// Far beyond any wait the game has (about 31 700 years) and far inside what the clock holds,
// so that now + a wait never overflows either.
constexpr double kMaxSeconds = 1e12;

// Saturates: a wait of 3.4e38 or infinity is the longest wait, NaN none at all.
constexpr Time fromSeconds(double s) {
    if (!(s == s)) return 0;
    if (s > kMaxSeconds) s = kMaxSeconds;
    if (s < -kMaxSeconds) s = -kMaxSeconds;
    return static_cast<Time>(s * 1e6 + (s >= 0 ? 0.5 : -0.5));
}
constexpr double toSeconds(Time t) {
    return static_cast<double>(t) / 1e6;
}

} // namespace village
