/*
 * Turns a seed into a repeatable stream of 64-bit words and maps them to integers and floats. A
 * public draw goes through its private helper, which takes the oldest forced value if one is
 * queued and otherwise may advance the generator; the result is then traced. Forced draws leave
 * the seeded sequence where it was.
 */
#include "engine/random.h"

#include <cmath>
#include <sstream>

namespace village {

namespace {
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
} // namespace

Random::Random(std::uint64_t seed, Faults& faults, Trace* trace) : faults_(faults), trace_(trace) {
    // The local copy of the seed advances with each call, so the four words differ and at most one
    // is zero; a state of four zeros would stay zero forever.
    for (auto& s : s_) s = splitmix(seed);
}

// xoshiro256**: small, fast, and ours, so a seed means the same game with any standard library.
std::uint64_t Random::next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

void Random::force(double value, std::string origin) {
    forced_.push_back({value, std::move(origin)});
}

int Random::range(int a, int b) {
    const int v = drawInt(a, b);
    if (trace_) trace_->line("draw", "int", a, b, v);
    return v;
}

float Random::range(float a, float b) {
    const float v = drawFloat(a, b);
    if (trace_) trace_->line("draw", "float", a, b, v);
    return v;
}

int Random::drawInt(int a, int b) {
    if (!forced_.empty()) {
        Forced f = std::move(forced_.front());
        forced_.pop_front();
        // A refused value is still used up. For [1, 4), 1, 2 and 3 pass, while 2.5 and 4 are
        // reported and the draw gives 1.
        if (f.value != std::floor(f.value) || f.value < a || f.value >= b) {
            std::ostringstream m;
            m << f.origin << ": forced draw " << f.value << " is outside the integer range [" << a
              << ", " << b << ")";
            faults_.report(m.str());
            return a;
        }
        return static_cast<int>(f.value);
    }
    if (b <= a) return a;
    // Widened to 64 bits because b - a can overflow an int: the full int range spans 4294967295.
    // The return above keeps span from being zero.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    return static_cast<int>(a + static_cast<std::int64_t>(next() % span));
}

float Random::drawFloat(float a, float b) {
    if (!forced_.empty()) {
        Forced f = std::move(forced_.front());
        forced_.pop_front();
        if (f.value < a || f.value > b) {
            std::ostringstream m;
            m << f.origin << ": forced draw " << f.value << " is outside the range [" << a << ", "
              << b << "]";
            faults_.report(m.str());
            return a;
        }
        return static_cast<float>(f.value);
    }
    // 24 random bits spread over [0, 1] with both ends reachable.
    const double u = static_cast<double>(next() >> 40) / static_cast<double>((1 << 24) - 1);
    return static_cast<float>(a + (b - a) * u);
}

} // namespace village
