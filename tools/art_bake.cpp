// The game's art, baked at build time into one folder: the textures and the models of the
// village drawn by our own code (ground, street, walls, wood, roofs, stone, hills; houses, doors,
// the car, the cart and the items), and the villagers, trees, their animations and the sky box
// taken out of Debian's 0ad-data package (CC BY-SA 3.0, Wildfire Games): meshes and animations
// copied as they are, textures decoded from DDS. Writes art.txt, the catalogue the game reads,
// last, with each file's checksum; an unchanged input (the key in art.txt) is not baked again,
// unless a baked file went missing or was damaged.
//
//   art_bake --zip PUBLIC.ZIP --out DIR

#include "tools/art_models.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Raised with every change to what the bake writes, so an old bake is made again.
constexpr const char* kBakeVersion = "art-8";

using Bytes = std::vector<unsigned char>;

// The low byte comes first whatever the host's order: 50 4b 05 06 gives 0x06054b50. The top byte
// is widened to unsigned before the shift, since 128 or more shifted by 24 does not fit an int.
// The caller must have four readable bytes.
std::uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// The same for two bytes: 34 12 gives 0x1234.
std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The package's archive: its central directory read once, entries read by name.
class Zip {
public:
    // Opens the file and no more. open() has to succeed before crc() or read() can find an entry,
    // since the name table is empty until then.
    explicit Zip(const fs::path& path) : in_(path, std::ios::binary) {}
    // Finds the end record at the tail of the file, follows it to the central directory and fills
    // entries_ from there. False means that the file is missing, cut short or not a ZIP archive.
    bool open() {
        if (!in_) return false;
        in_.seekg(0, std::ios::end);
        const std::int64_t size = in_.tellg();
        // The end record is 22 bytes and may be followed by a comment of up to 65535, so it starts
        // within the last 65557 bytes.
        const std::int64_t tail = std::min<std::int64_t>(size, 65557);
        Bytes end(static_cast<std::size_t>(tail));
        in_.seekg(size - tail);
        in_.read(reinterpret_cast<char*>(end.data()), tail);
        std::int64_t at = -1;
        // Searches from the back, so the signature nearest the end of the file wins. The index is
        // signed: with fewer than 22 bytes it starts below zero, the loop does not run and the
        // archive is refused.
        for (std::int64_t i = tail - 22; i >= 0; --i)
            if (le32(&end[static_cast<std::size_t>(i)]) == 0x06054b50) {
                at = i;
                break;
            }
        if (at < 0) return false;
        const unsigned char* e = &end[static_cast<std::size_t>(at)];
        const std::uint32_t count = le16(e + 10), dirSize = le32(e + 12), dirAt = le32(e + 16);
        Bytes dir(dirSize);
        in_.seekg(dirAt);
        in_.read(reinterpret_cast<char*>(dir.data()), dirSize);
        // A directory that reaches past the end of the file leaves the stream failed, so a
        // truncated archive stops here.
        if (!in_) return false;
        std::size_t p = 0;
        // 46 bytes is the fixed part of a directory header. The test keeps the reads below inside
        // the buffer even if the count promises more entries than there are.
        for (std::uint32_t i = 0; i < count && p + 46 <= dir.size(); ++i) {
            const unsigned char* h = &dir[p];
            if (le32(h) != 0x02014b50) return false;
            // The values follow the order of Entry's fields: method, checksum, packed size, full
            // size, offset. Moving a field there without changing this line would mix them up
            // without a compile error.
            Entry en{le16(h + 10), le32(h + 16), le32(h + 20), le32(h + 24), le32(h + 42)};
            const std::size_t n = le16(h + 28), x = le16(h + 30), c = le16(h + 32);
            // The name is about to be read, so its length is checked first. The extra field and
            // the comment are stepped over unread, and the loop condition catches a step past the
            // end.
            if (p + 46 + n > dir.size()) return false;
            // If a name occurs twice, the later entry replaces the earlier.
            entries_[std::string(reinterpret_cast<const char*>(h + 46), n)] = en;
            // A name of 20 bytes with no extra field and no comment puts the next header 66 bytes
            // further on.
            p += 46 + n + x + c;
        }
        return true;
    }
    // Answers from the directory without touching the packed data, which lets main() build its key
    // without unpacking anything.
    std::optional<std::uint32_t> crc(const std::string& name) const {
        auto it = entries_.find(name);
        if (it == entries_.end()) return std::nullopt;
        return it->second.crc;
    }
    // Gives the unpacked bytes, or nullopt for an unknown name, a bad local header, data cut
    // short, a method other than the two below or a failed inflate. It moves the stream, so it is
    // not const.
    std::optional<Bytes> read(const std::string& name) {
        auto it = entries_.find(name);
        if (it == entries_.end()) return std::nullopt;
        const Entry& e = it->second;
        unsigned char local[30];
        in_.seekg(e.offset);
        in_.read(reinterpret_cast<char*>(local), 30);
        if (!in_ || le32(local) != 0x04034b50) return std::nullopt;
        // The local header has its own name and extra lengths, and the extra field may differ from
        // the directory's. The data starts after those, so the lengths are read here. The sizes
        // come from the directory, because a local header may leave them zero.
        in_.seekg(e.offset + 30 + le16(local + 26) + le16(local + 28));
        Bytes packed(e.packed);
        in_.read(reinterpret_cast<char*>(packed.data()), e.packed);
        if (!in_) return std::nullopt;
        // Method 0 is stored as it is and 8 is deflate.
        if (e.method == 0) return packed;
        if (e.method != 8) return std::nullopt;
        Bytes out(e.size);
        z_stream z{};
        // The negative window size asks zlib for a raw deflate stream. ZIP entries carry no zlib
        // header, and without the sign inflate would reject the first bytes.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
        z.next_in = packed.data();
        z.avail_in = static_cast<uInt>(packed.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        // The output has exactly the size the directory gives, so one call should finish the
        // stream. Anything but Z_STREAM_END means damaged data or a wrong size. inflateEnd() comes
        // before the test so that its memory is released either way.
        const int r = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (r != Z_STREAM_END) return std::nullopt;
        return out;
    }

private:
    struct Entry {
        std::uint16_t method;
        // The offset is that of the local header, not of the data behind it.
        std::uint32_t crc, packed, size, offset;
    };
    std::ifstream in_;
    std::map<std::string, Entry> entries_;
};

// Four bytes a texel in the order red, green, blue, alpha, with the top row first and no padding
// between rows. at() checks no range, so callers keep x below w and y below h.
struct Image {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    // Widening y first makes the whole product size_t, so it cannot overflow an int.
    std::uint8_t* at(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * w + x) * 4]; }
    const std::uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
    }
};

