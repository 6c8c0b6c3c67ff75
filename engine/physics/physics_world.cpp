// Bullet behind PhysicsWorld and FirstPersonMotor.
//
// Bullet works in single precision here (the Debian float build); the interface stays in
// doubles and converts at the edge. Nothing reads interpolated transforms: the world is stepped
// one fixed step at a time and world transforms are the truth.

#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>

namespace village {
namespace {

// Collision groups. A pair is looked at only when each side's mask holds the other's group, so
// masks alone keep static-vs-static and fixed-volume-vs-fixed-volume pairs out of the broadphase.
constexpr int kGroupCollider = 1 << 0;
constexpr int kGroupPlayer = 1 << 1;
constexpr int kGroupVolume = 1 << 2;  // fixed volumes
constexpr int kGroupCarried = 1 << 3; // volumes the game moves every step

constexpr btScalar kStep = static_cast<btScalar>(PhysicsWorld::kStepSeconds);
constexpr double kPlayerMass = 70.0;

btScalar sc(double v) {
    return static_cast<btScalar>(v);
}
btVector3 toBt(Vec3 v) {
    return {sc(v.x), sc(v.y), sc(v.z)};
}
Vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion yawRotation(double yaw) {
    return {btVector3(0, 1, 0), sc(yaw)};
}
btTransform placement(Vec3 p, double yaw) {
    return btTransform(yawRotation(yaw), toBt(p));
}

void requirePlacement(Vec3 p, double yaw) {
    if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(yaw))
        return;
    throw std::invalid_argument("body position and yaw must be finite");
}

std::unique_ptr<btCollisionShape> makeShape(const ShapeDesc& d) {
    validateShape(d);
    switch (d.kind) {
    case ShapeKind::Box:
        return std::make_unique<btBoxShape>(toBt(d.halfExtents));
    case ShapeKind::Sphere:
        return std::make_unique<btSphereShape>(sc(d.radius));
    case ShapeKind::Capsule:
        return std::make_unique<btCapsuleShape>(sc(d.radius), sc(d.height - 2 * d.radius));
    case ShapeKind::Cylinder:
        return std::make_unique<btCylinderShape>(
            btVector3(sc(d.radius), sc(d.height / 2), sc(d.radius)));
    }
    throw std::invalid_argument("unknown shape kind");
}

std::uint64_t pairKey(BodyId a, BodyId b) {
    const BodyId lo = std::min(a, b), hi = std::max(a, b);
    return (std::uint64_t{lo} << 32) | hi;
}
BodyId keyLow(std::uint64_t key) {
    return static_cast<BodyId>(key >> 32);
}
BodyId keyHigh(std::uint64_t key) {
    return static_cast<BodyId>(key & 0xffffffffu);
}

// Sweeps that see static geometry only: never the player's own body, never a trigger volume.
struct StaticSweep : btCollisionWorld::ClosestConvexResultCallback {
    StaticSweep(const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to) {
        m_collisionFilterGroup = kGroupPlayer;
        m_collisionFilterMask = kGroupCollider;
    }
    btVector3 stop() const { return m_convexFromWorld.lerp(m_convexToWorld, m_closestHitFraction); }
};

// The bodies a step has to visit: the player, and the volumes that move or watch. Bullet walks
// every object of the world each step (boxes, kinematic state, islands) although static and
// sleeping ones never change there; the world and its islands below walk only these. They are
// kept in the world's own order of objects, the order Bullet would visit them in.
using AwakeList = std::vector<btCollisionObject*>;

bool staysAsleep(const btCollisionObject& o) {
    return o.isStaticObject() && o.getActivationState() == ISLAND_SLEEPING;
}

class AwakeIslands final : public btSimulationIslandManager {
public:
    explicit AwakeIslands(const AwakeList& awake) : awake_(awake) {}

    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
        int index = 0;
        for (btCollisionObject* o : awake_) {
            if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
            o->setCompanionId(-1);
            o->setHitFraction(1);
        }
        initUnionFind(index);
        findUnions(dispatcher, world);
    }

    void storeIslandActivationState(btCollisionWorld*) override {
        int index = 0;
        for (btCollisionObject* o : awake_) {
            if (!o->isStaticOrKinematicObject()) {
                o->setIslandTag(getUnionFind().find(index));
                getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
                o->setCompanionId(-1);
                ++index;
            } else {
                o->setIslandTag(-1);
                o->setCompanionId(-2);
            }
        }
    }

