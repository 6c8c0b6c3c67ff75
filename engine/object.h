#pragma once
// Scene objects and their components.
//
//   Object      a named thing of the scene: active flag, parent, position, facing, components
//   Camera      depth: the shown camera of highest depth is the one on screen
//   Clip        an audio source: play from the start, stop, is-playing, start count
//   Animator    declared boolean parameters and triggers, with fire counts; states that a
//               trigger starts, of a given length, with named events at given times
//   Label       a text on screen; TextInput a text the player types
//   Button      a widget bound to one operation of a script
//   Volume      a collider or trigger volume: its shape and size
//   NavAgent    a path-finding agent that walks the object over the navigation mesh
//
// The scene owns every object for its whole life. Destroying marks an object gone: references
// to it stay valid, read it as missing, and every operation on it does nothing.

#include "engine/agent.h"
#include "engine/math.h"
#include "engine/physics/physics_world.h"
#include "engine/time.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace village {

class Object;
class Scene;
class Script;
class FirstPersonController;

using ObjectId = std::uint32_t;

// Where a camera stands: fixed (position, looking at target) or following an object (offset in
// the object's own frame; it looks along the object's facing, and the player's camera also along
// the controller's pitch). The engine only keeps this for the hosts that draw.
struct Camera {
    int depth = 0;
    std::optional<Vec3> position; // fixed pose
    std::optional<Vec3> target;   // with follow: a point in the followed object's frame
    std::string follow;           // the followed object's name, "" for none
    Vec3 offset{};
};

// What an object looks like on screen: scene data for the hosts that draw, never read by the game.
// None: a solid thing drawn by another object (a villager's collider, his figure on his own
// object, which the scripts turn). A model names a piece of the game's art (a generated mesh or
// a baked figure) and replaces the shape; the host that draws knows the names and tells an
// unknown one by the look's `where`.
enum class LookShape : std::uint8_t { Box, Sphere, Cylinder, Capsule, Cone, Plane, Person, None };
// A model carried on one of the model's attach points: a head, a beard, a cap.
struct LookProp {
    std::string point;
    std::string model;
    std::string texture;            // "" for the model's own
    std::uint32_t color = 0xffffff; // a tint, 0xRRGGBB
};
// What plays while an animator's flag is on or after its trigger fired: `from` is a flag, a
// trigger, "idle" (nothing else plays) or "moving" (the object is going somewhere).
struct LookAnim {
    std::string from;
    std::string clip;
};
struct Look {
    LookShape shape = LookShape::Box;
    Vec3 size{1, 1, 1};             // full extents in metres, like a volume's
    Vec3 offset{};                  // from the object's position, in its own frame
    std::uint32_t color = 0x808080; // 0xRRGGBB; a model's tint
    std::string mesh;               // a mesh file, beside the scene file; replaces the shape
    std::string model;              // a model of the art; replaces the shape
    std::string texture;            // its texture, "" for the model's own
    std::vector<LookProp> props;
    std::vector<LookAnim> anims;
    double swing = 0;   // degrees a door turns on its hinge when it opens
    int quality = 0;    // the lowest quality level it is drawn at
    std::string with;   // drawn only while this object is shown, "" for always
    std::string unless; // not drawn while this object is shown
    std::string tag;    // a name tag above it
    std::string anim;   // the object whose animator moves it, "" for its own
    std::string where;  // "file:line" of the look, for art that will not load
};

// Where a widget sits on the 1280×720 canvas, and the caption of a button or picture.
// What a widget is on screen, as its scene says (`ui.kind`).
enum class WidgetKind : std::uint8_t { panel, button, label, input, image };
std::optional<WidgetKind> widgetKindFromName(std::string_view name);

struct Widget {
    WidgetKind kind = WidgetKind::image;
    int x = 0, y = 0, w = 0, h = 0;
    std::string caption;
    std::string line; // a generated picture's line of text under its title
    std::uint32_t color = 0x304050;
    bool colored = false; // a colour of its own: a group inside a panel is drawn as a card
};

class Clip {
public:
    Clip(Object& owner, Time length, bool loop, bool autoplay)
        : owner_(owner), length_(length), loop_(loop), autoplay_(autoplay) {}