// DXT1/3/5 (the package's textures), only the largest picture; alpha kept as it is.
std::optional<Image> decodeDds(const Bytes& b) {
    // 4 bytes of magic and a header of 124 make 128, so the fixed offsets read below stay inside
    // the buffer.
    if (b.size() < 128 || std::memcmp(b.data(), "DDS ", 4) != 0) return std::nullopt;
    Image img;
    // The height comes before the width in this header.
    img.h = static_cast<int>(le32(&b[12]));
    img.w = static_cast<int>(le32(&b[16]));
    const std::uint32_t pfFlags = le32(&b[80]);
    const std::string four(reinterpret_cast<const char*>(&b[84]), 4);
    // Besides empty pictures this turns away sizes that became negative in the cast. It also
    // bounds the buffer: 4096 by 4096 texels take 64 MiB.
    if (img.w <= 0 || img.h <= 0 || img.w > 4096 || img.h > 4096) return std::nullopt;
    img.rgba.assign(static_cast<std::size_t>(img.w) * img.h * 4, 255);
    const unsigned char* p = b.data() + 128;
    const unsigned char* end = b.data() + b.size();
    // Bit 4 says that the four-character code is in use. Without it the texels are plain values,
    // and red and blue change places on the way into Image.
    if (!(pfFlags & 4)) { // uncompressed 32-bit BGRA
        if (le32(&b[88]) != 32 || static_cast<std::size_t>(end - p) < img.rgba.size())
            return std::nullopt;
        for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
            img.rgba[i] = p[i + 2], img.rgba[i + 1] = p[i + 1], img.rgba[i + 2] = p[i];
            img.rgba[i + 3] = p[i + 3];
        }
        return img;
    }
    // Any other code gives 0 and is refused, DXT2 and DXT4 included.
    const int kind = four == "DXT1" ? 1 : four == "DXT3" ? 3 : four == "DXT5" ? 5 : 0;
    if (!kind) return std::nullopt;
    // A DXT1 block is 8 bytes of colour. The other two put 8 bytes of alpha in front, which is why
    // their colours are read from p + 8.
    const std::size_t blockBytes = kind == 1 ? 8 : 16;
    // Rounded up, as a picture 5 texels wide still takes two blocks a row. p moves on by one block
    // in the inner loop, and the rows of blocks follow each other without a gap.
    for (int by = 0; by < (img.h + 3) / 4; ++by)
        for (int bx = 0; bx < (img.w + 3) / 4; ++bx, p += blockBytes) {
            if (end - p < static_cast<std::ptrdiff_t>(blockBytes)) return std::nullopt;
            const unsigned char* c = kind == 1 ? p : p + 8;
            const std::uint16_t c0 = le16(c), c1 = le16(c + 2);
            int col[4][4];
            // Spreads 5, 6 and 5 bits over 0 to 255: 31 becomes 255, and 16 becomes 4080 / 31 =
            // 131.
            auto unpack = [](std::uint16_t v, int* o) {
                o[0] = ((v >> 11) & 31) * 255 / 31, o[1] = ((v >> 5) & 63) * 255 / 63,
                o[2] = (v & 31) * 255 / 31, o[3] = 255;
            };
            unpack(c0, col[0]);
            unpack(c1, col[1]);
            // In DXT1 the order of the two raw values picks the mode: c0 > c1 gives four colours,
            // otherwise three and a clear black. The packed values have to be compared, not the
            // unpacked ones. DXT3 and DXT5 use four colours in either order.
            const bool four3 = kind != 1 || c0 > c1;
            for (int k = 0; k < 3; ++k) {
                // With end colours 255 and 0 the four-colour mode gives 170 and 85 between them;
                // the other mode gives the half, 127, and black.
                col[2][k] = four3 ? (2 * col[0][k] + col[1][k]) / 3 : (col[0][k] + col[1][k]) / 2;
                col[3][k] = four3 ? (col[0][k] + 2 * col[1][k]) / 3 : 0;
            }
            col[2][3] = 255;
            col[3][3] = four3 ? 255 : 0;
            int alpha[16];
            for (int i = 0; i < 16; ++i) alpha[i] = 255;
            // Four bits a texel, the low half of a byte first. Times 17 takes 15 to 255 and 0 to
            // 0.
            if (kind == 3)
                for (int i = 0; i < 16; ++i) alpha[i] = ((p[i / 2] >> ((i & 1) * 4)) & 15) * 17;
            // Two end values and a 3-bit index for each texel. If the first is larger, six steps
            // lie between them: 255 and 0 give 218 at k = 2 and 36 at k = 7. Otherwise there are
            // four steps, and the last two entries are fixed at 0 and 255.
            if (kind == 5) {
                int a[8] = {p[0], p[1]};
                for (int k = 2; k < 8; ++k)
                    a[k] = a[0] > a[1] ? ((8 - k) * a[0] + (k - 1) * a[1]) / 7
                           : k < 6     ? ((6 - k) * a[0] + (k - 1) * a[1]) / 5
                           : k == 6    ? 0
                                       : 255;
                // The indices are joined into one number because they cross bytes: texel 5 has
                // bits 15 to 17, the last of the second byte and the first two of the third.
                std::uint64_t bits = 0;
                for (int k = 0; k < 6; ++k) bits |= static_cast<std::uint64_t>(p[2 + k]) << (8 * k);
                for (int i = 0; i < 16; ++i) alpha[i] = a[(bits >> (3 * i)) & 7];
            }
            const std::uint32_t idx = le32(c + 4);
            for (int i = 0; i < 16; ++i) {
                const int x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // A block at the right or lower edge may hold texels outside the picture. Writing
                // them would land in the next row or past the end of the buffer.
                if (x >= img.w || y >= img.h) continue;
                const int* s = col[(idx >> (2 * i)) & 3];
                std::uint8_t* d = img.at(x, y);
                d[0] = static_cast<std::uint8_t>(s[0]), d[1] = static_cast<std::uint8_t>(s[1]);
                d[2] = static_cast<std::uint8_t>(s[2]);
                // For DXT1 the alpha belongs to the chosen colour; the others have it apart in
                // alpha[].
                d[3] = static_cast<std::uint8_t>(kind == 1 ? s[3] : alpha[i]);
            }
        }
    return img;
}

