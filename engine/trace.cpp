/*
 * Formats trace lines into one string buffer, which flush hands to the sink in a single write and
 * then empties. Each line opens with the time last set, and each appended argument brings its own
 * leading space.
 */
#include "engine/trace.h"

#include "engine/quote.h"

#include <charconv>
#include <cstdio>

namespace village {

void Trace::formatTime(std::string& out, Time t) {
    // Microseconds to milliseconds, halves rounded away from zero: 12339500 becomes 12340 and
    // prints as 12.340.
    const Time ms = (t >= 0 ? t + 500 : t - 500) / 1000;
    char buf[32];
    const Time whole = ms / 1000, frac = (ms < 0 ? -ms : ms) % 1000;
    // A whole part of 0 loses the sign, so -400 ms needs it added to print as -0.400.
    const int n = std::snprintf(buf, sizeof buf, "%s%lld.%03lld", (ms < 0 && whole == 0) ? "-" : "",
                                static_cast<long long>(whole), static_cast<long long>(frac));
    out.append(buf, static_cast<std::size_t>(n));
}

std::string Trace::formatTime(Time t) {
    std::string s;
    formatTime(s, t);
    return s;
}

void Trace::flush() {
    if (!out_ || buf_.empty()) return;
    out_->write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    out_->flush();
    buf_.clear();
}

void Trace::beginLine(std::string_view effect) {
    formatTime(buf_, now_);
    buf_ += ' ';
    buf_ += effect;
}

void Trace::append(std::string_view s) {
    buf_ += ' ';
    buf_ += s;
}

void Trace::append(Quoted q) {
    buf_ += ' ';
    appendQuoted(buf_, q.text);
}

void Trace::append(double d) {
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, " %.3f", d);
    buf_.append(buf, static_cast<std::size_t>(n));
}

void Trace::appendInt(std::int64_t i) {
    // The longest 64-bit value takes 20 characters, so the conversion always fits.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, i);
    buf_ += ' ';
    buf_.append(buf, end);
}

} // namespace village
