#pragma once
// The trace: one line per observable effect, "<seconds with 3 decimals> <effect> <args...>".
// Lines are collected during a frame and written at its end. When no sink is set every call
// returns at the first test, so a silent trace costs nothing.

#include "engine/time.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

namespace village {

// A text argument that the trace writes quoted, as engine/quote.h says.
struct Quoted {
    std::string_view text;
};

class Trace {
public:
    void setSink(std::ostream* out) { out_ = out; }
    bool on() const { return out_ != nullptr; }
    void setTime(Time t) { now_ = t; }

    template <class... Args> void line(std::string_view effect, const Args&... args) {
        if (!out_) return;
        beginLine(effect);
        (append(args), ...);
        buf_ += '\n';
    }

    // "call SCRIPT.OPERATION": an operation run by a button, a scenario or a stand-in.
    void call(std::string_view script, std::string_view operation) {
        if (!out_) return;
        beginLine("call");
        append(script);
        buf_ += '.';
        buf_ += operation;
        buf_ += '\n';
    }

    // Writes the lines collected so far.
    void flush();

    // "12.340": the time form used by the trace and by failure messages.
    static void formatTime(std::string& out, Time t);
    static std::string formatTime(Time t);

private:
    void beginLine(std::string_view effect);
    void append(std::string_view s);
    void append(const std::string& s) { append(std::string_view(s)); }
    void append(const char* s) { append(std::string_view(s)); }
    void append(Quoted q);
    void append(bool b) { append(std::string_view(b ? "true" : "false")); }
    void append(double d);
    void append(float f) { append(static_cast<double>(f)); }
    template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) void append(I i) {
        appendInt(static_cast<std::int64_t>(i));
    }
    void appendInt(std::int64_t i);

    std::ostream* out_ = nullptr;
    Time now_ = 0;
    std::string buf_;
};

} // namespace village
