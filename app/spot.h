#pragma once
// Where a play-test puts the player to reach a thing (`goto` in a scenario).

#include "engine/math.h"

namespace village {

class FirstPersonController;
class Object;

// Where to stand so that the front volume touches the target: in front of a collider, facing
// it across its front face (the target's own facing), standing on whatever is under that spot,
// or, for a volume, with the front volume at its centre. False when the target has no shape to
// touch, or is the player's own body or front volume.
bool spotFacing(const FirstPersonController& player, Object& target, Vec3& feet, double& yaw);

} // namespace village
