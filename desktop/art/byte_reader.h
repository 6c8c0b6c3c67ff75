#pragma once
// Reading an art file in little-endian order, the baked ones and the art package's alike. A file
// may be cut short or damaged: a read past its end, or a number that is not finite, marks the
// reader failed and gives 0, so a reader checks ok() once at the end of a part.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace village::art {

class ByteReader {
public:
    explicit ByteReader(std::span<const unsigned char> b) : b_(b) {}
    bool take(void* out, std::size_t n) {
        if (n > b_.size() - at_) return ok_ = false;
        std::memcpy(out, b_.data() + at_, n);
        at_ += n;
        return true;
    }
    std::uint8_t u8() {
        unsigned char c = 0;
        take(&c, 1);
        return c;
    }
    std::uint32_t u32() {
        unsigned char c[4] = {};
        take(c, 4);
        return c[0] | (c[1] << 8) | (c[2] << 16) | (static_cast<std::uint32_t>(c[3]) << 24);
    }
    float f32() {
        const std::uint32_t u = u32();
        float f;
        std::memcpy(&f, &u, 4);
        return std::isfinite(f) ? f : (ok_ = false, 0.0f);
    }
    // A text of at most 255 bytes, after its length.
    std::string text() {
        const std::size_t n = u8();
        if (n > b_.size() - at_) return ok_ = false, std::string();
        std::string s(reinterpret_cast<const char*>(b_.data() + at_), n);
        at_ += n;
        return s;
    }
    // A count whose items of at least `each` bytes must still fit in the file.
    std::uint32_t count(std::size_t each) {
        const std::uint32_t n = u32();
        if (ok_ && n > (b_.size() - at_) / each) ok_ = false;
        return ok_ ? n : 0;
    }
    bool ok() const { return ok_; }
    bool done() const { return at_ == b_.size(); }

private:
    std::span<const unsigned char> b_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

} // namespace village::art
