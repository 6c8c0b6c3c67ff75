/*
 * Turns a Model into one flat run of bytes and back. Writer and reader walk the same fields in the
 * same order with no tags between them, so a change on one side needs the same change on the other
 * and a new kVersion. A 64-bit hash of all that precedes it closes the file. Reading checks the
 * magic, the hash and the version before it parses a buffer, and a failure returns no model.
 */
#include "desktop/art/model_file.h"

#include "desktop/art/byte_reader.h"

#include <cmath>
#include <cstring>

namespace village::art {

namespace {
constexpr char kMagic[4] = {'V', 'M', 'D', 'L'};
constexpr std::uint32_t kVersion = 2;
constexpr int kMaxCopies = 4096; // a beam every metre of a house 4 km long

// FNV-1a: the byte is xored in before the multiplication, which wraps at 64 bits. Writing and
// reading share it, so a change here makes existing files read as damaged.
std::uint64_t fnv(const unsigned char* p, std::size_t n) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

class Writer {
public:
    void u8(std::uint8_t v) { out_ += static_cast<char>(v); }
    // Low byte first, whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void f32(float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        u32(u);
    }
    void affine(const Affine& a) { f32(a.c), f32(a.x), f32(a.y), f32(a.z); }
    void text(const std::string& s) {
        u8(static_cast<std::uint8_t>(s.size()));
        out_ += s.substr(0, 255);
    }
    std::string& bytes() { return out_; }

private:
    std::string out_;
};

class Reader : public ByteReader {
public:
    using ByteReader::ByteReader;
    Affine affine() {
        Affine a;
        a.c = f32(), a.x = f32(), a.y = f32(), a.z = f32();
        return a;
    }
};
} // namespace

// Steps x along the row with the far end left out: from 0 to 1 at every 0.5 it meets 0 and 0.5, so
// 2 copies. A row that starts at or past its end has 0. The cap also ends the loop when every is
// too small to move x.
int ModelBuffer::copies(const std::array<float, 3>& h) const {
    if (every <= 0) return 1;
    int n = 0;
    for (float x = from.at(h), end = to.at(h); x < end && n < kMaxCopies; x += every) ++n;
    return n;
}

std::string writeModel(const Model& m) {
    Writer w;
    for (char c : kMagic) w.u8(static_cast<std::uint8_t>(c));
    w.u32(kVersion);
    w.u32(static_cast<std::uint32_t>(m.buffers.size()));
    for (const ModelBuffer& b : m.buffers) {
        w.text(b.texture);
        w.u8(static_cast<std::uint8_t>((b.lookTexture ? 1 : 0) | (b.twoSided ? 2 : 0)));
        w.affine(b.from), w.affine(b.to);
        w.f32(b.every);
        for (float s : b.step) w.f32(s);
        w.u32(static_cast<std::uint32_t>(b.vertices.size()));
        for (const ModelVertex& v : b.vertices) {
            for (const Affine& a : v.pos) w.affine(a);
            w.u8(v.hasAlt ? 1 : 0);
            if (v.hasAlt) {
                w.affine(v.when);
                for (const Affine& a : v.alt) w.affine(a);
            }
            for (float n : v.normal) w.f32(n);
            for (std::uint8_t c : v.color) w.u8(c);
            for (const Affine& a : v.uv) w.affine(a);
        }
        w.u32(static_cast<std::uint32_t>(b.indices.size()));
        for (std::uint16_t i : b.indices)
            w.u8(static_cast<std::uint8_t>(i)), w.u8(static_cast<std::uint8_t>(i >> 8));
    }
    std::string& out = w.bytes();
    // The hash is taken before its own 8 bytes are added. out refers to the writer's string, so
    // the two writes below still land in what is returned.
    const std::uint64_t sum = fnv(reinterpret_cast<const unsigned char*>(out.data()), out.size());
    w.u32(static_cast<std::uint32_t>(sum)), w.u32(static_cast<std::uint32_t>(sum >> 32));
    return out;
}

std::optional<Model> readModel(std::span<const unsigned char> bytes, std::string& error) {
    // Magic, version and hash make 16 bytes, so taking 8 off the end below cannot underflow.
    if (bytes.size() < 16 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        error = "not a baked model";
        return std::nullopt;
    }
    const std::span<const unsigned char> body = bytes.first(bytes.size() - 8);
    const unsigned char* t = bytes.data() + body.size();
    std::uint64_t sum = 0;
    for (int i = 0; i < 8; ++i) sum |= static_cast<std::uint64_t>(t[i]) << (8 * i);
    if (sum != fnv(body.data(), body.size())) {
        error = "the baked model is damaged (its checksum does not match)";
        return std::nullopt;
    }
    Reader r(body);
    for (int i = 0; i < 4; ++i) r.u8();
    if (const std::uint32_t v = r.u32(); v != kVersion) {
        error = "baked model version " + std::to_string(v) + " (" + std::to_string(kVersion) +
                " is read)";
        return std::nullopt;
    }
    Model m;
    // 58 is the least a buffer takes in the file: 1 for an empty name, 1 for flags, 32 for from
    // and to, 4 for every, 12 for step, 8 for the two counts.
    m.buffers.resize(r.count(58));
    for (ModelBuffer& b : m.buffers) {
        b.texture = r.text();
        const std::uint8_t flags = r.u8();
        b.lookTexture = flags & 1, b.twoSided = flags & 2;
        b.from = r.affine(), b.to = r.affine();
        b.every = r.f32();
        for (float& s : b.step) s = r.f32();
        // 97 is a vertex without alt: 48 for pos, 1 for hasAlt, 12 for normal, 4 for color, 32 for
        // uv. With alt it takes 64 more.
        b.vertices.resize(r.count(97));
        for (ModelVertex& v : b.vertices) {
            for (Affine& a : v.pos) a = r.affine();
            v.hasAlt = r.u8() != 0;
            if (v.hasAlt) {
                v.when = r.affine();
                for (Affine& a : v.alt) a = r.affine();
            }
            for (float& n : v.normal) n = r.f32();
            for (std::uint8_t& c : v.color) c = r.u8();
            for (Affine& a : v.uv) a = r.affine();
        }
        b.indices.resize(r.count(2));
        for (std::uint16_t& i : b.indices) {
            i = r.u8();
            i = static_cast<std::uint16_t>(i | (r.u8() << 8));
            if (i >= b.vertices.size()) {
                error = "a baked model's triangle names a corner it does not have";
                return std::nullopt;
            }
        }
        if (b.indices.size() % 3) {
            error = "a baked model's triangle is cut short";
            return std::nullopt;
        }
    }
    // The reads above are not checked one by one; this single test must pass before the model is
    // handed out.
    if (!r.ok() || !r.done()) {
        error = "the baked model is cut short or runs on";
        return std::nullopt;
    }
    return m;
}

} // namespace village::art
