#pragma once
// The one random source of the game: seeded, the same draws on every machine for a seed, with a
// queue of forced results that tests and scenarios put in front of it.

#include "engine/faults.h"
#include "engine/trace.h"

#include <cstdint>
#include <deque>
#include <string>

namespace village {

class Random {
public:
    // Every draw is a trace line, "draw int A B VALUE" or "draw float A B VALUE".
    Random(std::uint64_t seed, Faults& faults, Trace* trace = nullptr);

    int range(int a, int b);       // an integer in [a, b); a when the range is empty
    float range(float a, float b); // a float in [a, b]

    // The next draws return these, in order. origin names where they came from, for messages.
    void force(double value, std::string origin);
    std::size_t forcedLeft() const { return forced_.size(); }

private:
    std::uint64_t next();
    int drawInt(int a, int b);
    float drawFloat(float a, float b);
    struct Forced {
        double value;
        std::string origin;
    };
    std::uint64_t s_[4];
    std::deque<Forced> forced_;
    Faults& faults_;
    Trace* trace_;
};

} // namespace village
