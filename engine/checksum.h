#pragma once
// The little-endian integers of the baked files, and a fast 64-bit checksum of bytes (FNV-1a,
// eight bytes at a time, then the tail): enough to tell a damaged or changed file, never a secret.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace village {

inline void appendU64(std::vector<unsigned char>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

inline std::uint64_t loadU64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

inline std::uint64_t checksum64(const unsigned char* p, std::size_t n) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) h = (h ^ loadU64(p + i)) * 0x100000001b3ull;
    for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h ^ (h >> 32);
}

} // namespace village