// Cut-out textures (leaves): the colour of the clear texels taken from their opaque
// neighbours, so filtering leaves no dark fringe.
void bleed(Image& img) {
    for (int pass = 0; pass < 4; ++pass) {
        // Reads come from img and writes go to the copy, so the result of a pass does not depend
        // on the order in which the texels are visited.
        Image next = img;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                // 128 divides opaque from clear. Opaque texels keep their colour and their alpha.
                if (img.at(x, y)[3] >= 128) continue;
                int sum[3] = {0, 0, 0}, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Neighbours wrap round the edges, as the textures may tile. Adding the
                        // width first keeps the remainder from going negative: x = 0 with dx = -1
                        // in a width of 256 gives 255.
                        const int nx = (x + dx + img.w) % img.w, ny = (y + dy + img.h) % img.h;
                        const std::uint8_t* s = img.at(nx, ny);
                        if (s[3] < 128) continue;
                        sum[0] += s[0], sum[1] += s[1], sum[2] += s[2], ++n;
                    }
                // With no opaque neighbour there is nothing to average and n would be a zero
                // divisor, so the texel stays as it is.
                if (!n) continue;
                std::uint8_t* d = next.at(x, y);
                for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>(sum[k] / n);
                d[3] = 127; // still clear, but counted as filled for the next pass
            }
        img = std::move(next);
    }
    for (std::size_t i = 3; i < img.rgba.size(); i += 4)
        if (img.rgba[i] == 127) img.rgba[i] = 0;
}

// An 18-byte header and then the texels. TGA stores blue first, so red and blue are swapped back
// here. The rows need no turning, since the header says that the top one comes first.
bool writeTga(const fs::path& path, const Image& img) {
    unsigned char head[18] = {};
    head[2] = 2; // uncompressed true colour
    // The low byte comes first: a width of 256 is written as 0 and 1.
    head[12] = static_cast<unsigned char>(img.w & 255),
    head[13] = static_cast<unsigned char>(img.w >> 8);
    head[14] = static_cast<unsigned char>(img.h & 255),
    head[15] = static_cast<unsigned char>(img.h >> 8);
    head[16] = 32;
    head[17] = 8 | 32; // alpha bits, top row first
    std::string out(reinterpret_cast<const char*>(head), 18);
    out.reserve(18 + img.rgba.size());
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
        out += static_cast<char>(img.rgba[i + 2]);
        out += static_cast<char>(img.rgba[i + 1]);
        out += static_cast<char>(img.rgba[i]);
        out += static_cast<char>(img.rgba[i + 3]);
    }
    std::ofstream f(path, std::ios::binary);
    f << out;
    return static_cast<bool>(f);
}

