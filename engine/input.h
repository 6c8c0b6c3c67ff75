#pragma once
// The virtual input layer: on-screen controls as keys and axes, sampled once a frame, plus the
// raw keyboard. A state set between frames counts from the next frame that runs.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace village {

enum class Key : std::uint8_t { T, B, Space, LeftShift, Alpha1, Alpha3, P, Escape, Count };
enum class Axis : std::uint8_t { Vertical, Horizontal, MouseX, MouseY, Count };

// The names scenarios and recordings use: the one table of them.
std::optional<Key> keyByName(std::string_view name);
std::optional<Axis> axisByName(std::string_view name);
std::string_view keyName(Key k);
std::string_view axisName(Axis a);

class Input {
public:
    // What the device reports; takes effect at the next sample(). A key let go and pressed
    // again before the sample went both up and down in that frame.
    void setHeld(Key k, bool held) {
        const std::size_t i = index(k);
        if (next_[i] == held) return;
        (held ? downs_ : ups_)[i] = true;
        next_[i] = held;
    }
    void setAxis(Axis a, float value) { nextAxes_[index(a)] = value; }

    // Start of a frame: went-down and went-up compare this frame with the one before.
    void sample();

    bool held(Key k) const { return held_[index(k)]; }
    bool wentDown(Key k) const { return down_[index(k)]; }
    bool wentUp(Key k) const { return up_[index(k)]; }
    bool pendingHeld(Key k) const { return next_[index(k)]; }
    float axis(Axis a) const { return axes_[index(a)]; }

    // The raw keyboard (the developer key P): held state only.
    bool rawKeyHeld(Key k) const { return held(k); }

private:
    template <class E> static constexpr std::size_t index(E e) {
        return static_cast<std::size_t>(e);
    }
    static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
    static constexpr std::size_t kAxes = static_cast<std::size_t>(Axis::Count);
    std::array<bool, kKeys> next_{}, held_{}, downs_{}, ups_{}, down_{}, up_{};
    std::array<float, kAxes> nextAxes_{}, axes_{};
};

} // namespace village
