#include "desktop/typed_letters.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <poll.h>

namespace village {

TypedLetters::TypedLetters(void* display, unsigned long window) {
    if (!display || window == 0) return;
    Display* d = XOpenDisplay(XDisplayString(static_cast<Display*>(display)));
    if (!d) return;
    // Several clients may listen to one window's key presses; Irrlicht keeps its own.
    XSelectInput(d, window, KeyPressMask);
    XFlush(d);
    display_ = d;
    listener_ = std::thread(&TypedLetters::listen, this);
}

TypedLetters::~TypedLetters() {
    stop_ = true;
    if (listener_.joinable()) listener_.join();
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

char32_t TypedLetters::letterOf(unsigned long keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return static_cast<char32_t>(keysym); // Latin-1 keysyms are its code points
    if (keysym >= 0x1000100 && keysym <= 0x110ffff)
        return static_cast<char32_t>(keysym - 0x1000000);
    // The legacy Arabic keysyms of X's Arabic layouts.
    if (keysym >= 0x5c1 && keysym <= 0x5f2) return static_cast<char32_t>(keysym - 0x5c1 + 0x621);
    if (keysym == 0x5ac) return 0x60c; // comma
    if (keysym == 0x5bb) return 0x61b; // semicolon
    if (keysym == 0x5bf) return 0x61f; // question mark
    return 0;
}

namespace {

// The keysym of a key press, asked of the server as the key comes: Xlib's own copy of the
// keyboard map lags behind a key bound for a moment. Shift and the layout's group apply.
KeySym keysymOf(Display* d, XKeyEvent& key) {
    int per = 0;
    KeySym* syms = XGetKeyboardMapping(d, static_cast<KeyCode>(key.keycode), 1, &per);
    KeySym sym = NoSymbol;
    if (syms && per > 0) {
        const bool shift = key.state & ShiftMask;
        const int group = static_cast<int>((key.state >> 13) & 3u);
        auto at = [&](int i) { return i < per ? syms[i] : NoSymbol; };
        const KeySym base = at(group * 2) != NoSymbol ? at(group * 2) : at(0);
        const KeySym shifted = at(group * 2) != NoSymbol ? at(group * 2 + 1) : at(1);
        sym = shift && shifted != NoSymbol ? shifted : base;
        if (shift && shifted == NoSymbol) {
            KeySym lower = NoSymbol, upper = NoSymbol;
            XConvertCase(base, &lower, &upper);
            sym = upper;
        }
    }
    if (syms) XFree(syms);
    return sym;
}

} // namespace

// Only this thread uses the connection once it is open.
void TypedLetters::listen() {
    auto* d = static_cast<Display*>(display_);
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    while (!stop_) {
        if (XPending(d) == 0) {
            poll(&fd, 1, 50);
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == KeyPress) {
            const KeySym sym = keysymOf(d, e.xkey);
            const char32_t c = e.xkey.state & (ControlMask | Mod1Mask) ? 0 : letterOf(sym);
            std::lock_guard<std::mutex> hold(lock_);
            if (c != 0 && typedCount_ < typed_.size()) typed_[typedCount_++] = c;
        }
    }
}

std::span<const char32_t> TypedLetters::take() {
    if (!display_) return {};
    std::lock_guard<std::mutex> hold(lock_);
    const std::size_t n = typedCount_;
    std::copy_n(typed_.begin(), n, taken_.begin());
    typedCount_ = 0;
    return {taken_.data(), n};
}

} // namespace village
