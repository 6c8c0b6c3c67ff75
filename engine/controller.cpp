#include "engine/controller.h"

#include "engine/input.h"
#include "engine/object.h"

#include <algorithm>
#include <numbers>

namespace village {

namespace {
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kPitchLimit = 85.0 * kDeg;
} // namespace

void FirstPersonController::frameStep(const Input& in) {
    body_.setYaw(body_.yaw() + in.axis(Axis::MouseX) * xSens_ * kDeg);
    pitch_ = std::clamp(pitch_ - in.axis(Axis::MouseY) * ySens_ * kDeg, -kPitchLimit, kPitchLimit);
    if (in.wentDown(Key::Space)) jumpNoted_ = true;
    if (front_) front_->placeAt(frontPoint());
}

void FirstPersonController::fixedStep(const Input& in, Time dt) {
    if (stopMove) return;
    const double s = toSeconds(dt);
    Vec3 p = body_.position();
    grounded_ = p.y <= settings_.groundHeight + 1e-6 && verticalSpeed_ <= 0;
    if (grounded_ && jumping_) jumping_ = false;

    const double speed = in.held(Key::LeftShift) ? settings_.runSpeed : settings_.walkSpeed;
    const double yaw = body_.yaw();
    const Vec3 forward{std::sin(yaw), 0, std::cos(yaw)};
    const Vec3 right{std::cos(yaw), 0, -std::sin(yaw)};
    const double v = std::clamp<double>(in.axis(Axis::Vertical), -1, 1);
    const double h = std::clamp<double>(in.axis(Axis::Horizontal), -1, 1);
    p += (forward * v + right * h) * (speed * s);

    if (jumpNoted_ && grounded_) {
        verticalSpeed_ = settings_.jumpSpeed;
        jumping_ = true;
        grounded_ = false;
    }
    jumpNoted_ = false;
    if (!grounded_) {
        verticalSpeed_ -= settings_.gravity * s;
        p.y += verticalSpeed_ * s;
        if (p.y <= settings_.groundHeight) {
            p.y = settings_.groundHeight;
            verticalSpeed_ = 0;
        }
    }
    body_.placeAt(p);
    if (front_) front_->placeAt(frontPoint());
}

void FirstPersonController::teleport(Vec3 position) {
    verticalSpeed_ = 0;
    jumpNoted_ = false;
    body_.placeAt(position);
    if (front_) front_->placeAt(frontPoint());
}

Vec3 FirstPersonController::frontPoint() const {
    const Vec3 p = body_.position();
    const double yaw = body_.yaw();
    return {p.x + std::sin(yaw) * settings_.frontDistance, p.y + settings_.frontHeight,
            p.z + std::cos(yaw) * settings_.frontDistance};
}

} // namespace village
