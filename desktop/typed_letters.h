#pragma once
// The letters a player types, in the order typed, Persian ones too. Irrlicht's X11 device reads
// keys with XLookupString, which knows Latin-1 alone, so a Persian letter (from a Persian
// keyboard layout, or xdotool) reaches it as no character at all. A second connection to the
// same display listens to the window's key presses and gives every letter back as a code
// point, for the host to type into the text input that has the focus; keys that type no letter
// (Backspace, the arrows, Ctrl with a key) are left to Irrlicht.
//
// The connection is read on a thread of its own, as each key comes: a tool that types by
// binding a spare key for a moment (xdotool) has changed the binding again by the next frame.

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <span>
#include <thread>

namespace village {

class TypedLetters {
public:
    // `display` is Irrlicht's Display*, `window` the game's window; without either it stays
    // closed and hands over nothing.
    TypedLetters(void* display, unsigned long window);
    ~TypedLetters();
    TypedLetters(const TypedLetters&) = delete;
    TypedLetters& operator=(const TypedLetters&) = delete;

    bool open() const { return display_ != nullptr; }
    // The letters typed since the last call, oldest first; valid until the next call.
    std::span<const char32_t> take();

    // The letter an X keysym types, 0 for a key that types none.
    static char32_t letterOf(unsigned long keysym);

private:
    void listen();

    void* display_ = nullptr; // Display*, kept out of this header with the rest of Xlib
    std::thread listener_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::array<char32_t, 64> typed_{}; // filled by the listener
    std::size_t typedCount_ = 0;
    std::array<char32_t, 64> taken_{}; // handed to the host
};

} // namespace village