    void play();            // from the start, also when already playing
    void stop();            // nothing when not playing
    bool isPlaying() const; // until its length has passed, or until stopped when looping
    int starts() const { return starts_; }
    Time length() const { return length_; }
    bool loops() const { return loop_; }
    bool autoplay() const { return autoplay_; } // starts when the scene loads, if shown
    Object& object() const { return owner_; }

private:
    Object& owner_;
    Time length_;
    bool loop_;
    bool autoplay_;
    bool playing_ = false;
    Time startedAt_ = 0;
    int starts_ = 0;
};

using OperationFn = void (*)(Script&);

// An animation event: when its state passes `at`, the bound operation of one of the object's
// scripts runs, in the frame that time falls in.
struct AnimEvent {
    Time at = 0; // from the state's start
    std::string call;
    Script* target = nullptr;
    OperationFn invoke = nullptr;
};

// An animation state that a trigger starts (again from its beginning if it is playing).
struct AnimState {
    std::string name;
    std::string trigger;
    Time length = 0;
    std::vector<AnimEvent> events; // by time
};

class Animator {
public:
    Animator(Object& owner, std::vector<std::string> bools, std::vector<std::string> triggers);

    void setBool(std::string_view param, bool value);
    bool getBool(std::string_view param) const;
    void fire(std::string_view trigger);
    int fires(std::string_view trigger) const;
    bool hasBool(std::string_view param) const;
    bool hasTrigger(std::string_view trigger) const;
    Object& object() const { return owner_; }

    // States; the loader adds them and binds their events before the first frame.
    void addState(AnimState s) { states_.push_back({std::move(s)}); }
    std::vector<AnimState*> states();
    bool hasStates() const { return !states_.empty(); }
    bool playing(std::string_view state) const;
    // Runs the events that the playing states have passed by now; ends the states whose length
    // has passed. The frame loop calls it once a frame.
    void advance();

    // For hosts that show the animation: the declared parameters and triggers, by index.
    std::size_t boolCount() const { return params_.size(); }
    const std::string& boolName(std::size_t i) const { return params_[i].name; }
    bool boolValue(std::size_t i) const { return params_[i].value; }
    std::size_t triggerCount() const { return triggers_.size(); }
    const std::string& triggerName(std::size_t i) const { return triggers_[i].name; }
    int triggerFires(std::size_t i) const { return triggers_[i].fires; }

private:
    struct Playing {
        AnimState state;
        bool on = false;
        Time startedAt = 0;
        std::size_t next = 0; // the first event not yet run
    };

    struct Param {
        std::string name;
        bool value = false;
    };
    struct Trigger {
        std::string name;
        int fires = 0;
    };
    Param* param(std::string_view name);
    const Param* param(std::string_view name) const;
    Trigger* trigger(std::string_view name);
    const Trigger* trigger(std::string_view name) const;

    Object& owner_;
    std::vector<Param> params_;
    std::vector<Trigger> triggers_;
    std::vector<Playing> states_;
};

// A text on an object; a label shows it, a text input is where the player types it.
// Its text is always UTF-8: a byte that is not is shown as U+FFFD.
class Text {
public:
    Text(Object& owner, std::string text, std::size_t maxChars = 0);
    const std::string& text() const { return text_; }
    void setText(std::string_view text);
    Object& object() const { return owner_; }

private:
    Object& owner_;
    std::string text_;
    std::size_t maxChars_; // 0: any length
};

class Label final : public Text {
public:
    using Text::Text;
};

// Keeps at most kMaxChars characters: the profile name is typed here and shown on panels, the
// narrowest of which (the race's end panel, "You: " and the name in 220 pixels) shows about 16
// letters of the 18-pixel font.
class TextInput final : public Text {
public:
    static constexpr std::size_t kMaxChars = 16;
    TextInput(Object& owner, std::string text) : Text(owner, std::move(text), kMaxChars) {}
};

struct Button {
    Script* target = nullptr;
    OperationFn operation = nullptr;
    std::string binding; // "scMenu.btnSave", for the trace and for messages
};