    // What the walk leaves on a body that sleeps: set once, when it joins the world.
    static void settle(btCollisionObject& o) {
        o.setIslandTag(-1);
        o.setCompanionId(-2);
        o.setHitFraction(1);
    }

private:
    const AwakeList& awake_;
};

// An endless floor's box spans the world. Among the fixed boxes it would make every branch of the
// broadphase tree as large as the world, and every sweep and every move of the player would walk
// them all; refreshed each step, it stays among the few moving boxes instead (the same box, so
// no pair comes or goes).
class AwakeWorld final : public btDiscreteDynamicsWorld {
public:
    AwakeWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
               btConstraintSolver* solver, btCollisionConfiguration* config, const AwakeList& awake,
               const AwakeList& endless)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), awake_(awake),
          endless_(endless) {
        if (m_ownsIslandManager) {
            m_islandManager->~btSimulationIslandManager();
            btAlignedFree(m_islandManager);
        }
        m_islandManager = new (btAlignedAlloc(sizeof(AwakeIslands), 16)) AwakeIslands(awake);
        m_ownsIslandManager = true;
    }

    // Only moving bodies get their boxes refreshed; moved statics are refreshed by hand.
    void updateAabbs() override {
        for (btCollisionObject* o : endless_) updateSingleAabb(o);
        for (btCollisionObject* o : awake_)
            if (o->isActive()) updateSingleAabb(o);
    }

protected:
    void saveKinematicState(btScalar timeStep) override {
        for (btCollisionObject* o : awake_) {
            btRigidBody* body = btRigidBody::upcast(o);
            if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
                body->saveKinematicState(timeStep);
        }
    }

private:
    const AwakeList& awake_;
    const AwakeList& endless_;
};

// Bullet's default pools hold 4096 contact manifolds and pair algorithms, some 4 MB written
// through when the world is made: most of a start's page faults. A scene has a few dozen pairs
// at once; past the pools Bullet takes memory from the heap, so nothing changes but the cost.
btDefaultCollisionConstructionInfo smallPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

} // namespace

namespace detail {

struct Body {
    BodyKind kind = BodyKind::Collider;
    int group = 0;
    int mask = 0;
    bool live = true;
    bool enabled = true;
    double yaw = 0;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;
    // A collider's shape and place as given, for queries that must not round through floats.
    std::optional<ShapeDesc> desc;
    Vec3 at{};
    // Where the game last put it with setTransform (with yaw); nullopt before the first time.
    std::optional<Vec3> placed;
};

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
bool sameBits(Vec3 a, Vec3 b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}

struct WorldCore {
    btDefaultCollisionConfiguration config{smallPools()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    AwakeList awake;
    AwakeList endless; // floors without end
    AwakeWorld world{&dispatcher, &broadphase, &solver, &config, awake, endless};

    std::vector<Body> bodies; // index id - 1
    BodyId player = kNoBody;
    std::unique_ptr<FirstPersonMotor> motor;
    double playerHalfHeight = 0;
    std::unique_ptr<btCapsuleShape> sweepCapsule; // the body a skin thinner, same height
    std::unique_ptr<btSphereShape> groundSphere;

    std::vector<std::uint64_t> previous; // overlapping pairs after the last step, sorted
    std::vector<std::uint64_t> current;  // scratch for the step being collected
    std::vector<OverlapEvent> events;
    std::uint64_t steps = 0;
    int fixedLeavesBalanced = 0; // the fixed set's size when last rebuilt
    double turnYaw = 0;
    btTransform turn{yawRotation(0)};

    WorldCore() {
        world.setGravity(btVector3(0, sc(-MotorSettings{}.gravity), 0));
        world.setForceUpdateAllAabbs(false);
        bodies.reserve(256);
        previous.reserve(128);
        current.reserve(128);
        events.reserve(128);
    }

    ~WorldCore() {
        for (Body& b : bodies)
            if (b.live && b.enabled) world.removeCollisionObject(b.object.get());
    }

    WorldCore(const WorldCore&) = delete;
    WorldCore& operator=(const WorldCore&) = delete;

    Body& at(BodyId id) {
        if (id == kNoBody || id > bodies.size() || !bodies[id - 1].live)
            throw std::invalid_argument("unknown body id " + std::to_string(id));
        return bodies[id - 1];
    }
    const Body& at(BodyId id) const { return const_cast<WorldCore*>(this)->at(id); }

    btRigidBody* playerBody() const { return btRigidBody::upcast(bodies[player - 1].object.get()); }

    void insert(Body& b) {
        probeMemo.valid = false;
        btCollisionObject* o = b.object.get();
        if (b.kind == BodyKind::Volume)
            world.addCollisionObject(o, b.group, b.mask);
        else
            world.addRigidBody(btRigidBody::upcast(o), b.group, b.mask);
        if (staysAsleep(*o))
            AwakeIslands::settle(*o);
        else
            awake.push_back(o);
        if (o->getCollisionShape()->getShapeType() == STATIC_PLANE_PROXYTYPE) endless.push_back(o);
    }

    void takeOut(Body& b) {
        probeMemo.valid = false;
        world.removeCollisionObject(b.object.get());
        std::erase(awake, b.object.get());
        std::erase(endless, b.object.get());
    }

    BodyId adopt(Body b) {
        bodies.push_back(std::move(b));
        const auto id = static_cast<BodyId>(bodies.size());
        Body& added = bodies.back();
        added.object->setUserIndex(static_cast<int>(id));
        insert(added);
        return id;
    }

    BodyId addStatic(std::unique_ptr<btCollisionShape> shape, const btTransform& where,
                     double yaw) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape.get());
        info.m_startWorldTransform = where;
        info.m_friction = 1;
        info.m_restitution = 0;
        Body b;
        b.kind = BodyKind::Collider;
        b.group = kGroupCollider;
        b.mask = kGroupPlayer | kGroupVolume | kGroupCarried; // volumes choose for themselves
        b.yaw = yaw;
        b.object = std::make_unique<btRigidBody>(info);
        b.shape = std::move(shape);
        return adopt(std::move(b));
    }

