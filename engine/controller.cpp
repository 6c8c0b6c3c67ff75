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
    pitch_ = std::clamp(pitch_ - in.axis(Axis::MouseY) * ySens_ * kDeg, -kPitchLimit, kPitchLimit);
    if (in.wentDown(Key::Space)) motor_.requestJump();
}

void FirstPersonController::beforeStep(const Input& in) {
    motor_.setStopMove(stopMove);
    motor_.setMoveInput(in.axis(Axis::Vertical), in.axis(Axis::Horizontal),
                        in.held(Key::LeftShift));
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
    if (front_) world_.setTransform(frontId_, frontPoint(), yaw);
}

} // namespace village

namespace village {

namespace {
// The top of the highest solid thing under the point that is no higher than `limit` (a roof
// under an object standing on it), else the ground.
double floorBelow(Scene& scene, Vec3 p, double limit) {
    double floor = 0;
    for (Object& o : scene.objects()) {
        const Volume* v = o.volume();
        if (!v || v->trigger || o.controller() || o.gone() || !o.activeInHierarchy()) continue;
        const Vec3 d = p - o.position();
        const double top = o.position().y + v->size.y / 2;
        if (top > limit + 0.01 || top <= floor) continue;
        bool under = false;
        if (v->shape == ShapeKind::Box) {
            const double c = std::cos(o.yaw()), s = std::sin(o.yaw());
            under = std::abs(d.x * c - d.z * s) <= v->size.x / 2 &&
                    std::abs(d.x * s + d.z * c) <= v->size.z / 2;
        } else {
            under = std::hypot(d.x, d.z) <= v->size.x / 2;
        }
        if (under) floor = top;
    }
    return floor;
}
} // namespace

bool FirstPersonController::spotFacing(Object& target, Vec3& feet, double& yaw) const {
    const Volume* v = target.volume();
    if (!v || !target.body() || &target == &body_ || &target == front_) return false;
    const double facing = target.yaw();
    const Vec3 out{std::sin(facing), 0, std::cos(facing)};
    const double depth = v->shape == ShapeKind::Box ? v->size.z / 2 : v->size.x / 2;
    // A collider's face is reached 5 cm deep; a volume is entered to its centre.
    const double ahead = settings_.frontDistance + (v->trigger ? 0.0 : depth - 0.05);
    const Vec3 at = target.position();
    feet = at + out * ahead;
    feet.y = floorBelow(body_.scene(), feet, at.y - v->size.y / 2);
    yaw = facing + std::numbers::pi;
    return true;
}

} // namespace village
