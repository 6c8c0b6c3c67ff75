#pragma once
// A scene file read and checked, before anything of it exists: its objects with their
// components and its scripts, as plain data (engine/scene_schema.h reads it, engine/scene_build.h
// makes the scene of it). Every value has passed its checks; a refused one leaves the default,
// as the scene is still built to find the problems the later steps would tell.
//
// The `line` fields are where a part was written, for the problems only the built scene can
// find (a body the physics refuses, an agent off the navigation mesh, a wire to no object); 0
// where the part was not given or was refused.

#include "engine/agent.h"
#include "engine/controller.h"
#include "engine/object.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace village {

using Line = std::uint32_t;

struct CameraDesc : Camera {
    Line followLine = 0;
};

struct ClipDesc {
    double length = 0; // seconds
    bool loop = false;
    bool autoplay = false;
};

struct AnimEventDesc {
    std::string call;
    double time = 0; // seconds from the state's start
    Line line = 0;
};
struct AnimStateDesc {
    std::string name;
    std::string trigger;
    double length = 0;                 // seconds
    std::vector<AnimEventDesc> events; // by time
};
struct AnimatorDesc {
    std::vector<std::string> bools;
    std::vector<std::string> triggers;
    std::vector<AnimStateDesc> states;
};

struct TextDesc { // a label's or an input's text
    std::string text;
};

struct AgentDesc {
    double speed = NavAgentSettings{}.speed;
    double acceleration = NavAgentSettings{}.acceleration;
    double radius = NavAgentSettings{}.radius;
    double height = NavAgentSettings{}.height;
    double stoppingDistance = AgentSettings{}.stoppingDistance;
    Line line = 0;
};

struct LookDesc : Look {
    std::string shapeName; // as written, "" for the default
    std::string meshName;  // as written; Look::mesh is the file found beside the scene
    // The keys of its anims table, told apart from the animator's names once all objects are read.
    std::vector<std::pair<std::string, Line>> animKeys;
    Line animLine = 0, withLine = 0, unlessLine = 0;
};

struct WidgetDesc : Widget {
    std::string kindName;
    std::optional<std::uint32_t> ownColor;
};

struct VolumeDesc : Volume {
    std::string shapeName;
    Line line = 0;
};

// Only a controller that passed every check is kept; the player's body is its object's collider.
struct ControllerDesc : ControllerSettings {
    std::string frontName;
    int front = -1; // the object of its front volume, -1 for none
};

struct ButtonDesc {
    std::string binding; // "scMenu.btnSave"
    std::string script, operation;
    Line line = 0;
};

struct ObjectDesc {
    // Its parts start empty without the whole being cleared first: a scene has hundreds.
    ObjectDesc() {} // not "= default", which would clear all of it first
    std::string name;
    Line line = 0;
    std::optional<bool> active;
    std::string parentName;
    int parent = -1; // index in SceneDesc::objects, -1 for none
    Line parentLine = 0;
    std::optional<Vec3> position;
    std::optional<double> yaw; // degrees
    std::optional<int> probes;
    std::optional<CameraDesc> camera;
    std::optional<ClipDesc> clip;
    std::optional<AnimatorDesc> animator;
    std::optional<TextDesc> label;
    std::optional<TextDesc> input;
    std::optional<AgentDesc> agent;
    std::optional<LookDesc> look;
    std::optional<WidgetDesc> ui;
    std::optional<VolumeDesc> volume; // a trigger volume or a solid collider
    std::optional<ControllerDesc> controller;
    std::optional<ButtonDesc> button;
};

// A value of a script's wire or values table as it was written: its meaning depends on the
// field it goes to, which only the script itself tells.
struct WrittenValue {
    enum class Kind : std::uint8_t { Integer, Float, Boolean, Text, List, Other };
    Kind kind = Kind::Other;
    std::int64_t integer = 0;
    double number = 0;
    bool flag = false;
    std::string text;
    std::vector<WrittenValue> items; // a list's, each a text or Other
    Line line = 0;
};
struct WrittenEntry {
    std::string key;
    Line keyLine = 0;
    WrittenValue value;
};

struct ScriptDesc {
    std::string scriptClass;
    std::string objectName;
    int object = -1; // index in SceneDesc::objects
    Line line = 0, classLine = 0, objectLine = 0;
    std::optional<std::vector<WrittenEntry>> wire;
    std::optional<std::vector<WrittenEntry>> values;
};

struct SceneDesc {
    std::vector<ObjectDesc> objects; // in the order of the file
    std::vector<ScriptDesc> scripts; // each class once
};

} // namespace village