    BodyId addVolume(const ShapeDesc& desc, Vec3 position, double yaw, VolumeOptions opt) {
        auto shape = makeShape(desc);
        requirePlacement(position, yaw);
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape.get());
        object->setWorldTransform(placement(position, yaw));
        object->setCollisionFlags(object->getCollisionFlags() |
                                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // A pair is only tested when one side is awake: fixed volumes may sleep (the player and
        // carried volumes are always awake), but one that watches static colliders must not.
        object->forceActivationState(opt.carried || opt.detectsColliders ? DISABLE_DEACTIVATION
                                                                         : ISLAND_SLEEPING);
        Body b;
        b.kind = BodyKind::Volume;
        b.group = opt.carried ? kGroupCarried : kGroupVolume;
        b.mask = kGroupCarried | (opt.carried ? kGroupVolume : 0) |
                 (opt.detectsPlayer ? kGroupPlayer : 0) |
                 (opt.detectsColliders ? kGroupCollider : 0);
        b.yaw = yaw;
        b.object = std::move(object);
        b.shape = std::move(shape);
        return adopt(std::move(b));
    }

    BodyId addPlayer(double radius, double height, Vec3 feet) {
        validateShape(ShapeDesc::capsule(radius, height));
        requirePlacement(feet, 0);
        if (player != kNoBody) throw std::logic_error("the world already has a player body");
        auto shape = std::make_unique<btCapsuleShape>(sc(radius), sc(height - 2 * radius));
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(sc(kPlayerMass), inertia);
        btRigidBody::btRigidBodyConstructionInfo info(sc(kPlayerMass), nullptr, shape.get(),
                                                      inertia);
        playerHalfHeight = height / 2;
        info.m_startWorldTransform = placement(feet + Vec3{0, playerHalfHeight, 0}, 0);
        info.m_friction = 0; // the motor sets the speed; friction only holds a body at rest
        info.m_restitution = 0;
        auto body = std::make_unique<btRigidBody>(info);
        body->setAngularFactor(0);
        // It never turns by physics, so there is no gyroscopic term to work out each step.
        body->setFlags(body->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
        body->forceActivationState(DISABLE_DEACTIVATION);
        // Long falls must not tunnel through thin floors.
        body->setCcdMotionThreshold(sc(radius * 0.5));
        body->setCcdSweptSphereRadius(sc(radius * 0.8));

        const double skin = std::min(0.02, radius * 0.1);
        sweepCapsule =
            std::make_unique<btCapsuleShape>(sc(radius - skin), sc(height - 2 * radius + 2 * skin));
        groundSphere = std::make_unique<btSphereShape>(sc(radius * 0.9));

        Body b;
        b.kind = BodyKind::Player;
        b.group = kGroupPlayer;
        b.mask = kGroupCollider | kGroupVolume | kGroupCarried;
        b.object = std::move(body);
        b.shape = std::move(shape);
        player = adopt(std::move(b));
        motor.reset(new FirstPersonMotor(*this, player));
        applyGravity(motor->settings_.gravity);
        return player;
    }

    void applyGravity(double g) {
        world.setGravity(btVector3(0, sc(-g), 0));
        if (player != kNoBody) playerBody()->setGravity(btVector3(0, sc(-g), 0));
    }

    // Overlaps of a body that leaves the world end without an event.
    void forgetPairs(BodyId id) {
        std::erase_if(previous,
                      [id](std::uint64_t k) { return keyLow(k) == id || keyHigh(k) == id; });
    }

    void setEnabled(BodyId id, bool on) {
        Body& b = at(id);
        if (b.enabled == on) return;
        b.enabled = on;
        if (on) {
            insert(b);
            if (b.kind == BodyKind::Player) applyGravity(motor->settings_.gravity);
        } else {
            takeOut(b);
            forgetPairs(id);
        }
    }

    void remove(BodyId id) {
        Body& b = at(id);
        if (b.kind == BodyKind::Player)
            throw std::logic_error("the player's body cannot be removed; disable it instead");
        if (b.enabled) takeOut(b);
        forgetPairs(id);
        b.object.reset();
        b.shape.reset();
        b.live = false;
    }

    // The player and its front trigger turn to the same yaw every step: its rotation is worked
    // out once (the same bits as placement() gives).
    const btTransform& turnedTo(double yaw) {
        if (std::bit_cast<std::uint64_t>(yaw) != std::bit_cast<std::uint64_t>(turnYaw)) {
            turnYaw = yaw;
            turn = btTransform(yawRotation(yaw));
        }
        return turn;
    }
    btTransform placedAt(Vec3 p, double yaw) {
        btTransform t = turnedTo(yaw);
        t.setOrigin(toBt(p));
        return t;
    }

    void place(BodyId id, Vec3 position, double yaw) {
        requirePlacement(position, yaw);
        Body& b = at(id);
        if (b.kind == BodyKind::Player) return teleportPlayer(position, yaw);
        // Put back where it already is (the front trigger of a player standing still, an
        // agent's body at rest): its transform and its box stay as they are.
        if (b.placed && sameBits(*b.placed, position) && sameBits(b.yaw, yaw)) return;
        b.placed = position;
        const btTransform t = placedAt(position, yaw);
        b.object->setWorldTransform(t);
        b.object->setInterpolationWorldTransform(t);
        b.yaw = yaw;
        if (!b.enabled) return;
        const btBroadphaseProxy* proxy = b.object->getBroadphaseHandle();
        const bool ground = b.kind == BodyKind::Collider && probeMemo.valid;
        if (ground && inProbeBox(proxy->m_aabbMin, proxy->m_aabbMax)) probeMemo.valid = false;
        world.updateSingleAabb(b.object.get());
        if (ground && inProbeBox(proxy->m_aabbMin, proxy->m_aabbMax)) probeMemo.valid = false;
    }

    void teleportPlayer(Vec3 feet, double yaw) {
        requirePlacement(feet, yaw);
        btRigidBody* rb = playerBody();
        const btTransform t = placedAt(feet + Vec3{0, playerHalfHeight, 0}, yaw);
        rb->setWorldTransform(t);
        rb->setInterpolationWorldTransform(t);
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
        rb->setInterpolationLinearVelocity(btVector3(0, 0, 0));
        rb->setInterpolationAngularVelocity(btVector3(0, 0, 0));
        rb->clearForces();
        rb->activate(true);
        if (bodies[player - 1].enabled) world.updateSingleAabb(rb);
        motor->face(yaw);
    }

    void turnPlayer(double yaw) {
        btRigidBody* rb = playerBody();
        btTransform t = rb->getWorldTransform();
        t.setBasis(turnedTo(yaw).getBasis());
        rb->setWorldTransform(t);
        rb->setInterpolationWorldTransform(t);
    }

    Vec3 position(BodyId id) const {
        const Body& b = at(id);
        const Vec3 origin = toVec(b.object->getWorldTransform().getOrigin());
        return b.kind == BodyKind::Player ? origin - Vec3{0, playerHalfHeight, 0} : origin;
    }

    bool sweep(const btConvexShape& shape, StaticSweep& cb) const {
        const btTransform from(btQuaternion::getIdentity(), cb.m_convexFromWorld);
        const btTransform to(btQuaternion::getIdentity(), cb.m_convexToWorld);
        world.convexSweepTest(&shape, from, to, cb);
        return cb.hasHit();
    }

    struct Ground {
        bool hit = false;
        btVector3 normal{0, 1, 0};
    };

    // The last ground probe and the box it swept, widened. A player standing still asks the same
    // again every step: the answer stands while no collider was added, taken out, or moved in or
    // out of that box.
    struct ProbeMemo {
        bool valid = false;
        btVector3 centre{0, 0, 0};
        double drop = 0, minNormalY = 0;
        btVector3 lo{0, 0, 0}, hi{0, 0, 0};
        Ground ground;
    };
    ProbeMemo probeMemo;

    static bool sameVector(const btVector3& a, const btVector3& b) {
        return std::bit_cast<std::uint32_t>(a.x()) == std::bit_cast<std::uint32_t>(b.x()) &&
               std::bit_cast<std::uint32_t>(a.y()) == std::bit_cast<std::uint32_t>(b.y()) &&
               std::bit_cast<std::uint32_t>(a.z()) == std::bit_cast<std::uint32_t>(b.z());
    }
    bool inProbeBox(const btVector3& lo, const btVector3& hi) const {
        const ProbeMemo& m = probeMemo;
        return lo.x() <= m.hi.x() && hi.x() >= m.lo.x() && lo.y() <= m.hi.y() &&
               hi.y() >= m.lo.y() && lo.z() <= m.hi.z() && hi.z() >= m.lo.z();
    }

    // A sphere a little narrower than the capsule dropped from its centre to just below the feet.
    Ground probeGround(const btVector3& centre, const MotorSettings& cfg, double minNormalY) {
        const double drop = playerHalfHeight - groundSphere->getRadius() + cfg.groundProbe;
        ProbeMemo& m = probeMemo;
        if (m.valid && sameVector(m.centre, centre) && sameBits(m.drop, drop) &&
            sameBits(m.minNormalY, minNormalY))
            return m.ground;
        StaticSweep cb(centre, centre - btVector3(0, sc(drop), 0));
        Ground found;
        if (sweep(*groundSphere, cb) && cb.m_hitNormalWorld.y() >= minNormalY)
            found = {true, cb.m_hitNormalWorld};
        // Wide of the sphere's own box and its margin, so that no box the sweep looked at is
        // left out.
        const btScalar r = groundSphere->getRadius() + 0.5f;
        m = {true,
             centre,
             drop,
             minNormalY,
             centre - btVector3(r, sc(drop) + r, r),
             centre + btVector3(r, r, r),
             found};
        return found;
    }

    // Walking into a low edge: if the way ahead is blocked at the feet but clear one step
    // higher, and there is something to stand on up there, lift the body onto it.
    void stepUp(btRigidBody* rb, const btVector3& velocity, const MotorSettings& cfg,
                double minNormalY) const {
        constexpr btScalar kLift = 0.04f; // clears the floor the body rests in
        const btVector3 up(0, 1, 0);
        const btVector3 dir = velocity.normalized();
        const btScalar reach = velocity.length() * kStep + 0.04f;
        const btVector3 p = rb->getWorldTransform().getOrigin();

        StaticSweep ahead(p + up * kLift, p + up * kLift + dir * reach);
        if (!sweep(*sweepCapsule, ahead) || ahead.m_hitNormalWorld.y() >= minNormalY) return;

        StaticSweep rise(p + up * kLift, p + up * (kLift + sc(cfg.stepHeight)));
        const btVector3 top = sweep(*sweepCapsule, rise) ? rise.stop() : rise.m_convexToWorld;

        StaticSweep over(top, top + dir * reach);
        if (sweep(*sweepCapsule, over)) return; // a wall, not a step

        const btVector3 beyond = top + dir * (velocity.length() * kStep);
        StaticSweep down(beyond, btVector3(beyond.x(), p.y(), beyond.z()));
        if (!sweep(*sweepCapsule, down) || down.m_hitNormalWorld.y() <= 0) return;
        // The rounded foot may first land on the very edge, part way up: judge the edge itself.
        const double feet = p.y() - playerHalfHeight;
        if (down.m_hitPointWorld.y() - feet > cfg.stepHeight) return;
        const btScalar lift = down.stop().y() - p.y();
        if (lift <= 0.005f) return;

        btTransform t = rb->getWorldTransform();
        t.setOrigin(btVector3(p.x(), p.y() + lift + 0.002f, p.z()));
        rb->setWorldTransform(t);
        rb->setInterpolationWorldTransform(t);
    }

    btVector3 desiredVelocity(const FirstPersonMotor& m) const {
        double f = m.forward_, s = m.strafe_;
        const double len2 = f * f + s * s;
        if (len2 > 1) {
            const double len = std::sqrt(len2);
            f /= len;
            s /= len;
        }
        const MotorSettings& cfg = m.settings_;
        const double speed = m.run_ ? cfg.runSpeed : cfg.walkSpeed;
        const Vec3 forward{m.sinYaw_, 0, m.cosYaw_}, right{m.cosYaw_, 0, -m.sinYaw_};
        return toBt((forward * f + right * s) * speed);
    }

    void driveMotor() {
        FirstPersonMotor& m = *motor;
        if (m.stopMove_) return;
        const MotorSettings& cfg = m.settings_;
        btRigidBody* rb = playerBody();
        const double minNormalY = std::cos(cfg.maxSlopeDegrees * std::numbers::pi / 180.0);

        const Ground ground = probeGround(rb->getWorldTransform().getOrigin(), cfg, minNormalY);
        m.grounded_ = ground.hit;
        const btVector3 v = rb->getLinearVelocity();
        if (m.jumping_ && m.grounded_ && v.y() <= 0) m.jumping_ = false;
        const bool jump = m.jumpLatched_;
        m.jumpLatched_ = false;

        if (!m.grounded_ || m.jumping_) { // in the air the body keeps its momentum
            rb->setFriction(0);
            return;
        }
        const btVector3 desired = desiredVelocity(m);
        if (jump) {
            rb->setLinearVelocity(btVector3(desired.x(), sc(cfg.jumpSpeed), desired.z()));
            rb->setFriction(0);
            m.jumping_ = true;
            return;
        }
        // Cancel the downhill pull of gravity so slopes neither speed up nor creep.
        const btVector3 g = rb->getGravity();
        rb->applyCentralForce(-(g - ground.normal * g.dot(ground.normal)) * rb->getMass());
        if (desired.fuzzyZero()) {
            rb->setLinearVelocity(btVector3(0, std::min(v.y(), btScalar(0)), 0));
            rb->setFriction(sc(cfg.idleFriction));
            return;
        }
        stepUp(rb, desired, cfg, minNormalY);
        btVector3 along = desired - ground.normal * desired.dot(ground.normal);
        if (along.length2() > SIMD_EPSILON) along = along.normalized() * desired.length();
        rb->setLinearVelocity(along);
        rb->setFriction(0);
    }

    void collectOverlaps() {
        current.clear();
        const int manifolds = dispatcher.getNumManifolds();
        for (int i = 0; i < manifolds; ++i) {
            const btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(i);
            const auto a = static_cast<BodyId>(pm->getBody0()->getUserIndex());
            const auto b = static_cast<BodyId>(pm->getBody1()->getUserIndex());
            if (bodies[a - 1].kind != BodyKind::Volume && bodies[b - 1].kind != BodyKind::Volume)
                continue;
            // Boxes are padded for the broadphase; only points at negative distance touch.
            for (int j = 0; j < pm->getNumContacts(); ++j) {
                if (pm->getContactPoint(j).getDistance() < 0) {
                    current.push_back(pairKey(a, b));
                    break;
                }
            }
        }
        std::sort(current.begin(), current.end());
        current.erase(std::unique(current.begin(), current.end()), current.end());

        events.clear();
        emitMissing(previous, current, false);
        emitMissing(current, previous, true);
        previous.swap(current);
    }

    // One event for every pair of `from` that `in` lacks; both are sorted.
    void emitMissing(const std::vector<std::uint64_t>& from, const std::vector<std::uint64_t>& in,
                     bool entered) {
        auto j = in.begin();
        for (const std::uint64_t key : from) {
            while (j != in.end() && *j < key) ++j;
            if (j != in.end() && *j == key) continue;
            const BodyId lo = keyLow(key), hi = keyHigh(key);
            const bool loIsVolume = bodies[lo - 1].kind == BodyKind::Volume;
            events.push_back(loIsVolume ? OverlapEvent{lo, hi, entered}
                                        : OverlapEvent{hi, lo, entered});
        }
    }

    // Bullet keeps old points of a manifold and only slides them along with the bodies; deep in
    // a volume the narrow phase can go a step without a fresh point, so a stale one would keep a
    // pair "touching" after it has parted. Volume pairs start every step empty; every pair that
    // can reach the broadphase has an awake side, so each of them is tested again in the step.
    void clearVolumeContacts() {
        const int manifolds = dispatcher.getNumManifolds();
        for (int i = 0; i < manifolds; ++i) {
            btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(i);
            const auto a = static_cast<BodyId>(pm->getBody0()->getUserIndex());
            const auto b = static_cast<BodyId>(pm->getBody1()->getUserIndex());
            if (bodies[a - 1].kind == BodyKind::Volume || bodies[b - 1].kind == BodyKind::Volume)
                pm->clearManifold();
        }
    }

    void step() {
        if (motor && bodies[player - 1].enabled) driveMotor();
        clearVolumeContacts();
        // Removals reorder the world's objects; visit the awake ones in its order.
        std::sort(awake.begin(), awake.end(),
                  [](const btCollisionObject* a, const btCollisionObject* b) {
                      return a->getWorldArrayIndex() < b->getWorldArrayIndex();
                  });
        world.stepSimulation(kStep, 1, kStep);
        rebalanceFixedBoxes();
        collectOverlaps();
        ++steps;
    }

    // New static bodies join the broadphase's tree of fixed boxes one by one, each beside the
    // nearest; a scene's worth added in file order makes a long chain that every sweep and move
    // near its end walks down. Once the fixed set has grown by a good part it is rebuilt whole.
    void rebalanceFixedBoxes() {
        btDbvt& fixed = broadphase.m_sets[1];
        if (fixed.m_leaves < 64 || fixed.m_leaves < fixedLeavesBalanced + fixedLeavesBalanced / 4)
            return;
        fixed.optimizeTopDown();
        fixedLeavesBalanced = fixed.m_leaves;
        probeMemo.valid = false; // the sweep meets the boxes in another order now
    }
};

} // namespace detail

