/*
 * Maps keys and axes to their names and back, and publishes the input gathered between frames.
 * Setters write a pending side; sample() copies it to the side the getters read.
 */
#include "engine/input.h"

namespace village {

namespace {
// In the order of Key: the enum value is the index.
constexpr std::array<std::string_view, static_cast<std::size_t>(Key::Count)> kKeyNames{
    "T", "B", "Space", "LeftShift", "Alpha1", "Alpha3", "P", "Escape"};
constexpr std::array<std::string_view, static_cast<std::size_t>(Axis::Count)> kAxisNames{
    "Vertical", "Horizontal", "MouseX", "MouseY"};
} // namespace

std::optional<Key> keyByName(std::string_view name) {
    for (std::size_t i = 0; i < kKeyNames.size(); ++i)
        if (kKeyNames[i] == name) return static_cast<Key>(i);
    return std::nullopt;
}

std::optional<Axis> axisByName(std::string_view name) {
    for (std::size_t i = 0; i < kAxisNames.size(); ++i)
        if (kAxisNames[i] == name) return static_cast<Axis>(i);
    return std::nullopt;
}

std::string_view keyName(Key k) {
    return kKeyNames[static_cast<std::size_t>(k) % kKeyNames.size()];
}

std::string_view axisName(Axis a) {
    return kAxisNames[static_cast<std::size_t>(a) % kAxisNames.size()];
}

void Input::sample() {
    held_ = next_;
    down_ = downs_;
    up_ = ups_;
    // Only the edges are cleared: a press reports for one frame, while next_ keeps a held key
    // held.
    downs_ = {};
    ups_ = {};
    axes_ = nextAxes_;
}

} // namespace village
