#pragma once
// The player's hands: keyboard, mouse and gamepad into the virtual input layer. Irrlicht's
// events arrive between frames; poll() hands their state to the input at the start of a frame.
// A key that went down and up between two frames is held for one frame, so every press is seen
// and a recording replays it as it was played.

#include "engine/backends.h"
#include "engine/input.h"

#include "desktop/irr.h"
#include <array>

namespace village {

class Recorder;

class Hands final : public InputSource {
public:
    explicit Hands(bool developer) : developer_(developer) {}

    // From the window's events.
    void key(irr::EKEY_CODE code, bool down);
    void mouseMoved(int dx, int dy) { mouseDx_ += dx, mouseDy_ += dy; }
    void joystick(const irr::SEvent::SJoystickEvent& j);
    void setRecorder(Recorder* r) { recorder_ = r; }
    void releaseAll(); // the window lost the keyboard

    void poll(Input& input) override;

    static constexpr float kMouseScale = 0.1f; // look units per pixel

private:
    enum Raw : std::uint8_t {
        W,
        S,
        A,
        D,
        Up,
        Down,
        Left,
        Right,
        Shift,
        Space,
        T,
        B,
        One,
        Three,
        P,
        RawCount
    };
    void apply(Input& input, Key k, bool held);
    void applyAxis(Input& input, Axis a, float value);

    bool developer_;
    std::array<bool, RawCount> held_{}, tapped_{}; // tapped: went down since the last poll
    std::array<bool, static_cast<std::size_t>(Key::Count)> sent_{};
    std::array<float, static_cast<std::size_t>(Axis::Count)> sentAxis_{};
    int mouseDx_ = 0, mouseDy_ = 0;
    float padV_ = 0, padH_ = 0, padLookX_ = 0, padLookY_ = 0;
    bool padTalk_ = false, padJump_ = false;
    Recorder* recorder_ = nullptr;
};

} // namespace village