// --- FirstPersonMotor -------------------------------------------------------------------------

void FirstPersonMotor::setSettings(const MotorSettings& s) {
    const double values[] = {s.walkSpeed,  s.runSpeed,    s.jumpSpeed,   s.gravity,
                             s.stepHeight, s.groundProbe, s.chestHeight, s.idleFriction};
    for (const double v : values)
        if (!std::isfinite(v) || v < 0)
            throw std::invalid_argument("motor settings must be finite and not negative");
    if (!(s.maxSlopeDegrees > 0 && s.maxSlopeDegrees < 90))
        throw std::invalid_argument("motor maxSlopeDegrees must lie between 0 and 90");
    settings_ = s;
    core_->applyGravity(s.gravity);
}

void FirstPersonMotor::setMoveInput(double forward, double strafe, bool run) {
    const auto axis = [](double v) { return std::isfinite(v) ? std::clamp(v, -1.0, 1.0) : 0.0; };
    forward_ = axis(forward);
    strafe_ = axis(strafe);
    run_ = run;
}

void FirstPersonMotor::face(double yaw) {
    yaw_ = yaw;
    sinYaw_ = std::sin(yaw);
    cosYaw_ = std::cos(yaw);
}

void FirstPersonMotor::setYaw(double yaw) {
    if (!std::isfinite(yaw)) throw std::invalid_argument("yaw must be finite");
    face(yaw);
    core_->turnPlayer(yaw);
}

