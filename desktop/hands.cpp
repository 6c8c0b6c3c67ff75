/*
 * Gathers key, mouse and gamepad events into flags and sums, which poll() turns into the state of
 * the virtual input once per simulation frame. Keys that exist in the input live in keyHeld_ and
 * keyTapped_, those that merely drive axes in held_ and tapped_. poll() joins them with the
 * gamepad, and apply() and applyAxis() pass on only what changed, to the input and to the recorder
 * alike. It then clears the taps and the gathered look, so each is handed over once.
 */
#include "desktop/hands.h"

#include "desktop/recorder.h"

#include <cmath>

namespace village {

namespace {

// The keyboard's keys of the virtual input; their names are the input's own (engine/input).
struct KeyCode {
    irr::EKEY_CODE code;
    Key key;
};
constexpr KeyCode kKeyCodes[] = {
    {irr::KEY_KEY_T, Key::T},         {irr::KEY_KEY_B, Key::B},
    {irr::KEY_SPACE, Key::Space},     {irr::KEY_LSHIFT, Key::LeftShift},
    {irr::KEY_SHIFT, Key::LeftShift}, {irr::KEY_KEY_1, Key::Alpha1},
    {irr::KEY_KEY_3, Key::Alpha3},    {irr::KEY_KEY_P, Key::P},
    {irr::KEY_ESCAPE, Key::Escape},
};

float stick(irr::s16 v) {
    // The dead zone is cut off, not rescaled: 6553 gives 0, while 6554 gives about 0.2.
    const float f = static_cast<float>(v) / 32767.0f;
    return std::fabs(f) < 0.2f ? 0.0f : f; // a dead zone: a resting stick does not drift
}

} // namespace

std::optional<Key> Hands::virtualKey(irr::EKEY_CODE code) {
    for (const KeyCode& k : kKeyCodes)
        if (k.code == code) return k.key;
    return std::nullopt;
}

void Hands::key(irr::EKEY_CODE code, bool down) {
    using namespace irr;
    if (const std::optional<Key> k = virtualKey(code)) {
        const auto i = static_cast<std::size_t>(*k);
        // Repeated down events of a key already held set no new tap. The tap outlives a release
        // before the next poll, which is what makes a short press visible.
        if (down && !keyHeld_[i]) keyTapped_[i] = true;
        keyHeld_[i] = down;
        return;
    }
    int r = -1;
    switch (code) {
    case KEY_KEY_W:
        r = W;
        break;
    case KEY_KEY_S:
        r = S;
        break;
    case KEY_KEY_A:
        r = A;
        break;
    case KEY_KEY_D:
        r = D;
        break;
    case KEY_UP:
        r = Up;
        break;
    case KEY_DOWN:
        r = Down;
        break;
    case KEY_LEFT:
        r = Left;
        break;
    case KEY_RIGHT:
        r = Right;
        break;
    case KEY_KEY_Q:
        r = Q;
        break;
    case KEY_KEY_E:
        r = E;
        break;
    default:
        return;
    }
    const auto i = static_cast<std::size_t>(r);
    if (down && !held_[i]) tapped_[i] = true;
    held_[i] = down;
}

void Hands::releaseAll() {
    // The tap flags stay, so a press just before still counts for one frame. The input hears of
    // the releases at the next poll, by comparison with sent_.
    held_.fill(false);
    keyHeld_.fill(false);
}

void Hands::joystick(const irr::SEvent::SJoystickEvent& j) {
    using J = irr::SEvent::SJoystickEvent;
    padH_ = stick(j.Axis[J::AXIS_X]);
    // The stick's y grows downwards, the input's vertical axis upwards.
    padV_ = -stick(j.Axis[J::AXIS_Y]);
    padLookX_ = stick(j.Axis[J::AXIS_U]);
    padLookY_ = -stick(j.Axis[J::AXIS_R]);
    padJump_ = j.IsButtonPressed(0);
    padTalk_ = j.IsButtonPressed(2);
}

void Hands::turnFor(double seconds) {
    const float dt = static_cast<float>(seconds);
    // Gives -1, 0 or 1; Q and E together cancel out. E held for 0.02 seconds adds 50 * 0.02 = 1
    // look unit.
    const float keys = static_cast<float>(held_[E] - held_[Q]);
    lookX_ += (keys * kKeyTurn + padLookX_ * kStickTurn) * dt;
    lookY_ += padLookY_ * kStickTurn * dt;
}

void Hands::apply(Input& input, Key k, bool held) {
    const auto i = static_cast<std::size_t>(k);
    // Comparing with the last value sent keeps the recording down to real changes.
    if (sent_[i] == held) return;
    sent_[i] = held;
    input.setHeld(k, held);
    if (recorder_) recorder_->held(keyName(k), held);
}

void Hands::applyAxis(Input& input, Axis a, float value) {
    const auto i = static_cast<std::size_t>(a);
    // When the mouse comes to rest, the look's return to 0 is itself a change and is passed on, so
    // the old movement does not linger.
    if (sentAxis_[i] == value) return;
    sentAxis_[i] = value;
    input.setAxis(a, value);
    if (recorder_) recorder_->axis(axisName(a), value);
}

void Hands::poll(Input& input) {
    auto on = [&](Raw r) { return held_[r] || tapped_[r]; };
    auto keyOn = [&](Key k) {
        const auto i = static_cast<std::size_t>(k);
        return keyHeld_[i] || keyTapped_[i];
    };
    for (std::size_t i = 0; i < kKeys; ++i) {
        const Key k = static_cast<Key>(i);
        if (k == Key::P && !developer_) continue; // the developer keys work only in --dev
        bool held = keyOn(k);
        // Keyboard and gamepad are joined before apply(), so letting go of one while the other is
        // held releases nothing.
        if (k == Key::T) held = held || padTalk_;
        if (k == Key::Space) held = held || padJump_;
        apply(input, k, held);
    }

    auto pair = [&](Raw plus1, Raw plus2, Raw minus1, Raw minus2) {
        return static_cast<float>((on(plus1) || on(plus2)) - (on(minus1) || on(minus2)));
    };
    // W and Up together still give 1, and W with S gives 0. At 0 the gamepad's stick decides, so
    // keys win over the stick only while they point somewhere.
    float v = pair(W, Up, S, Down), h = pair(D, Right, A, Left);
    if (v == 0) v = padV_;
    if (h == 0) h = padH_;
    applyAxis(input, Axis::Vertical, v);
    applyAxis(input, Axis::Horizontal, h);
    applyAxis(input, Axis::MouseX, lookX_);
    applyAxis(input, Axis::MouseY, lookY_);
    // Handed over in full above, so it starts from zero; otherwise the same movement would turn
    // the view again next frame.
    lookX_ = lookY_ = 0;
    tapped_.fill(false);
    keyTapped_.fill(false);
}

} // namespace village
