#include "desktop/hands.h"

#include "desktop/recorder.h"

#include <cmath>

namespace village {

namespace {
constexpr const char* kKeyNames[] = {"T", "B", "Space", "LeftShift", "Alpha1", "Alpha3", "P"};
constexpr const char* kAxisNames[] = {"Vertical", "Horizontal", "MouseX", "MouseY"};

float stick(irr::s16 v) {
    const float f = static_cast<float>(v) / 32767.0f;
    return std::fabs(f) < 0.2f ? 0.0f : f; // a dead zone: a resting stick does not drift
}
} // namespace

void Hands::key(irr::EKEY_CODE code, bool down) {
    using namespace irr;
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
    case KEY_LSHIFT:
    case KEY_SHIFT:
        r = Shift;
        break;
    case KEY_SPACE:
        r = Space;
        break;
    case KEY_KEY_T:
        r = T;
        break;
    case KEY_KEY_B:
        r = B;
        break;
    case KEY_KEY_1:
        r = One;
        break;
    case KEY_KEY_3:
        r = Three;
        break;
    case KEY_KEY_P:
        r = P;
        break;
    default:
        return;
    }
    const auto i = static_cast<std::size_t>(r);
    if (down && !held_[i]) tapped_[i] = true;
    held_[i] = down;
}

void Hands::releaseAll() {
    held_.fill(false);
}

void Hands::joystick(const irr::SEvent::SJoystickEvent& j) {
    using J = irr::SEvent::SJoystickEvent;
    padH_ = stick(j.Axis[J::AXIS_X]);
    padV_ = -stick(j.Axis[J::AXIS_Y]);
    padLookX_ = stick(j.Axis[J::AXIS_U]);
    padLookY_ = -stick(j.Axis[J::AXIS_R]);
    padJump_ = j.IsButtonPressed(0);
    padTalk_ = j.IsButtonPressed(2);
}

void Hands::apply(Input& input, Key k, bool held) {
    const auto i = static_cast<std::size_t>(k);
    if (sent_[i] == held) return;
    sent_[i] = held;
    input.setHeld(k, held);
    if (recorder_) recorder_->held(kKeyNames[i], held);
}

void Hands::applyAxis(Input& input, Axis a, float value) {
    const auto i = static_cast<std::size_t>(a);
    if (sentAxis_[i] == value) return;
    sentAxis_[i] = value;
    input.setAxis(a, value);
    if (recorder_) recorder_->axis(kAxisNames[i], value);
}

void Hands::poll(Input& input) {
    auto on = [&](Raw r) { return held_[r] || tapped_[r]; };
    apply(input, Key::T, on(T) || padTalk_);
    apply(input, Key::B, on(B));
    apply(input, Key::Space, on(Space) || padJump_);
    apply(input, Key::LeftShift, on(Shift));
    apply(input, Key::Alpha1, on(One));
    apply(input, Key::Alpha3, on(Three));
    if (developer_) apply(input, Key::P, on(P)); // the developer keys work only in --dev

    auto pair = [&](Raw plus1, Raw plus2, Raw minus1, Raw minus2) {
        return static_cast<float>((on(plus1) || on(plus2)) - (on(minus1) || on(minus2)));
    };
    float v = pair(W, Up, S, Down), h = pair(D, Right, A, Left);
    if (v == 0) v = padV_;
    if (h == 0) h = padH_;
    applyAxis(input, Axis::Vertical, v);
    applyAxis(input, Axis::Horizontal, h);
    // Screen y grows downwards; the look axis grows upwards.
    applyAxis(input, Axis::MouseX, static_cast<float>(mouseDx_) * kMouseScale + padLookX_ * 2.0f);
    applyAxis(input, Axis::MouseY, static_cast<float>(-mouseDy_) * kMouseScale + padLookY_ * 2.0f);
    mouseDx_ = mouseDy_ = 0;
    tapped_.fill(false);
}

} // namespace village