void FirstPersonMotor::setStopMove(bool stop) {
    stopMove_ = stop;
    // The fixed update will not run to stop a walk in progress, so friction has to.
    if (stop) core_->playerBody()->setFriction(sc(settings_.idleFriction));
}

Vec3 FirstPersonMotor::position() const {
    return core_->position(body_);
}
Vec3 FirstPersonMotor::velocity() const {
    return toVec(core_->playerBody()->getLinearVelocity());
}
Vec3 FirstPersonMotor::forward() const {
    return {sinYaw_, 0, cosYaw_};
}

Vec3 FirstPersonMotor::frontPoint(double distance) const {
    return position() + Vec3{0, settings_.chestHeight, 0} + forward() * distance;
}

void FirstPersonMotor::teleport(Vec3 feet, double yaw) {
    core_->teleportPlayer(feet, yaw);
}

// --- PhysicsWorld -----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : core_(std::make_unique<detail::WorldCore>()) {}
PhysicsWorld::~PhysicsWorld() = default;
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

BodyId PhysicsWorld::addCollider(const ShapeDesc& shape, Vec3 position, double yaw) {
    auto s = makeShape(shape);
    requirePlacement(position, yaw);
    const BodyId id = core_->addStatic(std::move(s), placement(position, yaw), yaw);
    detail::Body& b = core_->at(id);
    b.desc = shape;
    b.at = position;
    return id;
}

