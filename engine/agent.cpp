/*
 * Passes a script's path requests to the crowd and, once the crowd has moved, copies the agent's
 * position and facing back onto its object and physics body. Without a crowd, or once its object
 * is gone, an agent drops destinations and answers NaN or false. Separately, a list of objects is
 * turned into the solids, ground and agent size for a navigation mesh.
 */
#include "engine/agent.h"

#include "engine/object.h"
#include "engine/scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace village {

namespace {
// Bit for bit: atan2 tells -0 from +0.
bool sameBits(Vec3 a, Vec3 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

void NavAgent::setDestination(Vec3 target) {
    if (!crowd_ || owner_.gone()) return;
    crowd_->setDestination(id_, target);
}

double NavAgent::remainingDistance() const {
    if (!crowd_ || owner_.gone()) return std::numeric_limits<double>::quiet_NaN();
    return crowd_->remainingDistance(id_);
}

bool NavAgent::within(double metres) const {
    return crowd_ && !owner_.gone() && crowd_->within(id_, metres);
}

void NavAgent::follow() {
    if (!crowd_ || owner_.gone()) return;
    const Vec3 feet = crowd_->position(id_);
    const Vec3 v = crowd_->velocity(id_);
    owner_.placeAt(feet);
    // Below a speed of 0.01 (squared, 1e-4) the direction means little, so the object keeps its
    // last yaw.
    if (v.x * v.x + v.z * v.z > 1e-4) {
        // Walking straight on, the crowd keeps the velocity to the bit: so is the facing.
        if (!sameBits(v, headingOf_)) {
            // Yaw 0 looks along +z: a velocity of (1, 0, 0) gives pi/2.
            headingOf_ = v;
            heading_ = std::atan2(v.x, v.z);
        }
        owner_.setYaw(heading_);
    }
    if (const std::uint32_t body = owner_.body()) {
        // A volume 1.8 high puts the body's centre 0.9 above the feet.
        const double lift = owner_.volume() ? owner_.volume()->size.y / 2 : 0;
        owner_.scene().physics().setTransform(body, feet + Vec3{0, lift, 0}, owner_.yaw());
    }
}

SceneNavigation sceneNavigation(const std::vector<Object*>& objects) {
    SceneNavigation nav;
    nav.settings.agentRadius = 0;
    nav.settings.agentHeight = 0;
    // The bounds start inside out, so the first widen() sets them.
    Vec3 lo{1e30, 0, 1e30}, hi{-1e30, 0, -1e30};
    auto widen = [&](Vec3 p, double r) {
        lo.x = std::min(lo.x, p.x - r), lo.z = std::min(lo.z, p.z - r);
        hi.x = std::max(hi.x, p.x + r), hi.z = std::max(hi.z, p.z + r);
    };
    for (Object* o : objects) {
        // Done before the filters below, so triggers and inactive objects stretch the ground too.
        widen(o->position(), 3);
        if (const NavAgent* a = o->agent()) {
            nav.settings.agentRadius = std::max(nav.settings.agentRadius, a->settings().nav.radius);
            nav.settings.agentHeight = std::max(nav.settings.agentHeight, a->settings().nav.height);
            continue;
        }
        const Volume* v = o->volume();
        if (!v || v->trigger || o->controller() || !o->activeInHierarchy()) continue;
        Vec3 half = v->size * 0.5;
        // A sphere takes its radius from size.x alone: size.x 2 gives a half extent of 1 on each
        // axis.
        if (v->shape == ShapeKind::Sphere) half = {half.x, half.x, half.x};
        if (v->shape == ShapeKind::Capsule || v->shape == ShapeKind::Cylinder)
            half = {half.x, half.y, half.x};
        nav.geometry.solids.push_back({o->position(), half, o->yaw()});
        widen(o->position(), std::max(half.x, half.z) + 3);
    }
    // With no agent radius above zero, the default settings replace both radius and height.
    if (nav.settings.agentRadius == 0) nav.settings = NavMeshSettings{};
    nav.geometry.groundMin = lo;
    nav.geometry.groundMax = hi;
    return nav;
}

} // namespace village
