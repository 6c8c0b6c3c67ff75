#pragma once
// The game clock counts whole microseconds, so every wait lands exactly on a frame.

#include <cmath>
#include <cstdint>

namespace village {

using Time = std::int64_t; // microseconds since the scene runtime began

constexpr Time kMicrosPerSecond = 1'000'000;

constexpr Time fromSeconds(double s) {
    return static_cast<Time>(s * 1e6 + (s >= 0 ? 0.5 : -0.5));
}
constexpr double toSeconds(Time t) {
    return static_cast<double>(t) / 1e6;
}

} // namespace village