double PhysicsWorld::floorBelow(Vec3 p, double limit) const {
    double floor = 0;
    for (const detail::Body& b : core_->bodies) {
        if (!b.live || !b.enabled || !b.desc) continue;
        const ShapeDesc& s = *b.desc;
        const double half = s.kind == ShapeKind::Box      ? s.halfExtents.y
                            : s.kind == ShapeKind::Sphere ? s.radius
                                                          : s.height / 2;
        const double top = b.at.y + half;
        if (top > limit + 0.01 || top <= floor) continue;
        const Vec3 d = p - b.at;
        bool under = false;
        if (s.kind == ShapeKind::Box) {
            const double c = std::cos(b.yaw), sn = std::sin(b.yaw);
            under = std::abs(d.x * c - d.z * sn) <= s.halfExtents.x &&
                    std::abs(d.x * sn + d.z * c) <= s.halfExtents.z;
        } else {
            under = std::hypot(d.x, d.z) <= s.radius;
        }
        if (under) floor = top;
    }
    return floor;
}

BodyId PhysicsWorld::addGround(double height) {
    requirePlacement({0, height, 0}, 0);
    return core_->addStatic(std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0),
                            placement({0, height, 0}, 0), 0);
}

BodyId PhysicsWorld::addVolume(const ShapeDesc& shape, Vec3 position, double yaw,
                               VolumeOptions options) {
    return core_->addVolume(shape, position, yaw, options);
}

