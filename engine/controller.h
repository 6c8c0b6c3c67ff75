#pragma once
// The first-person controller: the component that moves the player's body, on the physics.
//
// Per frame it turns the view (MouseX, MouseY scaled by the look sensitivities) and notes a
// press of the jump key. Per fixed step it hands the axes ("Vertical" forwards, "Horizontal"
// sideways; left Shift runs) to the physics motor, which walks, runs, jumps when grounded and
// falls under gravity. While stopMove is set the motor's fixed step returns at once: no ground
// check, no movement input, no movement, no jump. The per-frame look is not affected.

#include "engine/math.h"
#include "engine/physics/physics_world.h"
#include "engine/time.h"

namespace village {

class Input;
class Object;

struct ControllerSettings {
    double walkSpeed = 4.0;     // m/s
    double runSpeed = 8.0;      // m/s
    double jumpSpeed = 5.0;     // m/s upwards at take-off
    double gravity = 9.81;      // m/s²
    float xSensitivity = 2.0f;  // horizontal look, degrees per unit of MouseX
    float ySensitivity = 2.0f;  // vertical look, degrees per unit of MouseY
    double frontDistance = 0.8; // m, front trigger volume ahead of the body
    double frontHeight = 1.2;   // m, front trigger volume above the feet
    double radius = 0.3;        // m, the body's capsule
    double height = 1.8;        // m
};

class FirstPersonController {
public:
    // Puts the player's body into the world, its feet where the object stands.
    FirstPersonController(Object& body, const ControllerSettings& settings, PhysicsWorld& world);

    // The movement lock.
    bool stopMove = false;
    // A panel is up over the walk (the bag): the movement input is not read, gravity still acts.
    bool holdWalk = false;
    // Look sensitivity, horizontal and vertical; the settings menu writes these.
    float xSensitivity() const { return xSens_; }
    float ySensitivity() const { return ySens_; }
    void setSensitivity(float x, float y) { xSens_ = x, ySens_ = y; }

    bool jumping() const { return motor_.jumping(); } // set at a jump, cleared on landing
    bool grounded() const { return motor_.grounded(); }
    double pitch() const { return pitch_; }

    void frameStep(const Input& in);
    // Before the physics step: inputs to the motor, the front volume to its place.
    void beforeStep(const Input& in);
    // After it: the objects follow their bodies.
    void afterStep();

    // Puts the body there at once; nothing of the old motion is kept.
    void teleport(Vec3 feet, double yaw);

    Object& body() const { return body_; }
    BodyId bodyId() const { return motor_.body(); }
    Object* frontVolume() const { return front_; }
    void setFrontVolume(Object& v, BodyId id);
    Vec3 frontPoint() const { return motor_.frontPoint(settings_.frontDistance); }
    const ControllerSettings& settings() const { return settings_; }

private:
    Object& body_;
    ControllerSettings settings_;
    PhysicsWorld& world_;
    FirstPersonMotor& motor_;
    Object* front_ = nullptr;
    BodyId frontId_ = kNoBody;
    float xSens_ = settings_.xSensitivity;
    float ySens_ = settings_.ySensitivity;
    double pitch_ = 0;
};

} // namespace village