struct Volume {
    ShapeKind shape = ShapeKind::Box;
    Vec3 size{1, 1, 1};  // full extents in metres: box x/y/z; sphere x = diameter; capsule and
                         // cylinder x = diameter, y = height
    bool trigger = true; // a trigger volume lets bodies pass; otherwise a solid collider
};

class Object {
public:
    Object(Scene& scene, ObjectId id, std::string name);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    const std::string& name() const { return name_; }
    ObjectId id() const { return id_; }
    Scene& scene() const { return *scene_; }

    // Active flag. A hidden parent hides its children on screen, but their own flag stays.
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void show() { setActive(true); }
    void hide() { setActive(false); }
    void setActive(bool on);
    bool gone() const { return gone_; }
    void destroy(); // also ends the sequences of the scripts that sit on it

    Object* parent() const { return parent_; }
    void setParent(Object* parent) { parent_ = parent; }

    Vec3 position() const { return position_; }
    void setPosition(Vec3 p);               // a move the trace shows
    void placeAt(Vec3 p) { position_ = p; } // the physics' own moves, too frequent to trace
    double yaw() const { return yaw_; }     // radians about the vertical axis; 0 faces +z
    void setYaw(double yaw) { yaw_ = yaw; }
    void lookAt(Vec3 point);

    // Components; nullptr when the object has none.
    Camera* camera() { return camera_ ? &*camera_ : nullptr; }
    Clip* clip() { return clip_.get(); }
    Animator* animator() { return animator_.get(); }
    Label* label() { return label_.get(); }
    TextInput* input() { return input_.get(); }
    Button* button() { return button_ ? &*button_ : nullptr; }
    Volume* volume() { return volume_ ? &*volume_ : nullptr; }
    NavAgent* agent() { return agent_.get(); }
    const Look* look() const { return look_ ? &*look_ : nullptr; }
    const Widget* widget() const { return widget_ ? &*widget_ : nullptr; }
    FirstPersonController* controller() { return controller_.get(); }
    std::uint32_t body() const { return body_; } // its physics body, 0 when it has none
    const std::vector<Script*>& scripts() const { return scripts_; }

    // Reflection probes that the graphics presets add and remove.
    int probes() const { return probes_; }
    void addProbe();
    void removeProbe();

    // Building the scene; the loader calls these before the first frame.
    void addCamera(Camera c) { camera_ = c; }
    void addClip(Time length, bool loop, bool autoplay) {
        clip_ = std::make_unique<Clip>(*this, length, loop, autoplay);
    }
    void addAnimator(std::vector<std::string> bools, std::vector<std::string> triggers);
    void addLabel(std::string text) { label_ = std::make_unique<Label>(*this, std::move(text)); }
    void addInput(std::string text) {
        input_ = std::make_unique<TextInput>(*this, std::move(text));
    }
    void addButton(Button b) { button_ = std::move(b); }
    void addVolume(Volume v) { volume_ = v; }
    void addAgent(const AgentSettings& s) { agent_ = std::make_unique<NavAgent>(*this, s); }
    void addLook(Look l) { look_ = std::move(l); }
    void addWidget(Widget w) { widget_ = std::move(w); }
    void addController(std::unique_ptr<FirstPersonController> c);
    void attach(Script& s) { scripts_.push_back(&s); }
    void setInitiallyActive(bool on) { active_ = on; }
    void setInitialProbes(int n) { probes_ = n; }
    void setBody(std::uint32_t id) { body_ = id; }

private:
    Scene* scene_;
    ObjectId id_;
    std::string name_;
    bool active_ = true;
    bool gone_ = false;
    Object* parent_ = nullptr;
    Vec3 position_{};
    double yaw_ = 0;
    int probes_ = 0;
    std::uint32_t body_ = 0;
    std::optional<Camera> camera_;
    std::unique_ptr<Clip> clip_;
    std::unique_ptr<Animator> animator_;
    std::unique_ptr<Label> label_;
    std::unique_ptr<TextInput> input_;
    std::optional<Button> button_;
    std::optional<Volume> volume_;
    std::unique_ptr<NavAgent> agent_;
    std::optional<Look> look_;
    std::optional<Widget> widget_;
    std::unique_ptr<FirstPersonController> controller_;
    std::vector<Script*> scripts_;
};

} // namespace village
