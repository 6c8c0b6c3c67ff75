// Draws the game's icon: a house with a red roof on a green hill under a blue sky, with the sun.
// Writes it as an SVG and as PNGs of the given sizes, the same picture every build.
//
//   icon_gen OUT_DIR SIZE...   writes OUT_DIR/village.svg and OUT_DIR/village-SIZE.png

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Samples a picture defined by point tests and encodes the samples as PNG bytes in memory. The SVG
// text repeats the same shapes and colours by hand, so a change to one has to be made in both. For
// each size, png averages colourAt over every pixel, wraps the rows in a zlib stream and passes it
// to chunk, which adds the framing and checksum. main writes the SVG before it looks at the sizes,
// then finishes one PNG before it starts the next.
struct Rgba {
    double r, g, b, a;
};

// The picture on a 0..1 square, y down; the first shape that covers a point gives its colour.
constexpr Rgba kSky{0.36, 0.62, 0.86, 1}, kSun{0.99, 0.82, 0.25, 1}, kHill{0.33, 0.62, 0.27, 1},
    kWall{0.93, 0.84, 0.66, 1}, kRoof{0.74, 0.20, 0.16, 1}, kDoor{0.45, 0.28, 0.14, 1},
    kWindow{0.55, 0.78, 0.95, 1}, kNone{0, 0, 0, 0};

bool inRoundedSquare(double x, double y) {
    // Clamping gives the nearest point of the inner square, so only corners are cut: (0.05, 0.05)
    // is 0.0338 squared from (0.18, 0.18), over 0.0324, and falls outside.
    const double r = 0.18, cx = std::clamp(x, r, 1 - r), cy = std::clamp(y, r, 1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

Rgba colourAt(double x, double y) {
    if (!inRoundedSquare(x, y)) return kNone;
    const bool door = x >= 0.45 && x <= 0.57 && y >= 0.62 && y <= 0.80;
    const bool window = x >= 0.30 && x <= 0.40 && y >= 0.56 && y <= 0.66;
    const bool wall = x >= 0.24 && x <= 0.76 && y >= 0.48 && y <= 0.80;
    // The roof: a triangle from (0.18, 0.50) and (0.82, 0.50) up to (0.50, 0.24).
    const bool roof = y >= 0.24 && y <= 0.50 && std::abs(x - 0.5) <= (y - 0.24) / 0.26 * 0.32;
    // The centre lies below the picture, so only the cap from y = 0.75 down shows.
    const bool hill = (x - 0.5) * (x - 0.5) + (y - 1.45) * (y - 1.45) <= 0.70 * 0.70;
    const bool sun = (x - 0.78) * (x - 0.78) + (y - 0.22) * (y - 0.22) <= 0.09 * 0.09;
    // Tested front to back, the reverse of the SVG's drawing order: (0.5, 0.7) is in both door and
    // wall and must come out as door.
    if (door) return kDoor;
    if (window) return kWindow;
    if (wall) return kWall;
    if (roof) return kRoof;
    if (hill) return kHill;
    if (sun) return kSun;
    return kSky;
}

std::string svg() {
    return R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 1 1">
  <title>Village</title>
  <clipPath id="tile"><rect width="1" height="1" rx="0.18" ry="0.18"/></clipPath>
  <g clip-path="url(#tile)">
    <rect width="1" height="1" fill="#5c9edb"/>
    <circle cx="0.78" cy="0.22" r="0.09" fill="#fcd140"/>
    <circle cx="0.5" cy="1.45" r="0.70" fill="#549e45"/>
    <polygon points="0.18,0.50 0.82,0.50 0.50,0.24" fill="#bd3329"/>
    <rect x="0.24" y="0.48" width="0.52" height="0.32" fill="#edd6a8"/>
    <rect x="0.30" y="0.56" width="0.10" height="0.10" fill="#8cc7f2"/>
    <rect x="0.45" y="0.62" width="0.12" height="0.18" fill="#734724"/>
  </g>
</svg>
)svg";
}

// ---- A PNG without a compression library: zlib's stored blocks hold the rows as they are.

std::uint32_t crc32(const std::uint8_t* p, std::size_t n, std::uint32_t c = 0xffffffffu) {
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied only for a set bit.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    // Returned without the final inversion, which chunk applies.
    return c;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // High byte first, as PNG fields and zlib's closing checksum need.
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void chunk(std::vector<std::uint8_t>& out, const char* type,
           const std::vector<std::uint8_t>& data) {
    // The length counts the data alone, while the checksum below covers the type as well.
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(body.data(), body.size()) ^ 0xffffffffu);
}

std::vector<std::uint8_t> png(int size) {
    std::vector<std::uint8_t> raw; // each row: filter 0, then RGBA
    constexpr int kSamples = 4;    // per axis, for smooth edges
    for (int y = 0; y < size; ++y) {
        raw.push_back(0);
        for (int x = 0; x < size; ++x) {
            Rgba sum{0, 0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Rgba c = colourAt((x + (sx + 0.5) / kSamples) / size,
                                            (y + (sy + 0.5) / kSamples) / size);
                    // Colour is weighted by alpha so that transparent samples don't darken the
                    // rounded edge.
                    sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
                }
            const double a = sum.a / (kSamples * kSamples);
            auto byte = [](double v) {
                return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
            };
            // Dividing by the summed alpha undoes the weighting: with 4 of 16 samples inside, the
            // colour stays full and alpha is 0.25, stored as 64. The 1 avoids 0/0 in an empty
            // pixel.
            const double d = sum.a > 0 ? sum.a : 1;
            for (double v : {sum.r / d, sum.g / d, sum.b / d}) raw.push_back(byte(v));
            raw.push_back(byte(a));
        }
    }
    std::vector<std::uint8_t> z{0x78, 0x01};
    // Adler-32 runs over the raw rows, not the block headers added below.
    std::uint32_t s1 = 1, s2 = 0;
    for (std::uint8_t b : raw) s1 = (s1 + b) % 65521, s2 = (s2 + s1) % 65521;
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        // A stored block's length has 16 bits. Size 128 gives 128 * 513 = 65664 bytes, so blocks
        // of 65535 and 129.
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        // Length, then its complement, both low byte first, unlike put32.
        z.push_back(static_cast<std::uint8_t>(n & 0xff));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n & 0xff));
        z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xff));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        if (last) break;
    }
    put32(z, (s2 << 16) | s1);

    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, static_cast<std::uint32_t>(size));
    put32(ihdr, static_cast<std::uint32_t>(size));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, no interlace
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: icon_gen OUT_DIR SIZE...\n";
        return 2;
    }
    const std::string dir = argv[1];
    std::ofstream(dir + "/village.svg", std::ios::binary) << svg();
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        // atoi gives 0 for text that is no number, so this range rejects it too. PNGs already
        // written for earlier sizes stay.
        if (size < 16 || size > 1024) {
            std::cerr << "icon_gen: a size from 16 to 1024, not " << argv[i] << "\n";
            return 2;
        }
        const auto bytes = png(size);
        std::ofstream f(dir + "/village-" + std::to_string(size) + ".png", std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
        // A failed open also leaves the stream failed, so a folder that doesn't exist ends here.
        if (!f) {
            std::cerr << "icon_gen: cannot write into " << dir << "\n";
            return 1;
        }
    }
    return 0;
}
