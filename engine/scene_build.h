#pragma once
// Makes the scene a checked description tells (engine/scene_desc.h): its objects and their
// components, the bodies, the navigation mesh, the scripts wired, the buttons and the animation
// events bound. What only the built scene can tell (a body the physics refuses, an agent off the
// navigation mesh, a wire to no object) is added to problems, with the line the description
// keeps for it.

#include "engine/registry.h"
#include "engine/scene.h"
#include "engine/scene_desc.h"
#include "engine/scene_schema.h"

namespace village {

void buildScene(SceneDesc&& desc, Scene& scene, const ScriptRegistry& scripts,
                SceneProblems& problems);

} // namespace village
