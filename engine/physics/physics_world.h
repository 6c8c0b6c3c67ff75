#pragma once
// Physics of one loaded scene: static colliders, trigger volumes, the player's capsule body and
// the first-person motor that drives it. It knows nothing of scene objects or scripts: bodies are
// integer handles, everything else is plain values. Bullet stays inside the .cpp.
//
// Axes and units: y is up, metres, seconds, radians. Yaw turns about +y; yaw 0 faces +z and
// yaw pi/2 faces +x: forward(yaw) = (sin yaw, 0, cos yaw), right(yaw) = (cos yaw, 0, -sin yaw).
// Positions are shape centres, except the player's, which is its feet (the capsule's lowest
// point), like the scene object it moves.
//
// Overlap events. Every step() collects the pairs whose shapes really touch (contact points at
// negative distance, not padded bounding boxes) and compares them with the previous step:
//  - a pair always involves a volume; OverlapEvent::volume is that volume (the smaller id when
//    both are volumes, reported once; the consumer delivers it to both sides);
//  - order: every exit before every enter; within each group, ascending by (smaller id, larger id);
//  - the overlaps are those at the moment step() starts moving bodies, i.e. after the motor's
//    update and after any setTransform() since the last step;
//  - disabling or removing a body ends its overlaps silently: it gives no exit event, and no
//    further events until it is enabled again (then overlaps it has are entered afresh).
// Which pairs can meet:
//  - fixed volumes meet the player and carried volumes, never each other;
//  - carried volumes (the front trigger, moved every step) also meet fixed and carried volumes;
//  - a volume meets static colliders only with VolumeOptions::detectsColliders (kept off where
//    not needed: static overlaps cost narrow-phase work every step);
//  - static colliders never meet each other.
//
// Per fixed step the frame loop sets the motor's inputs, puts the front trigger at
// motor().frontPoint(d) with setTransform(), calls step(), then delivers events().
// Bullet runs in single precision: positions read back are floats widened to double.

#include "engine/math.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace village {

using BodyId = std::uint32_t;
inline constexpr BodyId kNoBody = 0; // ids start at 1 and are never reused within a world

enum class ShapeKind : std::uint8_t { Box, Sphere, Capsule, Cylinder };

// "box", "sphere", "capsule", "cylinder" (exact, lower case); nullopt for anything else.
std::optional<ShapeKind> shapeKindFromName(std::string_view name);
std::string_view shapeKindName(ShapeKind kind);

struct ShapeDesc {
    ShapeKind kind = ShapeKind::Box;
    Vec3 halfExtents{0.5, 0.5, 0.5}; // box
    double radius = 0.5;             // sphere, capsule, cylinder
    double height = 1.0;             // capsule, cylinder: full height along y, caps included

    static ShapeDesc box(Vec3 halfExtents) { return {ShapeKind::Box, halfExtents, 0, 0}; }
    static ShapeDesc sphere(double radius) { return {ShapeKind::Sphere, {}, radius, 0}; }
    static ShapeDesc capsule(double radius, double height) {
        return {ShapeKind::Capsule, {}, radius, height};
    }
    static ShapeDesc cylinder(double radius, double height) {
        return {ShapeKind::Cylinder, {}, radius, height};
    }
};

// Throws std::invalid_argument naming the size at fault: sizes must be finite and > 0, and a
// capsule no shorter than its two caps (height >= 2 * radius).
void validateShape(const ShapeDesc& shape);

struct VolumeOptions {
    bool carried = false;          // moved by the game each step; meets other volumes too
    bool detectsPlayer = true;     // the front trigger, carried by the player, turns this off
    bool detectsColliders = false; // reports static colliders it touches (doors, items, ...)
};

// The front trigger carried ahead of the player: it meets place volumes and the named static
// objects it runs into, but not the player's own body.
inline constexpr VolumeOptions kFrontTriggerOptions{
    .carried = true, .detectsPlayer = false, .detectsColliders = true};

struct OverlapEvent {
    BodyId volume = kNoBody;
    BodyId other = kNoBody;
    bool entered = false; // false: exited
    friend bool operator==(const OverlapEvent&, const OverlapEvent&) = default;
};

enum class BodyKind : std::uint8_t { Collider, Volume, Player };

struct MotorSettings {
    double walkSpeed = 4.0;        // m/s
    double runSpeed = 8.0;         // m/s, while run is held
    double jumpSpeed = 5.0;        // m/s upwards at take-off
    double gravity = 9.81;         // m/s², downwards, for the whole world
    double stepHeight = 0.35;      // m, highest edge walked up without a jump
    double maxSlopeDegrees = 50.0; // steeper ground is a wall
    double groundProbe = 0.08;     // m below the feet that still counts as standing
    double chestHeight = 1.2;      // m above the feet, where the front trigger is carried
    double idleFriction = 2.0;     // holds the body at rest, and stops it when locked mid-run
};