BodyId PhysicsWorld::addPlayer(double radius, double height, Vec3 feet) {
    return core_->addPlayer(radius, height, feet);
}

void PhysicsWorld::removeBody(BodyId id) {
    core_->remove(id);
}
void PhysicsWorld::setEnabled(BodyId id, bool enabled) {
    core_->setEnabled(id, enabled);
}
bool PhysicsWorld::enabled(BodyId id) const {
    return core_->at(id).enabled;
}
bool PhysicsWorld::contains(BodyId id) const {
    return id != kNoBody && id <= core_->bodies.size() && core_->bodies[id - 1].live;
}
BodyKind PhysicsWorld::kind(BodyId id) const {
    return core_->at(id).kind;
}

void PhysicsWorld::setTransform(BodyId id, Vec3 position, double yaw) {
    core_->place(id, position, yaw);
    if (detail::Body& b = core_->at(id); b.desc) b.at = position;
}
Vec3 PhysicsWorld::position(BodyId id) const {
    return core_->position(id);
}
double PhysicsWorld::yaw(BodyId id) const {
    const detail::Body& b = core_->at(id);
    return b.kind == BodyKind::Player ? core_->motor->yaw() : b.yaw;
}

bool PhysicsWorld::hasPlayer() const {
    return core_->player != kNoBody;
}

FirstPersonMotor& PhysicsWorld::motor() {
    if (!core_->motor) throw std::logic_error("the world has no player body");
    return *core_->motor;
}
const FirstPersonMotor& PhysicsWorld::motor() const {
    return const_cast<PhysicsWorld*>(this)->motor();
}

void PhysicsWorld::step() {
    core_->step();
}
const std::vector<OverlapEvent>& PhysicsWorld::events() const {
    return core_->events;
}
bool PhysicsWorld::overlapping(BodyId a, BodyId b) const {
    return std::binary_search(core_->previous.begin(), core_->previous.end(), pairKey(a, b));
}
std::uint64_t PhysicsWorld::stepCount() const {
    return core_->steps;
}

} // namespace village