// ---- Our own textures: value noise on a seed, tiling, in the colours of a dry village.
std::uint32_t hash3(int x, int y, std::uint32_t seed) {
    // Unsigned arithmetic wraps by definition, so the same input gives the same number on any
    // machine and a texture comes out alike in each bake. A changed constant here changes the look
    // of nearly all the drawn textures.
    std::uint32_t h = seed * 0x9e3779b9u ^ static_cast<std::uint32_t>(x) * 0x85ebca6bu ^
                      static_cast<std::uint32_t>(y) * 0xc2b2ae35u;
    h ^= h >> 15, h *= 0x2c1b3c6du, h ^= h >> 12, h *= 0x297a2d39u, h ^= h >> 15;
    return h;
}
// Keeps 24 bits and divides by the largest of them, so both 0 and 1 can occur.
double rnd(int x, int y, std::uint32_t seed) {
    return (hash3(x, y, seed) & 0xffffff) / double(0xffffff);
}
// Tiling value noise with `cells` cells across the picture.
double noise(double u, double v, int cells, std::uint32_t seed) {
    const double x = u * cells, y = v * cells;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    // Grid points wrap at `cells`: with 8 cells, point 8 reads the value of point 0, so the right
    // edge runs into the left without a seam. The double remainder also brings negative indices
    // into range.
    auto at = [&](int i, int j) {
        return rnd(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed);
    };
    // Smooths the fraction so that the slope is zero at the grid points and no creases show there:
    // 0.25 becomes 0.156 and 0.5 stays 0.5.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const double b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}
// Adds four layers of noise, each with twice the cells and half the weight of the one before: from
// 8 cells, that is 8, 16, 32 and 64. The weights sum to 0.9375, and dividing by that sum keeps the
// result within 0 and 1. The cell counts are whole numbers, so the sum tiles as well.
double fbm(double u, double v, int cells, std::uint32_t seed) {
    double s = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < 4; ++o, cells *= 2, amp *= 0.5) {
        s += amp * noise(u, v, cells, seed + static_cast<std::uint32_t>(o));
        norm += amp;
    }
    return s / norm;
}

// Channels run from 0 to 1. A value outside is clamped when paint() writes it.
struct Rgb {
    double r, g, b;
};
// t = 0 gives a and t = 1 gives b. t is not clamped, so callers keep it within that range.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Calls f once a texel with the middle of that texel, so u and v stay strictly between 0 and 1; at
// size 256 the first is 0.00195. v grows downwards. The picture comes out opaque.
template <class F> Image paint(int size, F f) {
    Image img;
    img.w = img.h = size;
    img.rgba.resize(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Rgb c = f((x + 0.5) / size, (y + 0.5) / size);
            std::uint8_t* d = img.at(x, y);
            // Adding 0.5 after the clamp rounds to the nearest byte: 0.5 gives 128, and 1.0 still
            // gives 255.
            d[0] = static_cast<std::uint8_t>(std::clamp(c.r, 0.0, 1.0) * 255 + 0.5);
            d[1] = static_cast<std::uint8_t>(std::clamp(c.g, 0.0, 1.0) * 255 + 0.5);
            d[2] = static_cast<std::uint8_t>(std::clamp(c.b, 0.0, 1.0) * 255 + 0.5);
            d[3] = 255;
        }
    return img;
}

// Bricks or planks: a pattern of rows; `dark` the mortar or the gaps.
double rows(double u, double v, int nrows, int ncols, double gap, std::uint32_t seed, double& id) {
    // v below 1 keeps the row below nrows, which the pattern relies on for its ids.
    const double y = v * nrows;
    const int row = static_cast<int>(y);
    // Odd rows are moved by half a brick. With 4 columns, u = 0.9 in row 1 gives x = 4.1 and so
    // column 4.
    const double x = u * ncols + (row % 2 ? 0.5 : 0.0);
    const int col = static_cast<int>(std::floor(x));
    // Column 4 of 4 wraps to 0 here, so a brick cut by the right edge has the same id, and thus
    // the same shade, as its other half at the left. The id is set for texels in the gap too.
    id = rnd(col % ncols, row, seed);
    const double fx = x - col, fy = y - row;
    // The gap is a share of the cell, along its left and top sides: 0.04 takes 4% of a column's
    // width and 8% of a row's height.
    return (fx < gap || fy < gap * 2) ? 0.0 : 1.0;
}

