#pragma once
// The player's hands: keyboard, mouse and gamepad into the virtual input layer. Irrlicht's
// events arrive between frames; poll() hands their state to the input at the start of a frame.
// A key that went down and up between two frames is held for one frame, so every press is seen
// and a recording replays it as it was played.
//
// The look (mouse, Q and E, the gamepad's right stick) is gathered on every drawn frame, shown
// at once on the camera, and handed to the simulation as the one MouseX/MouseY of its next
// frame, so a recording replays exactly what was seen.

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
    void mouseMoved(int dx, int dy) {
        lookX_ += static_cast<float>(dx) * kMouseScale;
        lookY_ -= static_cast<float>(dy) * kMouseScale; // screen y grows downwards
    }
    void joystick(const irr::SEvent::SJoystickEvent& j);
    void setRecorder(Recorder* r) { recorder_ = r; }
    void releaseAll(); // the window lost the keyboard: nothing stays held

    // Once a drawn frame: the turning keys and the right stick over the time it was shown.
    void turnFor(double seconds);
    // The look gathered since the last simulation frame, in look units (x right, y up).
    float pendingLookX() const { return lookX_; }
    float pendingLookY() const { return lookY_; }

    void poll(Input& input) override;

    static constexpr float kMouseScale = 0.1f;  // look units per pixel
    static constexpr float kKeyTurn = 50.0f;    // look units a second for Q and E
    static constexpr float kStickTurn = 100.0f; // look units a second at the stick's end

    // The virtual key an Irrlicht key code stands for, if any.
    static std::optional<Key> virtualKey(irr::EKEY_CODE code);

private:
    // Keys that are axes of the input, not keys of it.
    enum Raw : std::uint8_t { W, S, A, D, Up, Down, Left, Right, Q, E, RawCount };
    void apply(Input& input, Key k, bool held);
    void applyAxis(Input& input, Axis a, float value);

    static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
    bool developer_;
    std::array<bool, RawCount> held_{}, tapped_{}; // tapped: went down since the last poll
    std::array<bool, kKeys> keyHeld_{}, keyTapped_{};
    std::array<bool, kKeys> sent_{};
    std::array<float, static_cast<std::size_t>(Axis::Count)> sentAxis_{};
    float lookX_ = 0, lookY_ = 0;
    float padV_ = 0, padH_ = 0, padLookX_ = 0, padLookY_ = 0;
    bool padTalk_ = false, padJump_ = false;
    Recorder* recorder_ = nullptr;
};

} // namespace village