namespace detail {
struct WorldCore;
}

// The first-person controller's physics half. Inputs are set from the frame loop; the world's
// step() runs the motor's fixed update and then the physics step.
class FirstPersonMotor {
public:
    FirstPersonMotor(const FirstPersonMotor&) = delete;
    FirstPersonMotor& operator=(const FirstPersonMotor&) = delete;

    // Throws std::invalid_argument for negative or non-finite values.
    void setSettings(const MotorSettings& settings);
    const MotorSettings& settings() const { return settings_; }

    // Axes are clamped to -1..1, and their sum to length 1 so diagonals are not faster.
    void setMoveInput(double forward, double strafe, bool run);
    // Latched until a fixed update that is not stopped consumes it; it jumps if grounded then.
    void requestJump() { jumpLatched_ = true; }
    bool jumpLatched() const { return jumpLatched_; }
    // Turns the body at once, stopped or not (looking around is never locked).
    void setYaw(double yaw);
    double yaw() const { return yaw_; }

    // The movement lock: while set the fixed update returns at once (no ground check, no input,
    // no movement, no jump; a latched jump stays latched). Gravity still acts, and the body is
    // given its idle friction so that a walk in progress comes to rest.
    void setStopMove(bool stop);
    bool stopMove() const { return stopMove_; }

    bool jumping() const { return jumping_; }   // set when a jump is applied, cleared on landing
    bool grounded() const { return grounded_; } // as found by the last free fixed update

    BodyId body() const { return body_; }
    Vec3 position() const; // the feet
    Vec3 velocity() const;
    Vec3 forward() const; // horizontal unit vector the body faces
    // The point `distance` ahead of the body at chest height: where the front trigger goes.
    Vec3 frontPoint(double distance) const;

    // Puts the body there at once with nothing of its old motion; the next step reports the
    // volumes left and entered.
    void teleport(Vec3 feet, double yaw);

private:
    friend struct detail::WorldCore;
    FirstPersonMotor(detail::WorldCore& core, BodyId body) : core_(&core), body_(body) {}
    void face(double yaw); // yaw_ with its sine and cosine

    detail::WorldCore* core_;
    BodyId body_;
    MotorSettings settings_;
    double forward_ = 0, strafe_ = 0, yaw_ = 0;
    double sinYaw_ = 0, cosYaw_ = 1; // of yaw_, worked out once per turn
    bool run_ = false, jumpLatched_ = false, stopMove_ = false;
    bool jumping_ = false, grounded_ = false;
};

class PhysicsWorld {
public:
    static constexpr double kStepSeconds = 0.02;

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(PhysicsWorld&&) noexcept;
    PhysicsWorld& operator=(PhysicsWorld&&) noexcept;

    // Shapes are checked with validateShape(); positions and yaw must be finite.
    BodyId addCollider(const ShapeDesc& shape, Vec3 position, double yaw = 0);
    // An endless static floor at y = height.
    BodyId addGround(double height = 0);
    BodyId addVolume(const ShapeDesc& shape, Vec3 position, double yaw = 0,
                     VolumeOptions options = {});
    // The one player capsule (radius, full height) standing with its feet at `feet`.
    // Throws std::logic_error if the world has one already.
    BodyId addPlayer(double radius, double height, Vec3 feet);

    // Unknown or removed ids throw std::invalid_argument. The player cannot be removed
    // (std::logic_error): disable it instead.
    void removeBody(BodyId id);
    void setEnabled(BodyId id, bool enabled);
    bool enabled(BodyId id) const;
    bool contains(BodyId id) const; // added and not removed
    BodyKind kind(BodyId id) const;

    // Moves a body at once. For the player this is the motor's teleport.
    void setTransform(BodyId id, Vec3 position, double yaw);
    Vec3 position(BodyId id) const;
    double yaw(BodyId id) const;

    // The height of the highest top of an enabled collider under p (x and z), no higher than
    // limit (+1 cm); the ground's 0 when there is none.
    double floorBelow(Vec3 p, double limit) const;

    bool hasPlayer() const;
    // Throws std::logic_error without a player. The reference lives as long as the world.
    FirstPersonMotor& motor();
    const FirstPersonMotor& motor() const;

    // One fixed step of kStepSeconds: the motor's update, the physics step, the overlap events.
    void step();
    // The events of the last step, valid until the next step.
    const std::vector<OverlapEvent>& events() const;
    // Whether the last step found the two bodies overlapping (order of ids does not matter).
    bool overlapping(BodyId a, BodyId b) const;
    std::uint64_t stepCount() const;

private:
    std::unique_ptr<detail::WorldCore> core_;
};

} // namespace village