// The map key becomes both the file name and the name in the catalogue. A std::map goes through
// its keys in sorted order, so the catalogue lines come in the same order in each bake. The seeds
// written below run from 1 to 24 without a repeat.
std::map<std::string, Image> generatedTextures() {
    std::map<std::string, Image> t;
    t["ground"] = paint(256, [](double u, double v) {
        const double n = fbm(u, v, 8, 1), d = fbm(u, v, 32, 2);
        // Stretches the noise before it mixes: up to 0.25 gives the first colour in full and from
        // 0.875 the second, so patches of both stand out.
        Rgb c = mix({0.55, 0.50, 0.36}, {0.42, 0.47, 0.26}, std::clamp(n * 1.6 - 0.4, 0.0, 1.0));
        return mix(c, {0.35, 0.30, 0.22}, d * 0.35);
    });
    t["street"] = paint(256, [](double u, double v) {
        const double n = fbm(u, v, 8, 3), d = fbm(u, v, 64, 4);
        Rgb c = mix({0.66, 0.58, 0.45}, {0.55, 0.47, 0.36}, n);
        // A hard threshold instead of a blend gives the pebbles sharp edges.
        c = mix(c, {0.40, 0.34, 0.27}, d > 0.72 ? 0.6 : 0.0); // pebbles
        return c;
    });
    t["plaster"] = paint(256, [](double u, double v) {
        const double n = fbm(u, v, 4, 5), d = fbm(u, v, 32, 6);
        const Rgb c = mix({0.90, 0.85, 0.74}, {0.78, 0.70, 0.58}, n);
        // Stains appear where the fine noise passes 0.55, and grow from nothing there: 0.75 gives
        // a share of 0.3.
        return mix(c, {0.62, 0.55, 0.45}, std::max(0.0, d - 0.55) * 1.5);
    });
    t["mudbrick"] = paint(256, [](double u, double v) {
        double id = 0;
        const double b = rows(u, v, 16, 4, 0.04, 7, id);
        const double n = fbm(u, v, 16, 8);
        // The id gives a whole brick its shade and the noise varies it within. The shares add up
        // to 1, so the mix stays between the two colours.
        const Rgb brick = mix({0.70, 0.55, 0.38}, {0.58, 0.44, 0.30}, id * 0.6 + n * 0.4);
        return b > 0 ? brick : mix({0.50, 0.42, 0.32}, brick, 0.3);
    });
    t["wood"] = paint(256, [](double u, double v) {
        double id = 0;
        // u and v are swapped, which turns the six rows into boards side by side across the
        // picture, running along v.
        const double b = rows(v, u, 6, 1, 0.03, 9, id);
        // 40 half waves make 20 whole ones from edge to edge, so the grain meets itself where the
        // texture repeats. An odd factor would leave a seam.
        const double grain = 0.5 + 0.5 * std::sin((v * 40 + fbm(u, v, 8, 10) * 8) * 3.14159);
        const Rgb c = mix({0.46, 0.30, 0.17}, {0.36, 0.22, 0.12}, grain * 0.5 + id * 0.5);
        return b > 0 ? c : Rgb{0.18, 0.11, 0.06};
    });
    t["door"] = paint(256, [](double u, double v) {
        double id = 0;
        const double b = rows(v, u, 5, 1, 0.025, 11, id);
        const double grain = 0.5 + 0.5 * std::sin((v * 30 + fbm(u, v, 8, 12) * 6) * 3.14159);
        Rgb c = mix({0.42, 0.25, 0.13}, {0.32, 0.19, 0.10}, grain * 0.6 + id * 0.4);
        // Two bands across the boards, each 0.06 high. They are set before the return, so the gaps
        // between boards still cut through them.
        if (std::fabs(v - 0.2) < 0.03 || std::fabs(v - 0.8) < 0.03) c = {0.22, 0.20, 0.19};
        return b > 0 ? c : Rgb{0.15, 0.09, 0.05};
    });
    t["roof"] = paint(256, [](double u, double v) {
        const double n = fbm(u, v, 8, 13), d = fbm(u, v, 64, 14);
        return mix(mix({0.62, 0.52, 0.40}, {0.50, 0.42, 0.32}, n), {0.40, 0.36, 0.30}, d * 0.4);
    });
    t["stone"] = paint(256, [](double u, double v) {
        double id = 0;
        const double b = rows(u, v, 6, 3, 0.05, 15, id);
        const double n = fbm(u, v, 16, 16);
        const Rgb c = mix({0.62, 0.60, 0.56}, {0.48, 0.46, 0.43}, id * 0.5 + n * 0.5);
        return b > 0 ? c : Rgb{0.35, 0.33, 0.30};
    });
    t["hills"] = paint(256, [](double u, double v) {
        const double n = fbm(u, v, 4, 17), d = fbm(u, v, 32, 18);
        const Rgb rock = mix({0.62, 0.54, 0.42}, {0.50, 0.43, 0.34}, n);
        return mix(rock, {0.45, 0.48, 0.30}, std::max(0.0, d - 0.5));
    });
    t["grass"] = paint(128, [](double u, double v) {
        const double n = fbm(u, v, 16, 19);
        return mix({0.30, 0.48, 0.16}, {0.45, 0.58, 0.22}, n);
    });
    t["metal"] = paint(64, [](double u, double v) {
        const double n = fbm(u, v, 8, 20);
        return mix({0.55, 0.56, 0.58}, {0.40, 0.41, 0.44}, n);
    });
    t["race"] = paint(256, [](double u, double v) {
        const double n = fbm(u, v, 8, 21), d = fbm(u, v, 64, 22);
        return mix(mix({0.80, 0.80, 0.80}, {0.68, 0.68, 0.68}, n), {0.55, 0.55, 0.55}, d * 0.4);
    });
    t["finish"] = paint(64, [](double u, double v) {
        // Eight by eight squares; the parity of column plus row makes neighbours differ.
        const bool on = (static_cast<int>(u * 8) + static_cast<int>(v * 8)) % 2 == 0;
        return on ? Rgb{0.95, 0.95, 0.95} : Rgb{0.08, 0.08, 0.08};
    });
    t["paint"] = paint(64, [](double u, double v) {
        const double n = fbm(u, v, 8, 23);
        return mix({0.95, 0.95, 0.95}, {0.85, 0.85, 0.85}, n);
    });
    t["paper"] = paint(64, [](double u, double v) {
        // Eight lines would fit, but those at v = 0 and 0.125 fall in the top margin, which leaves
        // six. At 64 texels the spacing is 8 rows and each line is one row high.
        const bool line = std::fmod(v * 8, 1.0) < 0.08 && u > 0.15 && u < 0.85 && v > 0.2;
        return line ? Rgb{0.35, 0.35, 0.5} : Rgb{0.93, 0.90, 0.80};
    });
    t["map"] = paint(128, [](double u, double v) {
        const double n = fbm(u, v, 4, 24);
        Rgb c = mix({0.86, 0.80, 0.62}, {0.75, 0.68, 0.50}, n);
        // Later lines paint over earlier ones: the two cross strips lie over the street and the
        // frame over everything.
        if (std::fabs(v - 0.5) < 0.04) c = {0.55, 0.40, 0.25}; // the street
        if (std::fabs(u - 0.3) < 0.02 || std::fabs(u - 0.7) < 0.02) c = {0.5, 0.3, 0.2};
        if (u < 0.04 || u > 0.96 || v < 0.04 || v > 0.96) c = {0.35, 0.22, 0.12}; // frame
        return c;
    });
    t["glow"] = paint(32, [](double, double) { return Rgb{1.0, 0.95, 0.7}; });
    // The blob under a figure: black, its alpha falling off from the middle.
    Image blob = paint(64, [](double, double) { return Rgb{0, 0, 0}; });
    // paint() made the picture opaque, so the alpha is replaced here. The distance is 1 at the
    // middle of a side and larger in the corners, where the clamp gives 0. The four middle texels
    // reach 146, so the blob is see-through even there.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double dx = (x + 0.5) / 32 - 1, dy = (y + 0.5) / 32 - 1;
            const double r = std::sqrt(dx * dx + dy * dy);
            blob.at(x, y)[3] = static_cast<std::uint8_t>(std::clamp(1 - r, 0.0, 1.0) * 150);
        }
    t["blob"] = std::move(blob);
    return t;
}

