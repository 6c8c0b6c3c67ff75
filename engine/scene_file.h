#pragma once
// The scene file: one TOML file per scene, listing objects with their components and the
// scripts with the object each sits on.
//
//   [[object]]
//   name = "camMain"                  # unique in the scene
//   active = true                     # default true
//   parent = "panelMenu"              # a hidden parent hides it on screen
//   position = [0.0, 1.6, 0.0]        # metres; y is up
//   yaw = 90                          # degrees about the vertical axis; 0 faces +z
//   camera = { depth = 1, position = [8, 1.7, 8], target = [8, 1.5, 11] }  # a fixed pose, or
//   camera = { depth = 0, follow = "RigidBodyFPSController", offset = [0, 1.6, 0] }
//   camera = { depth = 5, follow = "RigidBodyFPSController", offset = [0, 1.7, 1.4],
//              target = [0, 1.6, 0] }        # following, looking at a point of the followed
//            # every camera has a pose: position and target, or follow (with an offset)
//   clip = { length = 0.45, loop = false, autoplay = false }  # seconds; autoplay: starts when
//                                                            # the scene loads, if shown
//   animator = { bools = ["isWalk"], triggers = ["isJump"],
//                states = [{ name = "ston", trigger = "isSton", length = 6.0,  # seconds
//                            events = [{ time = 1.5, call = "takeston" }] }] }
//                # a trigger starts its state; an event calls the operation of that name on
//                # the object's scripts in the frame its time falls in
//   label = { text = "" }
//   input = { text = "" }
//   button = { on_click = "scMenu.btnSave" }
//   volume = { shape = "box", size = [1, 2, 1] }  # a trigger volume; shapes: box, sphere,
//   collider = { shape = "box", size = [4, 3, 4] } # capsule, cylinder; size in metres
//   look = { model = "house", texture = "mudbrick", size = [7, 4, 6], offset = [0, 0, 0],
//            color = "#f0e4d0" }  # for the hosts that draw: a model of the art, its texture
//            # ("" for its own) and a tint; size in metres, offset from the position
//   look = { model = "bodyRobe", texture = "robeHealer", size = [0.7, 1.85, 0.7],
//            props = [{ point = "head", model = "headBeard", texture = "faceA",
//                       color = "#ffffff" }],  # more models on the model's attach points
//            anim = "pAnim", anims = { idle = "idle", moving = "walk", isTalk = "talk" },
//            tag = "Pir", with = "pirStand" }
//            # anims: the animator's flags and triggers (its own, or anim's) to clips; idle
//            # plays when nothing else does, moving while it goes somewhere; with/unless: drawn
//            # only while that object is shown / is not; tag: a name above it
//   look = { model = "door", swing = 95, quality = 2, anims = { isDor = "swing" } }
//            # swing: degrees a door turns open; quality: the lowest level it is drawn at
//   look = { shape = "box", mesh = "art/house.obj" }  # the older looks: a mesh file beside the
//            # scene file, or a shape: box, sphere, cylinder, capsule, cone, plane, person (a
//            # body, a head, the tag above), none (a solid thing another object draws)
//   ui = { kind = "button", rect = [540, 300, 200, 50], caption = "Play", line = "",
//          color = "#304050" }  # kind: panel, button, label, input or image (button exactly
//            # for an object with a button, input for one with an input); a widget's place on
//            # the 1280x720 canvas; without a rect it gets the next slot
//   controller = { front = "frontTrigger", walk_speed = 4.0, run_speed = 8.0, jump_speed = 5.0,
//                  gravity = 9.81, x_sensitivity = 2.0, y_sensitivity = 2.0 }
//   agent = { speed = 1.6, acceleration = 8.0, radius = 0.4, height = 1.8,
//             stopping_distance = 0.5 }  # m, m/s, m/s²: walks the object over the navigation
//             # mesh, which is built from the shown colliders and the ground when the scene loads
//             # (or read from its bake, engine/nav/nav_cache.h); its position is its feet, its
//             # collider goes with it
//
//   [[script]]
//   class = "scPlayer"
//   object = "RigidBodyFPSController"
//   wire = { fps = "RigidBodyFPSController" }     # fields whose object has another name
//   wire = { wayPoints = ["p1", "p2"] }           # a list of points, named in order
//   values = { cpuname = ["Arash", "Dara"] }      # the designers' settings: public numbers,
//                                                 # flags, texts and text lists
//
// The loader checks everything before the first frame and reports every problem at once, each
// as "file:line: what is wrong". Every number must be finite and within what it sets:
// coordinates within 100 km, yaw within ±3600°, clip lengths up to a day, camera depths within a
// million, probes up to 1000, sizes above 0 and up to 10 km (a look's from 0: it may be flat),
// speeds and gravity above 0 and up to 1000, look sensitivities above 0 and up to 100, the front
// volume's offsets from 0 to 100 m, a look's swing within ±360° and its quality from 0 to 5.
// A file over 16 MiB, a line with more than 128 dots (a key of that many parts) or values nested
// more than 32 deep is refused before it is parsed.

#include "engine/registry.h"
#include "engine/scene.h"

#include <filesystem>
#include <string>
#include <vector>

namespace village {

class SceneDoc;

// The same from a scene's document (engine/scene_doc.h), with path used only in messages.
std::vector<std::string> loadSceneDoc(const SceneDoc& doc, const std::string& path, Scene& scene,
                                      const ScriptRegistry& scripts);

// A bake of the file (engine/scene_doc.h) in one of bakedFolders, made from its text as it is
// now, is read in place of the text.
std::vector<std::string> loadSceneFile(const std::filesystem::path& path, Scene& scene,
                                       const ScriptRegistry& scripts,
                                       const std::vector<std::filesystem::path>& bakedFolders = {});

// The same from text, with path used only in messages.
std::vector<std::string> loadSceneText(std::string_view text, const std::string& path, Scene& scene,
                                       const ScriptRegistry& scripts);

} // namespace village
