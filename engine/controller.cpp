/*
 * Turns the player's input into motion of the physics world's motor, and copies the result back to
 * the body object and an optional volume held in front. Looking and jump requests are taken in
 * frameStep(), walking in beforeStep(), and afterStep() brings the objects to where the motor
 * ended up.
 */
#include "engine/controller.h"

#include "engine/input.h"
#include "engine/object.h"
#include "engine/scene.h"

#include <algorithm>
#include <numbers>

namespace village {

namespace {
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kPitchLimit = 85.0 * kDeg;

// Starts from the motor's current settings, so those not named here keep their values. The player
// must be added before its motor is set up.
FirstPersonMotor& addBody(PhysicsWorld& world, const Object& body, const ControllerSettings& s) {
    world.addPlayer(s.radius, s.height, body.position());
    FirstPersonMotor& m = world.motor();
    MotorSettings ms = m.settings();
    ms.walkSpeed = s.walkSpeed;
    ms.runSpeed = s.runSpeed;
    ms.jumpSpeed = s.jumpSpeed;
    ms.gravity = s.gravity;
    ms.chestHeight = s.frontHeight;
    m.setSettings(ms);
    m.setYaw(body.yaw());
    return m;
}
} // namespace

FirstPersonController::FirstPersonController(Object& body, const ControllerSettings& settings,
                                             PhysicsWorld& world)
    : body_(body), settings_(settings), world_(world), motor_(addBody(world, body, settings)) {}

void FirstPersonController::setFrontVolume(Object& v, BodyId id) {
    front_ = &v;
    frontId_ = id;
    world_.setTransform(frontId_, frontPoint(), motor_.yaw());
    front_->placeAt(frontPoint());
}

void FirstPersonController::frameStep(const Input& in) {
    motor_.setYaw(motor_.yaw() + in.axis(Axis::MouseX) * xSens_ * kDeg);
    body_.setYaw(motor_.yaw());
    // Moving the mouse by a positive MouseY lowers pitch_, which stops at 85 degrees either way.
    pitch_ = std::clamp(pitch_ - in.axis(Axis::MouseY) * ySens_ * kDeg, -kPitchLimit, kPitchLimit);
    if (in.wentDown(Key::Space)) motor_.requestJump();
}

void FirstPersonController::beforeStep(const Input& in) {
    motor_.setStopMove(stopMove);
    if (holdWalk)
        motor_.setMoveInput(0, 0, false);
    else
        motor_.setMoveInput(in.axis(Axis::Vertical), in.axis(Axis::Horizontal),
                            in.held(Key::LeftShift));
    // The front volume's physics body is placed from the motor's position before the step;
    // afterStep() moves only its object.
    if (front_) world_.setTransform(frontId_, frontPoint(), motor_.yaw());
}

void FirstPersonController::afterStep() {
    body_.placeAt(motor_.position());
    body_.setYaw(motor_.yaw());
    if (front_) {
        front_->placeAt(frontPoint());
        front_->setYaw(motor_.yaw());
    }
}

void FirstPersonController::teleport(Vec3 feet, double yaw) {
    motor_.teleport(feet, yaw);
    afterStep();
    // afterStep() leaves the front volume's physics body behind, so it is moved here rather than
    // waiting for the next beforeStep().
    if (front_) world_.setTransform(frontId_, frontPoint(), yaw);
}

} // namespace village