// ---- What is taken from the package: name in the game, file in the archive.
struct Take {
    const char* kind; // part (a mesh), clip (an animation), texture, cutout (a texture with holes)
    const char* name;
    const char* file;
};
// Textures, cutouts and sky faces all become 0ad_NAME.tga, so their names must differ from one
// another; a mesh may share one, as olive does, since it ends in .pmd. The order counts too, as
// the key is hashed along this table.
constexpr Take kTakes[] = {
    {"part", "bodyRobe", "art/meshes/skeletal/new/m_robe.dae.cached.pmd"},
    {"part", "bodyTunic", "art/meshes/skeletal/new/m_tunic_long.dae.cached.pmd"},
    {"part", "bodyPants", "art/meshes/skeletal/new/m_pants_tunic_short.dae.cached.pmd"},
    {"part", "bodyDress", "art/meshes/skeletal/new/m_dress_sleeves.dae.cached.pmd"},
    {"part", "headBeard", "art/meshes/props/new/head_beard.dae.cached.pmd"},
    {"part", "headBeardSmall", "art/meshes/props/new/head_beard_small.dae.cached.pmd"},
    {"part", "headBeardLarge", "art/meshes/props/new/head_beard_large.dae.cached.pmd"},
    {"part", "headBeardWide", "art/meshes/props/new/head_beard_wide.dae.cached.pmd"},
    {"part", "capTied", "art/meshes/props/helmet/pers_kidaris_tied.dae.cached.pmd"},
    {"part", "capLoose", "art/meshes/props/helmet/pers_kidaris_loose.dae.cached.pmd"},
    {"part", "olive", "art/meshes/gaia/tree_olive_01.dae.cached.pmd"},
    {"part", "poplar", "art/meshes/gaia/poplar_01.dae.cached.pmd"},
    {"clip", "idle", "art/animation/biped/citizen/idle_relax_m.dae.cached.psa"},
    {"clip", "idleOld", "art/animation/biped/citizen/idle_relax_h_m.dae.cached.psa"},
    {"clip", "walk", "art/animation/biped/citizen/walk_relax_m.dae.cached.psa"},
    {"clip", "walkOld", "art/animation/biped/citizen/walk_relax_h_m.dae.cached.psa"},
    {"clip", "jog", "art/animation/biped/citizen/jog_m.dae.cached.psa"},
    {"clip", "talk", "art/animation/biped/citizen/idle_minister_01.dae.cached.psa"},
    {"clip", "talk2", "art/animation/biped/citizen/idle_minister_02.dae.cached.psa"},
    {"clip", "work", "art/animation/biped/citizen/build.dae.cached.psa"},
    {"clip", "cheer", "art/animation/biped/infantry/promotion.dae.cached.psa"},
    {"texture", "robeHealer", "art/textures/skins/skeletal/pers/robes_healer_01.png.cached.dds"},
    {"texture", "robeRoyal", "art/textures/skins/skeletal/pers/robes_royal_01.png.cached.dds"},
    {"texture", "robeRoyal2", "art/textures/skins/skeletal/pers/robes_royal_02.png.cached.dds"},
    {"texture", "padded1", "art/textures/skins/skeletal/pers/padded_01_01.png.cached.dds"},
    {"texture", "padded2", "art/textures/skins/skeletal/pers/padded_01_04.png.cached.dds"},
    {"texture", "padded3", "art/textures/skins/skeletal/pers/padded_02_01.png.cached.dds"},
    {"texture", "padded4", "art/textures/skins/skeletal/pers/padded_03_01.png.cached.dds"},
    {"texture", "faceA", "art/textures/skins/props/head/pers_face_a.png.cached.dds"},
    {"texture", "faceB", "art/textures/skins/props/head/pers_face_b.png.cached.dds"},
    {"texture", "faceC", "art/textures/skins/props/head/pers_face_c.dds.cached.dds"},
    {"texture", "faceD", "art/textures/skins/props/head/pers_face_d.dds.cached.dds"},
    {"texture", "cap", "art/textures/skins/props/helmet/pers_kidaris_1.png.cached.dds"},
    {"cutout", "olive", "art/textures/skins/gaia/tree_olive.png.cached.dds"},
    {"cutout", "poplar", "art/textures/skins/gaia/poplar_01.png.cached.dds"},
    // The sky box of a clear desert day. Its left and right faces are the other way round from
    // the game's, its top turned a quarter against theirs; it has no bottom (made here).
    {"sky", "skyFront", "art/textures/skies/desert/front.dds.cached.dds"},
    {"sky", "skyBack", "art/textures/skies/desert/back.dds.cached.dds"},
    {"sky", "skyLeft", "art/textures/skies/desert/right.dds.cached.dds"},
    {"sky", "skyRight", "art/textures/skies/desert/left.dds.cached.dds"},
    {"sky", "skyTop", "art/textures/skies/desert/top.dds.cached.dds"},
};

