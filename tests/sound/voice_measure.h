#pragma once
// Measures made voice clips as a listener tells speakers apart: the median pitch of the voiced
// part and how long the words take. Plain autocorrelation over 40 ms windows; good enough to
// tell a grandfather from a child, not a phonetics lab.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace village::measure {

struct Sound {
    int rate = 0;
    std::vector<float> samples; // -1..1
};

// A 16-bit mono WAV; empty when the file is not one.
inline Sound readWav(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Sound s;
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
        return v;
    };
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0) return s;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = u32(at + 4);
        if (b.compare(at, 4, "fmt ") == 0) s.rate = static_cast<int>(u32(at + 12));
        if (b.compare(at, 4, "data") == 0) {
            const std::size_t n = std::min<std::size_t>(size, b.size() - at - 8) / 2;
            s.samples.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                const auto lo = static_cast<unsigned char>(b[at + 8 + 2 * i]);
                const auto hi = static_cast<unsigned char>(b[at + 9 + 2 * i]);
                s.samples[i] =
                    static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | hi << 8)) / 32768.0f;
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    return s;
}

// Seconds from the first sound to the last (above about -46 dB).
inline double spokenSeconds(const Sound& s) {
    std::size_t first = s.samples.size(), last = 0;
    for (std::size_t i = 0; i < s.samples.size(); ++i)
        if (std::abs(s.samples[i]) > 0.005f) first = std::min(first, i), last = i;
    return first > last || s.rate == 0 ? 0.0 : static_cast<double>(last - first + 1) / s.rate;
}

// The pitch (Hz) of every voiced 40 ms window, 20 ms apart, between 60 and 500 Hz.
inline std::vector<double> pitches(const Sound& s) {
    std::vector<double> out;
    if (s.rate <= 0) return out;
    const auto win = static_cast<std::size_t>(s.rate * 0.04);
    const auto hop = static_cast<std::size_t>(s.rate * 0.02);
    const auto minLag = static_cast<std::size_t>(s.rate / 500);
    const auto maxLag = static_cast<std::size_t>(s.rate / 60);
    for (std::size_t at = 0; at + win + maxLag < s.samples.size(); at += hop) {
        const float* x = s.samples.data() + at;
        double energy = 0;
        for (std::size_t i = 0; i < win; ++i) energy += x[i] * x[i];
        if (energy / static_cast<double>(win) < 1e-4) continue; // silence
        std::vector<double> r(maxLag + 2, 0.0);
        double best = 0;
        for (std::size_t lag = minLag; lag <= maxLag + 1; ++lag) {
            double xy = 0, yy = 0;
            for (std::size_t i = 0; i < win; ++i) {
                xy += x[i] * x[i + lag];
                yy += x[i + lag] * x[i + lag];
            }
            r[lag] = xy / std::sqrt(energy * yy + 1e-12);
            if (lag <= maxLag) best = std::max(best, r[lag]);
        }
        // The shortest period that repeats nearly as well as the best: not its double.
        std::size_t bestLag = 0;
        for (std::size_t lag = minLag + 1; lag <= maxLag && bestLag == 0; ++lag)
            if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) bestLag = lag;
        if (best > 0.7 && bestLag > 0) out.push_back(s.rate / static_cast<double>(bestLag));
    }
    return out;
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

} // namespace village::measure
