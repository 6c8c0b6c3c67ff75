#include "app/spot.h"

#include "engine/controller.h"
#include "engine/object.h"
#include "engine/scene.h"

#include <cmath>
#include <numbers>

namespace village {

bool spotFacing(const FirstPersonController& player, Object& target, Vec3& feet, double& yaw) {
    const Volume* v = target.volume();
    if (!v || !target.body() || &target == &player.body() || &target == player.frontVolume())
        return false;
    const double facing = target.yaw();
    const Vec3 out{std::sin(facing), 0, std::cos(facing)};
    const double depth = v->shape == ShapeKind::Box ? v->size.z / 2 : v->size.x / 2;
    // A collider's face is reached 5 cm deep; a volume is entered to its centre.
    const double ahead = player.settings().frontDistance + (v->trigger ? 0.0 : depth - 0.05);
    const Vec3 at = target.position();
    feet = at + out * ahead;
    Scene& scene = target.scene();
    scene.syncBodies(); // what was hidden since the last step stands no more
    // A roof under an object standing on it counts; anything higher does not.
    feet.y = scene.physics().floorBelow(feet, at.y - v->size.y / 2);
    yaw = facing + std::numbers::pi;
    return true;
}

} // namespace village