// Half as wide and high, each texel the mean of four: the sky at 512 texels a face takes a
// quarter of the memory it takes at 1024 and looks the same at 1280x720.
Image halved(const Image& img) {
    Image out;
    // An odd last column or row is dropped, which keeps the reads at 2x + 1 and 2y + 1 inside the
    // source. The 2 added to each sum below rounds to nearest: 10, 10, 11 and 11 give 11.
    out.w = img.w / 2, out.h = img.h / 2;
    out.rgba.resize(static_cast<std::size_t>(out.w) * out.h * 4);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            for (int k = 0; k < 4; ++k)
                out.at(x, y)[k] = static_cast<std::uint8_t>(
                    (img.at(2 * x, 2 * y)[k] + img.at(2 * x + 1, 2 * y)[k] +
                     img.at(2 * x, 2 * y + 1)[k] + img.at(2 * x + 1, 2 * y + 1)[k] + 2) /
                    4);
    return out;
}

// A face turned by 270 degrees (three quarters clockwise).
Image turned270(const Image& img) {
    Image out;
    // Width and height change places. The top left texel of the result comes from the top right of
    // the source, and the left column is the source's top row read from right to left.
    out.w = img.h, out.h = img.w;
    out.rgba.resize(img.rgba.size());
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) std::memcpy(out.at(x, y), img.at(out.h - 1 - y, x), 4);
    return out;
}

// The ground under the horizon in one colour: the mean of the lowest rows of a side face.
Image bottomOf(Image& side) {
    double sum[3] = {0, 0, 0};
    int n = 0;
    // For a face 512 high these are rows 448 to 511. The side must be at least 8 rows high, or no
    // texel is counted and the division below has a zero.
    for (int y = side.h - side.h / 8; y < side.h; ++y)
        for (int x = 0; x < side.w; ++x, ++n)
            for (int k = 0; k < 3; ++k) sum[k] += side.at(x, y)[k];
    Image out;
    out.w = out.h = 64;
    out.rgba.assign(64 * 64 * 4, 255);
    for (std::size_t i = 0; i < out.rgba.size(); i += 4)
        for (int k = 0; k < 3; ++k)
            out.rgba[i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(sum[k] / n + 0.5);
    return out;
}

// FNV-1a, with the running value passed in so that calls can be chained: each piece of the key
// starts from the result of the one before. The loop takes unsigned chars, as a negative char
// would spread ones over the upper bits.
std::uint64_t fnv(std::uint64_t h, const std::string& s) {
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

std::string crcOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A dash is no eight-digit checksum, so a file that is gone does not match the one recorded
    // for it.
    if (!in) return "-";
    uLong crc = crc32(0, nullptr, 0);
    std::vector<char> chunk(1 << 16);
    // The last read is usually short and fails, yet has delivered bytes; the gcount() test lets
    // those be counted before the loop ends.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()),
                    static_cast<uInt>(in.gcount()));
    char b[9];
    std::snprintf(b, sizeof b, "%08lx", static_cast<unsigned long>(crc));
    return b;
}

// Fixed at 16 digits with leading zeros, because main() compares the key line as text.
std::string hex(std::uint64_t v) {
    char b[17];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
    return b;
}

} // namespace

