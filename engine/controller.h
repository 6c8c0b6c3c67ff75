#pragma once
// The first-person controller: the component that moves the player's body.
//
// Per frame it turns the view (MouseX, MouseY scaled by the look sensitivities) and notes a
// press of the jump key. Per fixed step it walks or runs from the axes ("Vertical" forwards,
// "Horizontal" sideways; left Shift runs), applies a noted jump when grounded and falls under
// gravity. While stopMove is set its fixed step returns at once: no ground check, no movement
// input, no movement, no jump. The per-frame look is not affected.
//
// This one moves kinematically over level ground; the physics body keeps the same interface.

#include "engine/math.h"
#include "engine/time.h"

namespace village {

class Input;
class Object;

struct ControllerSettings {
    double walkSpeed = 4.0;     // m/s
    double runSpeed = 8.0;      // m/s
    double jumpSpeed = 5.0;     // m/s upwards at take-off
    double gravity = 9.81;      // m/s²
    double groundHeight = 0.0;  // m, the level ground
    float xSensitivity = 2.0f;  // horizontal look, degrees per unit of MouseX
    float ySensitivity = 2.0f;  // vertical look, degrees per unit of MouseY
    double frontDistance = 0.8; // m, front trigger volume ahead of the body
    double frontHeight = 1.2;   // m, front trigger volume above the feet
};

class FirstPersonController {
public:
    FirstPersonController(Object& body, ControllerSettings settings)
        : body_(body), settings_(settings) {}

    // The movement lock.
    bool stopMove = false;
    // Look sensitivity, horizontal and vertical; the settings menu writes these.
    float xSensitivity() const { return xSens_; }
    float ySensitivity() const { return ySens_; }
    void setSensitivity(float x, float y) { xSens_ = x, ySens_ = y; }

    bool jumping() const { return jumping_; } // set when a jump is applied, cleared on landing
    bool grounded() const { return grounded_; }
    double pitch() const { return pitch_; }

    void frameStep(const Input& in);
    void fixedStep(const Input& in, Time dt);

    // Puts the body there at once; nothing of the old motion is kept.
    void teleport(Vec3 position);

    Object& body() const { return body_; }
    Object* frontVolume() const { return front_; }
    void setFrontVolume(Object* v) { front_ = v; }
    Vec3 frontPoint() const; // where the front volume is carried

private:
    Object& body_;
    ControllerSettings settings_;
    Object* front_ = nullptr;
    float xSens_ = settings_.xSensitivity;
    float ySens_ = settings_.ySensitivity;
    double pitch_ = 0;
    double verticalSpeed_ = 0;
    bool jumpNoted_ = false;
    bool jumping_ = false;
    bool grounded_ = true;
};

} // namespace village
