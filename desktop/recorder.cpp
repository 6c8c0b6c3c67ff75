/*
 * Builds the scenario text as input arrives. Frames are only counted, and the count is written as
 * one row just before the next input row or when the text is taken, which keeps input and frames
 * in the order they happened.
 */
#include "desktop/recorder.h"

#include "engine/quote.h"

#include <charconv>

namespace village {

Recorder::Recorder(std::uint64_t seed) {
    out_ << "# Recorded with village play; replay with: village run --seed " << seed
         << " FILE.scn\n";
}

void Recorder::flushFrames() {
    // With no frame pending no row is written, so inputs seen by the same frame stand on adjacent
    // rows.
    if (pending_ > 0) out_ << "frames " << pending_ << '\n';
    pending_ = 0;
}

void Recorder::held(std::string_view key, bool down) {
    flushFrames();
    out_ << (down ? "hold " : "release ") << key << '\n';
}

void Recorder::axis(std::string_view name, float value) {
    flushFrames();
    char buf[32];
    // The shortest form that reads back as the same float.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out_ << "axis " << name << ' ' << std::string_view(buf, static_cast<std::size_t>(end - buf))
         << '\n';
}

void Recorder::click(std::string_view button) {
    flushFrames();
    out_ << "click " << button << '\n';
}

void Recorder::typed(std::string_view input, std::string_view text) {
    flushFrames();
    out_ << "type " << input << ' ' << quoteText(text) << '\n';
}

std::string Recorder::text() {
    flushFrames();
    return out_.str();
}

} // namespace village