// Returns 2 for wrong arguments, 1 for anything that cannot be read or written, and 0 when the
// folder holds a whole bake, be it new or from before.
int main(int argc, char** argv) {
    fs::path zipPath, out;
    // Arguments go in pairs. An unknown flag is skipped along with its value, and a flag at the
    // end without a value is not looked at, so the test for empty paths below reports it.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--zip")
            zipPath = argv[i + 1];
        else if (a == "--out")
            out = argv[i + 1];
    }
    if (zipPath.empty() || out.empty()) {
        std::cerr << "usage: art_bake --zip PUBLIC.ZIP --out DIR\n";
        return 2;
    }
    Zip zip(zipPath);
    if (!zip.open()) {
        std::cerr << "art_bake: cannot read " << zipPath.string()
                  << ": install the Debian package 0ad-data (sudo apt-get install 0ad-data)\n";
        return 1;
    }
    // The key: what the bake is and the package's files it takes (by their checksums).
    std::uint64_t key = fnv(0xcbf29ce484222325ull, kBakeVersion);
    { // and the baker itself, whose code draws the textures
        // On Linux this is the running program itself, so a rebuilt baker that differs in any byte
        // bakes anew even if the version text stayed the same.
        std::ifstream self("/proc/self/exe", std::ios::binary);
        std::ostringstream bytes;
        bytes << self.rdbuf();
        key = fnv(key, bytes.str());
    }
    // Runs before anything is written, so a package that lacks one of the files ends the bake with
    // the output folder untouched.
    for (const Take& t : kTakes) {
        const auto crc = zip.crc(t.file);
        if (!crc) {
            std::cerr << "art_bake: " << zipPath.string() << " has no " << t.file
                      << ": install the Debian package 0ad-data of Debian 12\n";
            return 1;
        }
        // Kind, name and file are hashed along with the checksum, so renaming an entry in the
        // table also leads to a new bake.
        key = fnv(key, std::string(t.kind) + t.name + t.file + std::to_string(*crc));
    }
    const fs::path catalogue = out / "art.txt";
    {
        std::ifstream old(catalogue);
        std::string first;
        // A missing catalogue fails at getline and an old one at the comparison; either way the
        // bake goes on.
        if (std::getline(old, first) && first == "key " + hex(key)) {
            // Every file there and as it was written: one gone or damaged is baked again.
            bool whole = true;
            std::string line;
            while (whole && std::getline(old, line)) {
                std::istringstream ls(line);
                std::string kind, name, file, crc;
                // A line with fewer than four words counts as damage, the same as a checksum that
                // does not match.
                whole = (ls >> kind >> name >> file >> crc) && crcOf(out / file) == crc;
            }
            if (whole) return 0; // baked from these inputs already
        }
    }
    fs::create_directories(out);
    std::ostringstream list;
    // The catalogue is gathered in memory until the end. A run that stops halfway leaves the old
    // art.txt, and the next run judges that one by its key and checksums again.
    list << "key " << hex(key) << "\n";
    for (auto& [name, img] : generatedTextures()) {
        const std::string file = "tex_" + name + ".tga";
        if (!writeTga(out / file, img)) {
            std::cerr << "art_bake: cannot write " << (out / file).string() << "\n";
            return 1;
        }
        // The checksum is taken from the file on disk rather than from the picture in memory, the
        // same way the check at the next start computes it.
        list << "texture " << name << " " << file << " " << crcOf(out / file) << "\n";
    }
    for (auto& [name, model] : village::art::generatedModels()) {
        const std::string file = "mdl_" + name + ".vmdl";
        std::ofstream f(out / file, std::ios::binary);
        f << village::art::writeModel(model);
        // Flushing forces buffered bytes out, so a full disk shows here and not unnoticed at the
        // close. The file is closed before crcOf() reads it.
        if (!f.flush()) {
            std::cerr << "art_bake: cannot write " << (out / file).string() << "\n";
            return 1;
        }
        f.close();
        list << "model " << name << " " << file << " " << crcOf(out / file) << "\n";
    }
    for (const Take& t : kTakes) {
        std::optional<Bytes> data = zip.read(t.file);
        // The name was found when the key was made, so this means that the packed data itself
        // cannot be read.
        if (!data) {
            std::cerr << "art_bake: cannot read " << t.file << " out of " << zipPath.string()
                      << "\n";
            return 1;
        }
        const std::string kind = t.kind;
        std::string file;
        if (kind == "texture" || kind == "cutout" || kind == "sky") {
            std::optional<Image> img = decodeDds(*data);
            if (!img) {
                std::cerr << "art_bake: " << t.file << ": not a texture this bake reads\n";
                return 1;
            }
            // Cutouts need their alpha for the holes. The other pictures are made opaque, whatever
            // alpha the package had in them.
            if (kind == "cutout")
                bleed(*img);
            else
                for (std::size_t i = 3; i < img->rgba.size(); i += 4) img->rgba[i] = 255;
            // Halved before the steps below, so the turn and the averaging for the bottom work on
            // the smaller face.
            if (kind == "sky" && img->w > 512) *img = halved(*img);
            if (std::string(t.name) == "skyTop") *img = turned270(*img);
            file = "0ad_" + std::string(t.name) + ".tga";
            if (!writeTga(out / file, *img)) return 1;
            // The package has no bottom face, so one is made from the front while that is at hand.
            // Its catalogue line comes just before the front's own.
            if (std::string(t.name) == "skyFront") {
                if (!writeTga(out / "0ad_skyBottom.tga", bottomOf(*img))) return 1;
                list << "texture skyBottom 0ad_skyBottom.tga " << crcOf(out / "0ad_skyBottom.tga")
                     << "\n";
            }
        } else {
            // Meshes and animations go out byte for byte; only the ending tells them apart.
            file = "0ad_" + std::string(t.name) + (kind == "part" ? ".pmd" : ".psa");
            std::ofstream f(out / file, std::ios::binary);
            f.write(reinterpret_cast<const char*>(data->data()),
                    static_cast<std::streamsize>(data->size()));
            if (!f) return 1;
        }
        // The catalogue lists sky faces as plain textures, while cutouts keep their own kind so
        // that a reader can tell which have holes.
        list << (kind == "sky" ? "texture" : kind) << " " << t.name << " " << file << " "
             << crcOf(out / file) << "\n";
    }
    // What an older bake wrote and this one does not (the dome's sky) goes, not to be installed.
    const std::string written = list.str();
    std::error_code ec;
    // The names are collected first and removed afterwards, because deleting files while the
    // folder is being listed may disturb the listing.
    std::vector<fs::path> stale;
    for (const auto& e : fs::directory_iterator(out, ec)) {
        const std::string name = e.path().filename().string();
        const bool ours =
            name.starts_with("tex_") || name.starts_with("0ad_") || name.starts_with("mdl_");
        // The spaces on both sides make it match a whole file name in a catalogue line and not a
        // part of a longer one. art.txt and files without one of the three prefixes are left
        // alone.
        if (ours && written.find(" " + name + " ") == std::string::npos) stale.push_back(e.path());
    }
    for (const fs::path& p : stale) fs::remove(p, ec);
    std::ofstream cat(catalogue);
    cat << written;
    return cat ? 0 : 1;
}
