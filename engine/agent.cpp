#include "engine/agent.h"

#include "engine/object.h"
#include "engine/scene.h"

#include <cmath>
#include <limits>

namespace village {

void NavAgent::setDestination(Vec3 target) {
    if (!crowd_ || owner_.gone()) return;
    crowd_->setDestination(id_, target);
}

double NavAgent::remainingDistance() const {
    if (!crowd_ || owner_.gone()) return std::numeric_limits<double>::quiet_NaN();
    return crowd_->remainingDistance(id_);
}

void NavAgent::follow() {
    if (!crowd_ || owner_.gone()) return;
    const Vec3 feet = crowd_->position(id_);
    const Vec3 v = crowd_->velocity(id_);
    owner_.placeAt(feet);
    if (v.x * v.x + v.z * v.z > 1e-4) owner_.setYaw(std::atan2(v.x, v.z));
    if (const std::uint32_t body = owner_.body()) {
        const double lift = owner_.volume() ? owner_.volume()->size.y / 2 : 0;
        owner_.scene().physics().setTransform(body, feet + Vec3{0, lift, 0}, owner_.yaw());
    }
}

} // namespace village
