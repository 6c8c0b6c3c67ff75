#include "engine/scene_file.h"

#include "engine/agent.h"
#include "engine/controller.h"
#include "engine/read_file.h"
#include "engine/runtime.h"
#include "engine/scene_doc.h"
#include "engine/toml_limits.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <toml++/toml.h>

namespace village {

namespace {

using Keys = std::initializer_list<std::string_view>;

// The range a number of the scene may take. Beyond these the physics, the clock or an integer
// field would be handed a value it cannot hold, so the file is refused instead.
struct Range {
    double min, max;
    bool aboveMin = false; // min itself is not allowed
};
constexpr double kWorldExtent = 100'000; // m, any coordinate
constexpr Range kCoordinate{-kWorldExtent, kWorldExtent};
constexpr Range kYawDegrees{-3600, 3600};
constexpr Range kClipSeconds{0, 24 * 3600};
constexpr Range kCameraDepth{-1'000'000, 1'000'000};
constexpr Range kProbes{0, 1000};
constexpr Range kSize{0.001, 10'000};       // m: below a millimetre a body means nothing
constexpr Range kLookSize{-10'000, 10'000}; // a drawn shape may be flat; below 0 told apart
constexpr Range kSwingDegrees{-360, 360};
constexpr Range kQualityLevel{0, 5};
constexpr Range kSpeed{0, 1000, true};   // m/s
constexpr Range kJump{0, 1000};          // m/s
constexpr Range kGravity{0, 1000, true}; // m/s²
constexpr Range kSensitivity{0, 100, true};
constexpr Range kFrontOffset{0, 100}; // m
// Finite and of a sane size; the sign is checked where the value is used, with its own words.
constexpr Range kSignedSeconds{-24 * 3600, 24 * 3600};
constexpr Range kSignedAgent{-1000, 1000}; // m, m/s, m/s²
// An agent's size and pace: below a millimetre (a millimetre a second) the navigation library
// has nothing to work with.
constexpr double kLeastAgent = 0.001;
// Parents deeper than this are no scene anyone builds; each object's chain is walked in full.
constexpr std::size_t kMaxParentDepth = 64;

std::string shownNumber(double d) {
    std::ostringstream m;
    m << d;
    return m.str();
}

std::string rangeText(const Range& r) {
    return (r.aboveMin ? "greater than " + shownNumber(r.min) + " and at most "
                       : "from " + shownNumber(r.min) + " to ") +
           shownNumber(r.max);
}

bool inRange(double v, const Range& r) {
    return std::isfinite(v) && (r.aboveMin ? v > r.min : v >= r.min) && v <= r.max;
}

// The physics shape of a volume or collider; sizes are full extents.
ShapeDesc shapeOf(const Volume& v) {
    switch (v.shape) {
    case ShapeKind::Box:
        return ShapeDesc::box(v.size * 0.5);
    case ShapeKind::Sphere:
        return ShapeDesc::sphere(v.size.x / 2);
    case ShapeKind::Capsule:
        return ShapeDesc::capsule(v.size.x / 2, v.size.y);
    case ShapeKind::Cylinder:
        return ShapeDesc::cylinder(v.size.x / 2, v.size.y);
    }
    return ShapeDesc::box(v.size * 0.5);
}

class Loader {
public:
    Loader(std::string path, Scene& scene, const ScriptRegistry& reg)
        : path_(std::move(path)), scene_(scene), reg_(reg) {}

    std::vector<std::string> run(std::string_view text) {
        if (auto refused = checkTomlLimits(text)) {
            return {path_ + ':' + std::to_string(refused->line) + ": " + refused->what};
        }
        std::optional<SceneDoc> doc;
        try {
            doc.emplace(toml::parse(text, path_));
        } catch (const toml::parse_error& e) {
            const toml::source_position at = e.source().begin;
            problem({{at.line, at.column}}, std::string(e.description()));
            return {std::move(problems_.front().second)};
        }
        return build(doc->root());
    }

    std::vector<std::string> build(const DocNode& root) {
        checkKeys(root, {"object", "script"}, "the scene");
        const DocNode* objects = arrayOfTables(root, "object");
        const DocNode* scripts = arrayOfTables(root, "script");
        std::vector<std::pair<Object*, const DocNode*>> built;
        if (objects)
            for (const DocNode& n : *objects)
                if (Object* o = declareObject(*n.asTable())) built.emplace_back(o, n.asTable());
        for (auto& [o, t] : built) buildComponents(*o, *t);
        for (auto& [o, t] : built) breakParentLoop(*o, *t);
        for (auto& [cam, where] : follows_)
            if (!scene_.find(cam->camera()->follow))
                problem(where->source(), "object \"" + cam->name() +
                                             "\"'s camera: no object named \"" +
                                             cam->camera()->follow + "\" to follow");
        for (auto& [o, where] : anims_) {
            Object* a = scene_.find(o->look()->anim);
            if (!a || !a->animator())
                problem(where->source(), "object \"" + o->name() + "\"'s look: no object \"" +
                                             o->look()->anim + "\" with an animator");
        }
        for (auto& [o, where] : lookRefs_)
            if (!scene_.find(where->text()))
                problem(where->source(), "object \"" + o->name() + "\"'s look: no object \"" +
                                             std::string(where->text()) + "\" to be shown with");
        for (auto& [o, anims] : lookAnims_) {
            Object* a = o->look()->anim.empty() ? o : scene_.find(o->look()->anim);
            Animator* an = a ? a->animator() : nullptr;
            for (const DocEntry& e : anims->entries()) {
                if (e.key == "idle" || e.key == "moving") continue;
                if (!an || (!an->hasBool(e.key) && !an->hasTrigger(e.key)))
                    problem(e.keySource, "object \"" + o->name() + "\"'s look: \"" +
                                             std::string(e.key) +
                                             "\" is not idle, moving, or a flag or trigger of " +
                                             "its animator");
            }
        }
        for (auto& [o, t] : built) // after the volumes: it names its front volume
            if (const DocNode* c = subTable(*t, "controller", "object \"" + o->name() + "\""))
                buildController(*o, *c);
        scene_.physics().addGround(0);
        for (auto& [o, t] : built) buildBody(*o, *t);
        buildNavigation(built);
        scene_.bodiesChanged(); // objects that start hidden start without their bodies
        scene_.syncBodies();
        std::vector<std::pair<Script*, const DocNode*>> placed;
        if (scripts)
            for (const DocNode& n : *scripts)
                if (Script* s = declareScript(*n.asTable())) placed.emplace_back(s, n.asTable());
        for (auto& [s, t] : placed) wire(*s, *t);
        for (auto& [o, t] : built) bindButton(*o, *t);
        bindAnimationEvents();
        // In the order of the file, whichever pass found them.
        std::stable_sort(problems_.begin(), problems_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> out;
        for (auto& p : problems_) out.push_back(std::move(p.second));
        return out;
    }

private:
    void problem(DocRegion where, std::string what) {
        std::ostringstream m;
        m << path_ << ':' << where.begin.line << ": " << what;
        problems_.emplace_back(where.begin.line, m.str());
    }

    void checkKeys(const DocNode& t, Keys allowed, std::string_view what) {
        for (const DocEntry& e : t.entries()) {
            bool ok = false;
            for (auto a : allowed) ok = ok || a == e.key;
            if (!ok)
                problem(e.keySource,
                        "unknown key \"" + std::string(e.key) + "\" in " + std::string(what));
        }
    }

    const DocNode* arrayOfTables(const DocNode& root, std::string_view key) {
        const DocNode* n = root.get(key);
        if (!n) return nullptr;
        const DocNode* a = n->asArray();
        if (!a || !a->isArrayOfTables()) {
            problem(n->source(), "\"" + std::string(key) + "\" must be written as [[" +
                                     std::string(key) + "]] tables");
            return nullptr;
        }
        return a;
    }

    const DocNode* subTable(const DocNode& t, std::string_view key, std::string_view owner) {
        const DocNode* n = t.get(key);
        if (!n) return nullptr;
        if (!n->isTable()) {
            problem(n->source(),
                    std::string(owner) + ": \"" + std::string(key) + "\" must be a table");
            return nullptr;
        }
        return n->asTable();
    }

    std::optional<std::string> text(const DocNode& t, std::string_view key, std::string_view owner,
                                    bool required) {
        const DocNode* n = t.get(key);
        if (!n) {
            if (required)
                problem(t.source(),
                        std::string(owner) + ": \"" + std::string(key) + "\" is missing");
            return std::nullopt;
        }
        if (!n->isText()) {
            problem(n->source(),
                    std::string(owner) + ": \"" + std::string(key) + "\" must be a text");
            return std::nullopt;
        }
        return std::string(n->text());
    }

    // A number in `range`; nullopt (with the problem told) when it is absent or not so.
    std::optional<double> number(const DocNode& t, std::string_view key, std::string_view owner,
                                 const Range& range) {
        const DocNode* n = t.get(key);
        if (!n) return std::nullopt;
        std::optional<double> v;
        if (n->isInteger()) v = static_cast<double>(n->integer());
        if (n->isFloat()) v = n->number();
        if (!v) {
            problem(n->source(),
                    std::string(owner) + ": \"" + std::string(key) + "\" must be a number");
            return std::nullopt;
        }
        if (!inRange(*v, range)) {
            problem(n->source(), std::string(owner) + ": \"" + std::string(key) + "\" is " +
                                     shownNumber(*v) + ", it must be " + rangeText(range));
            return std::nullopt;
        }
        return v;
    }

    std::optional<std::int64_t> integer(const DocNode& t, std::string_view key,
                                        std::string_view owner, const Range& range) {
        const DocNode* n = t.get(key);
        if (!n) return std::nullopt;
        if (!n->isInteger()) {
            problem(n->source(),
                    std::string(owner) + ": \"" + std::string(key) + "\" must be a whole number");
            return std::nullopt;
        }
        const std::int64_t v = n->integer();
        if (!inRange(static_cast<double>(v), range)) {
            problem(n->source(), std::string(owner) + ": \"" + std::string(key) + "\" is " +
                                     std::to_string(v) + ", it must be " + rangeText(range));
            return std::nullopt;
        }
        return v;
    }

    std::optional<bool> boolean(const DocNode& t, std::string_view key, std::string_view owner) {
        const DocNode* n = t.get(key);
        if (!n) return std::nullopt;
        if (!n->isBoolean()) {
            problem(n->source(),
                    std::string(owner) + ": \"" + std::string(key) + "\" must be true or false");
            return std::nullopt;
        }
        return n->boolean();
    }

    std::optional<Vec3> vec3(const DocNode& t, std::string_view key, std::string_view owner,
                             const Range& range) {
        const DocNode* n = t.get(key);
        if (!n) return std::nullopt;
        const DocNode* a = n->asArray();
        double xyz[3] = {0, 0, 0};
        bool ok = a && a->size() == 3;
        for (std::size_t i = 0; ok && i < 3; ++i) {
            const DocNode& e = *a->at(i);
            if (e.isInteger())
                xyz[i] = static_cast<double>(e.integer());
            else if (e.isFloat())
                xyz[i] = e.number();
            else
                ok = false;
        }
        if (!ok) {
            problem(n->source(), std::string(owner) + ": \"" + std::string(key) +
                                     "\" must be three numbers [x, y, z]");
            return std::nullopt;
        }
        for (double d : xyz) {
            if (!inRange(d, range)) {
                problem(n->source(), std::string(owner) + ": \"" + std::string(key) + "\" holds " +
                                         shownNumber(d) + ", each must be " + rangeText(range));
                return std::nullopt;
            }
        }
        return Vec3{xyz[0], xyz[1], xyz[2]};
    }

    std::vector<std::string> names(const DocNode& t, std::string_view key, std::string_view owner) {
        std::vector<std::string> out;
        const DocNode* n = t.get(key);
        if (!n) return out;
        const DocNode* a = n->asArray();
        if (!a) {
            problem(n->source(),
                    std::string(owner) + ": \"" + std::string(key) + "\" must be a list of texts");
            return out;
        }
        for (const DocNode& e : *a) {
            if (!e.isText()) {
                problem(e.source(), std::string(owner) + ": \"" + std::string(key) +
                                        "\" must be a list of texts");
                continue;
            }
            out.emplace_back(e.text());
        }
        return out;
    }

    Object* declareObject(const DocNode& t) {
        checkKeys(t,
                  {"name", "active", "parent", "position", "yaw", "camera", "clip", "animator",
                   "label", "input", "button", "volume", "collider", "controller", "probes", "look",
                   "ui", "agent"},
                  "an object");
        auto name = text(t, "name", "object", true);
        if (!name) return nullptr;
        if (name->empty()) {
            problem(t.source(), "object: \"name\" is empty");
            return nullptr;
        }
        if (scene_.find(*name)) {
            problem(t.source(), "duplicate object name \"" + *name + "\"");
            return nullptr;
        }
        return &scene_.add(*name);
    }

    void buildComponents(Object& o, const DocNode& t) {
        const std::string owner = "object \"" + o.name() + "\"";
        if (auto a = boolean(t, "active", owner)) o.setInitiallyActive(*a);
        if (auto p = text(t, "parent", owner, false)) {
            Object* parent = scene_.find(*p);
            if (!parent)
                problem(t.get("parent")->source(),
                        owner + ": no object named \"" + *p + "\" for its parent");
            else if (parent == &o)
                problem(t.get("parent")->source(), owner + ": an object cannot be its own parent");
            else
                o.setParent(parent);
        }
        if (auto p = vec3(t, "position", owner, kCoordinate)) o.placeAt(*p);
        if (auto y = number(t, "yaw", owner, kYawDegrees))
            o.setYaw(*y * 3.14159265358979323846 / 180.0);
        if (auto probes = integer(t, "probes", owner, kProbes))
            o.setInitialProbes(static_cast<int>(*probes));
        if (const DocNode* c = subTable(t, "camera", owner)) {
            const std::string who = owner + "'s camera";
            checkKeys(*c, {"depth", "position", "target", "follow", "offset"}, who);
            Camera cam;
            if (auto d = integer(*c, "depth", who, kCameraDepth)) cam.depth = static_cast<int>(*d);
            cam.position = vec3(*c, "position", who, kCoordinate);
            cam.target = vec3(*c, "target", who, kCoordinate);
            if (auto f = text(*c, "follow", who, false)) {
                cam.follow = *f;
                follows_.emplace_back(&o, c->get("follow"));
            }
            // Following, a target alone is a point in the followed object's frame to look at.
            // A pose refused for its range is told as such, not as half a pose.
            const bool hasPosition = c->get("position") != nullptr;
            const bool hasTarget = c->get("target") != nullptr;
            if (hasPosition != hasTarget && !(!cam.follow.empty() && !hasPosition))
                problem(c->source(), who + ": a fixed pose needs both \"position\" and \"target\"");
            // A camera without a pose would show whatever the host falls back to.
            if (!hasPosition && !hasTarget && !c->get("follow"))
                problem(c->source(), who + ": no pose: give it \"position\" and \"target\", or "
                                           "\"follow\" with an \"offset\"");
            if (auto off = vec3(*c, "offset", who, kCoordinate)) cam.offset = *off;
            o.addCamera(cam);
        }
        if (const DocNode* c = subTable(t, "clip", owner)) {
            checkKeys(*c, {"length", "loop", "autoplay"}, owner + "'s clip");
            auto len = number(*c, "length", owner + "'s clip", kClipSeconds);
            if (!c->get("length"))
                problem(c->source(), owner + "'s clip: \"length\" (seconds) is missing");
            o.addClip(fromSeconds(len.value_or(0)),
                      boolean(*c, "loop", owner + "'s clip").value_or(false),
                      boolean(*c, "autoplay", owner + "'s clip").value_or(false));
        }
        if (const DocNode* c = subTable(t, "animator", owner)) {
            checkKeys(*c, {"bools", "triggers", "states"}, owner + "'s animator");
            o.addAnimator(names(*c, "bools", owner + "'s animator"),
                          names(*c, "triggers", owner + "'s animator"));
            buildStates(o, *c, owner + "'s animator");
        }
        if (const DocNode* c = subTable(t, "label", owner)) {
            checkKeys(*c, {"text"}, owner + "'s label");
            o.addLabel(text(*c, "text", owner + "'s label", false).value_or(""));
        }
        if (const DocNode* c = subTable(t, "input", owner)) {
            checkKeys(*c, {"text"}, owner + "'s input");
            o.addInput(text(*c, "text", owner + "'s input", false).value_or(""));
        }
        if (const DocNode* c = subTable(t, "agent", owner)) buildAgent(o, *c, owner);
        if (const DocNode* c = subTable(t, "look", owner)) buildLook(o, *c);
        if (const DocNode* c = subTable(t, "ui", owner)) buildWidget(o, *c, t.get("button"));
        if (const DocNode* c = subTable(t, "volume", owner)) buildVolume(o, *c, true);
        if (const DocNode* c = subTable(t, "collider", owner)) {
            if (t.get("volume"))
                problem(c->source(), owner + ": an object has a volume or a collider, not both");
            else
                buildVolume(o, *c, false);
        }
    }

    // A loop of parents would hide the objects from each other for ever; the loader cuts it,
    // and a chain deeper than any scene needs.
    void breakParentLoop(Object& o, const DocNode& t) {
        std::size_t steps = 0;
        for (const Object* p = o.parent(); p; p = p->parent()) {
            if (p == &o || ++steps > scene_.objects().size()) {
                problem(t.get("parent")->source(),
                        "object \"" + o.name() + "\": its parents form a loop");
                o.setParent(nullptr);
                return;
            }
            if (steps > kMaxParentDepth) {
                problem(t.get("parent")->source(), "object \"" + o.name() +
                                                       "\": its parents go more than " +
                                                       std::to_string(kMaxParentDepth) + " deep");
                o.setParent(nullptr);
                return;
            }
        }
    }

    // states = [{ name = "ston", trigger = "isSton", length = 6, events = [{ time = 1.5,
    //            call = "takeston" }] }]: the events' operations are bound after the scripts.
    void buildStates(Object& o, const DocNode& c, const std::string& owner) {
        const DocNode* n = c.get("states");
        if (!n) return;
        const DocNode* a = n->asArray();
        if (!a || !a->isArrayOfTables()) {
            problem(n->source(), owner + ": \"states\" must be a list of tables");
            return;
        }
        for (const DocNode& e : *a) {
            const DocNode& st = *e.asTable();
            checkKeys(st, {"name", "trigger", "length", "events"}, owner + "'s state");
            AnimState state;
            state.name = text(st, "name", owner + "'s state", true).value_or("");
            const std::string who = owner + "'s state \"" + state.name + "\"";
            if (auto trig = text(st, "trigger", who, true)) {
                state.trigger = *trig;
                if (!o.animator()->hasTrigger(*trig))
                    problem(st.get("trigger")->source(),
                            who + ": \"" + *trig + "\" is not one of the animator's triggers");
            }
            const auto len = number(st, "length", who, kSignedSeconds);
            if (!st.get("length"))
                problem(st.source(), who + ": \"length\" (seconds) is missing");
            else if (len && *len <= 0)
                problem(st.get("length")->source(), who + ": \"length\" must be greater than 0");
            state.length = fromSeconds(len.value_or(0));
            std::vector<std::pair<AnimEvent, const DocNode*>> events;
            if (const DocNode* ev = st.get("events")) {
                const DocNode* ea = ev->asArray();
                if (!ea || !ea->isArrayOfTables()) {
                    problem(ev->source(), who + ": \"events\" must be a list of tables");
                } else {
                    for (const DocNode& x : *ea) {
                        const DocNode& et = *x.asTable();
                        checkKeys(et, {"time", "call"}, who + "'s event");
                        AnimEvent event;
                        event.call = text(et, "call", who + "'s event", true).value_or("");
                        const auto at = number(et, "time", who + "'s event", kSignedSeconds);
                        if (!et.get("time"))
                            problem(et.source(), who + "'s event: \"time\" is missing");
                        else if (at && (*at < 0 || fromSeconds(*at) > state.length))
                            problem(et.get("time")->source(),
                                    who + "'s event: \"time\" must lie within the state's length");
                        event.at = fromSeconds(at.value_or(0));
                        events.emplace_back(std::move(event), &et);
                    }
                }
            }
            std::stable_sort(events.begin(), events.end(),
                             [](const auto& x, const auto& y) { return x.first.at < y.first.at; });
            for (auto& [event, where] : events) {
                state.events.push_back(std::move(event));
                eventSources_.push_back(
                    {&o, o.animator()->states().size(), state.events.size() - 1, where});
            }
            o.animator()->addState(std::move(state));
        }
        if (o.animator()->hasStates()) scene_.addAnimatedStates(*o.animator());
    }

    // An event calls the first script on the animator's object that has its operation.
    void bindAnimationEvents() {
        for (const EventSource& e : eventSources_) {
            AnimState& st = *e.object->animator()->states()[e.state];
            AnimEvent& ev = st.events[e.event];
            for (Script* s : e.object->scripts())
                if (auto op = findOperation(*s, ev.call); op && !ev.target) {
                    ev.target = s;
                    ev.invoke = op->invoke;
                }
            if (!ev.target && !ev.call.empty())
                problem(e.where->source(), "object \"" + e.object->name() + "\"'s state \"" +
                                               st.name +
                                               "\": no script on the object has an "
                                               "operation \"" +
                                               ev.call + "\"");
        }
    }

    // agent = { speed = 1.6, acceleration = 8, radius = 0.4, height = 1.8,
    //           stopping_distance = 0.5 }
    void buildAgent(Object& o, const DocNode& c, const std::string& owner) {
        const std::string who = owner + "'s agent";
        checkKeys(c, {"speed", "acceleration", "radius", "height", "stopping_distance"}, who);
        AgentSettings s;
        auto set = [&](std::string_view key, double& field, bool zeroOk) {
            if (auto v = number(c, key, who, kSignedAgent)) {
                if (*v < 0 || (!zeroOk && *v < kLeastAgent) || !std::isfinite(*v))
                    problem(c.get(key)->source(),
                            who + ": \"" + std::string(key) + "\" must be " +
                                (zeroOk ? "0 or more" : "at least " + shownNumber(kLeastAgent)));
                else
                    field = *v;
            }
        };
        set("speed", s.nav.speed, false);
        set("acceleration", s.nav.acceleration, false);
        set("radius", s.nav.radius, false);
        set("height", s.nav.height, false);
        set("stopping_distance", s.stoppingDistance, true);
        o.addAgent(s);
        agentSources_.emplace_back(&o, &c);
    }

    void buildNavigation(const std::vector<std::pair<Object*, const DocNode*>>& built) {
        if (agentSources_.empty()) return;
        std::vector<Object*> objects;
        for (auto& [o, t] : built) objects.push_back(o);
        const SceneNavigation nav = sceneNavigation(objects);
        const DocNode& first = *agentSources_.front().second;
        NavMeshCache* cache = scene_.runtime().config().navMeshes;
        std::unique_ptr<NavMesh> mesh;
        try {
            mesh = cache ? cache->mesh(std::filesystem::path(path_).stem().string(), nav.geometry,
                                       nav.settings)
                         : std::make_unique<NavMesh>(nav.geometry, nav.settings);
        } catch (const std::exception& e) {
            problem(first.source(), e.what());
            return;
        }
        auto crowd = std::make_unique<NavCrowd>(*mesh);
        for (auto& [o, t] : agentSources_) {
            NavAgent& a = *o->agent();
            const auto id = crowd->add(o->position(), a.settings().nav);
            if (!id) {
                problem(t->source(),
                        "object \"" + o->name() + "\"'s agent stands off the navigation mesh");
                continue;
            }
            a.join(*crowd, *id);
            scene_.addAgent(a);
        }
        scene_.setNavigation(std::move(mesh), std::move(crowd));
    }

    std::optional<std::uint32_t> color(const DocNode& t, std::string_view key,
                                       std::string_view owner) {
        auto c = text(t, key, owner, false);
        if (!c) return std::nullopt;
        const bool ok = c->size() == 7 && (*c)[0] == '#' &&
                        c->find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!ok) {
            problem(t.get(key)->source(), std::string(owner) + ": \"" + std::string(key) +
                                              "\" must be a colour \"#rrggbb\", not \"" + *c +
                                              "\"");
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(std::stoul(c->substr(1), nullptr, 16));
    }

    // What the object looks like; a mesh file must be there, beside the scene file.
    void buildLook(Object& o, const DocNode& c) {
        const std::string owner = "object \"" + o.name() + "\"'s look";
        checkKeys(c,
                  {"shape", "size", "offset", "color", "mesh", "tag", "anim", "model", "texture",
                   "props", "anims", "swing", "quality", "with", "unless"},
                  owner);
        Look l;
        l.where = path_ + ":" + std::to_string(c.source().begin.line);
        if (auto shape = text(c, "shape", owner, false)) {
            static constexpr std::pair<std::string_view, LookShape> kShapes[] = {
                {"box", LookShape::Box},           {"sphere", LookShape::Sphere},
                {"cylinder", LookShape::Cylinder}, {"capsule", LookShape::Capsule},
                {"cone", LookShape::Cone},         {"plane", LookShape::Plane},
                {"person", LookShape::Person},     {"none", LookShape::None}};
            bool found = false;
            for (auto& [n, k] : kShapes)
                if (n == *shape) l.shape = k, found = true;
            if (!found)
                problem(c.get("shape")->source(),
                        owner + ": unknown shape \"" + *shape +
                            "\" (box, sphere, cylinder, capsule, cone, plane, person, none)");
        }
        if (auto size = vec3(c, "size", owner, kLookSize)) {
            if (size->x < 0 || size->y < 0 || size->z < 0)
                problem(c.get("size")->source(), owner + ": a size must not be negative");
            l.size = *size;
        }
        if (auto off = vec3(c, "offset", owner, kCoordinate)) l.offset = *off;
        if (auto col = color(c, "color", owner)) l.color = *col;
        if (auto tag = text(c, "tag", owner, false)) l.tag = *tag;
        if (auto a = text(c, "anim", owner, false)) {
            l.anim = *a;
            anims_.emplace_back(&o, c.get("anim"));
        }
        if (auto m = text(c, "model", owner, false)) l.model = *m;
        if (auto tex = text(c, "texture", owner, false)) l.texture = *tex;
        if (auto sw = number(c, "swing", owner, kSwingDegrees)) l.swing = *sw;
        if (auto q = integer(c, "quality", owner, kQualityLevel)) l.quality = static_cast<int>(*q);
        for (const char* key : {"with", "unless"})
            if (auto w = text(c, key, owner, false)) {
                (std::string_view(key) == "with" ? l.with : l.unless) = *w;
                if (c.get(key)->isText()) lookRefs_.emplace_back(&o, c.get(key));
            }
        if (const DocNode* props = c.get("props")) {
            const DocNode* a = props->asArray();
            if (!a) problem(props->source(), owner + ": \"props\" must be a list of tables");
            for (std::size_t i = 0; a && i < a->size(); ++i) {
                const DocNode* p = a->at(i)->asTable();
                if (!p) {
                    problem(a->at(i)->source(), owner + ": a prop must be a table");
                    continue;
                }
                const std::string who = owner + "'s prop";
                checkKeys(*p, {"point", "model", "texture", "color"}, who);
                LookProp prop;
                if (auto pt = text(*p, "point", who, true)) prop.point = *pt;
                if (auto m = text(*p, "model", who, true)) prop.model = *m;
                if (auto tex = text(*p, "texture", who, false)) prop.texture = *tex;
                if (auto col = color(*p, "color", who)) prop.color = *col;
                l.props.push_back(std::move(prop));
            }
        }
        if (const DocNode* anims = subTable(c, "anims", owner)) {
            for (const DocEntry& e : anims->entries()) {
                if (!e.node->isText()) {
                    problem(e.node->source(),
                            owner + ": the clip of \"" + std::string(e.key) + "\" must be a text");
                    continue;
                }
                l.anims.push_back({std::string(e.key), std::string(e.node->text())});
            }
            lookAnims_.emplace_back(&o, anims);
        }
        if (auto mesh = text(c, "mesh", owner, false)) {
            const std::filesystem::path file = std::filesystem::path(path_).parent_path() / *mesh;
            std::error_code ec;
            if (mesh->empty() || !std::filesystem::is_regular_file(file, ec))
                problem(c.get("mesh")->source(),
                        owner + ": no mesh file \"" + file.string() + "\"");
            else
                l.mesh = file.string();
        }
        o.addLook(std::move(l));
    }

    // Where a widget sits on the 1280×720 canvas.
    void buildWidget(Object& o, const DocNode& c, bool button) {
        const std::string owner = "object \"" + o.name() + "\"'s ui";
        checkKeys(c, {"kind", "rect", "caption", "line", "color"}, owner);
        Widget w;
        if (auto k = text(c, "kind", owner, true)) {
            const std::optional<WidgetKind> kind = widgetKindFromName(*k);
            if (!kind)
                problem(c.get("kind")->source(), owner + ": unknown kind \"" + *k +
                                                     "\" (panel, button, label, input, image)");
            else if ((*kind == WidgetKind::button) != button ||
                     (*kind == WidgetKind::input) != (o.input() != nullptr))
                problem(c.get("kind")->source(),
                        owner + ": kind \"" + *k + "\" does not fit the object, which " +
                            (button      ? "is a button"
                             : o.input() ? "is a text input"
                                         : "is neither a button nor a text input"));
            else
                w.kind = *kind;
        }
        if (const DocNode* n = c.get("rect")) {
            const DocNode* a = n->asArray();
            bool ok = a && a->size() == 4;
            int v[4] = {0, 0, 0, 0};
            for (std::size_t i = 0; ok && i < 4; ++i) {
                const DocNode& e = *a->at(i);
                // Checked before it becomes an int: a huge number must not wrap onto the canvas.
                ok = e.isInteger() && e.integer() >= -10'000 && e.integer() <= 10'000;
                if (ok) v[i] = static_cast<int>(e.integer());
            }
            if (!ok)
                problem(n->source(), owner + ": \"rect\" must be four whole numbers [x, y, w, h]");
            else if (v[2] <= 0 || v[3] <= 0 || v[0] < 0 || v[1] < 0 || v[0] + v[2] > 1280 ||
                     v[1] + v[3] > 720)
                problem(n->source(), owner + ": \"rect\" must have a size above 0 and lie on the "
                                             "1280x720 canvas");
            else
                w.x = v[0], w.y = v[1], w.w = v[2], w.h = v[3];
        }
        if (auto t = text(c, "caption", owner, false)) w.caption = *t;
        if (auto t = text(c, "line", owner, false)) w.line = *t;
        if (auto col = color(c, "color", owner)) w.color = *col, w.colored = true;
        o.addWidget(std::move(w));
    }

    void buildVolume(Object& o, const DocNode& c, bool trigger) {
        const std::string owner =
            "object \"" + o.name() + "\"'s " + (trigger ? "volume" : "collider");
        checkKeys(c, {"shape", "size"}, owner);
        Volume v;
        v.trigger = trigger;
        auto shape = text(c, "shape", owner, true);
        if (shape) {
            if (auto s = shapeKindFromName(*shape))
                v.shape = *s;
            else
                problem(c.get("shape")->source(), owner + ": unknown shape \"" + *shape +
                                                      "\" (box, sphere, capsule, cylinder)");
        }
        auto size = vec3(c, "size", owner, kSize);
        if (!size && !c.get("size")) problem(c.source(), owner + ": \"size\" is missing");
        if (size) v.size = *size;
        o.addVolume(v);
    }

    void buildController(Object& o, const DocNode& c) {
        const std::string owner = "object \"" + o.name() + "\"'s controller";
        checkKeys(c,
                  {"front", "walk_speed", "run_speed", "jump_speed", "gravity", "x_sensitivity",
                   "y_sensitivity", "front_distance", "front_height"},
                  owner);
        if (scene_.player()) {
            problem(c.source(), owner + ": the scene already has a first-person controller");
            return;
        }
        ControllerSettings s;
        bool ok = true;
        auto set = [&](std::string_view key, double& field, const Range& range) {
            if (auto v = number(c, key, owner, range))
                field = *v;
            else if (c.get(key))
                ok = false;
        };
        set("walk_speed", s.walkSpeed, kSpeed);
        set("run_speed", s.runSpeed, kSpeed);
        set("jump_speed", s.jumpSpeed, kJump);
        set("gravity", s.gravity, kGravity);
        set("front_distance", s.frontDistance, kFrontOffset);
        set("front_height", s.frontHeight, kFrontOffset);
        double xSens = s.xSensitivity, ySens = s.ySensitivity;
        set("x_sensitivity", xSens, kSensitivity);
        set("y_sensitivity", ySens, kSensitivity);
        s.xSensitivity = static_cast<float>(xSens);
        s.ySensitivity = static_cast<float>(ySens);
        // The body is the object's collider, a capsule, or a standing person's one by default.
        if (const Volume* body = o.volume()) {
            if (body->trigger || body->shape != ShapeKind::Capsule) {
                problem(c.source(), owner + ": the player's body must be a capsule collider");
                ok = false;
            }
            s.radius = body->size.x / 2;
            s.height = body->size.y;
            if (s.height < 2 * s.radius) {
                problem(c.source(),
                        owner + ": the body's capsule must be at least as tall as it is wide");
                ok = false;
            }
        }
        Object* front = nullptr;
        if (auto f = text(c, "front", owner, false)) {
            front = scene_.find(*f);
            if (!front) {
                problem(c.get("front")->source(),
                        owner + ": no object named \"" + *f + "\" for the front volume");
            } else if (!front->volume() || !front->volume()->trigger) {
                problem(c.get("front")->source(),
                        owner + ": the front object \"" + *f + "\" has no volume");
                front = nullptr;
            }
        }
        if (!ok) return;
        auto ctl = std::make_unique<FirstPersonController>(o, s, scene_.physics());
        scene_.addBody(o, ctl->bodyId());
        if (front && front->volume()->size.x > 0 && front->volume()->size.y > 0 &&
            front->volume()->size.z > 0) {
            const BodyId id = scene_.physics().addVolume(
                shapeOf(*front->volume()), ctl->frontPoint(), o.yaw(), kFrontTriggerOptions);
            scene_.addBody(*front, id);
            ctl->setFrontVolume(*front, id);
        }
        scene_.setPlayer(ctl.get());
        o.addController(std::move(ctl));
    }

    void buildBody(Object& o, const DocNode& t) {
        const Volume* v = o.volume();
        if (!v || o.body() != 0) return;
        if (v->size.x <= 0 || v->size.y <= 0 || v->size.z <= 0) return; // reported already
        const DocNode* where = t.get(v->trigger ? "volume" : "collider");
        try {
            const ShapeDesc shape = shapeOf(*v);
            const Vec3 at = o.position() + Vec3{0, o.agent() ? v->size.y / 2 : 0, 0};
            const BodyId id = v->trigger ? scene_.physics().addVolume(shape, at, o.yaw())
                                         : scene_.physics().addCollider(shape, at, o.yaw());
            scene_.addBody(o, id);
        } catch (const std::exception& e) {
            problem(where->source(), "object \"" + o.name() + "\": " + e.what());
        }
    }

    Script* declareScript(const DocNode& t) {
        checkKeys(t, {"class", "object", "wire", "values"}, "a script");
        auto cls = text(t, "class", "script", true);
        auto on = text(t, "object", "script", true);
        if (!cls || !on) return nullptr;
        if (!reg_.has(*cls)) {
            problem(t.get("class")->source(), "unknown script class \"" + *cls + "\"");
            return nullptr;
        }
        if (scene_.script(*cls)) {
            problem(t.source(), "script " + *cls + " is placed twice; each script exists once");
            return nullptr;
        }
        Object* o = scene_.find(*on);
        if (!o) {
            problem(t.get("object")->source(),
                    "script " + *cls + ": no object named \"" + *on + "\"");
            return nullptr;
        }
        return &scene_.addScript(reg_.make(*cls), *o);
    }

    class Wirer final : public Describe {
    public:
        Wirer(Loader& l, Script& s, const DocNode& t, const DocNode* overrides)
            : l_(l), s_(s), t_(t), overrides_(overrides) {}

        std::set<std::string, std::less<>> seen;
        std::vector<FieldRef> values; // the public value fields, for the values table

        void operation(const OperationRef&) override {}
        void field(const FieldRef& f) override {
            if (f.access == Access::Public &&
                (f.isValue() || std::holds_alternative<TextListSlot>(f.slot))) {
                values.push_back(f);
                return;
            }
            if (f.own) {
                if (!wireField(f, s_.gameObject()))
                    l_.problem(t_.source(), who(f) + " needs an animator on object \"" +
                                                s_.gameObject().name() +
                                                "\", which the script sits on");
                return;
            }
            if (f.access == Access::Private || f.isValue()) return;
            seen.insert(f.name);
            std::string target = f.name;
            const DocRegion* where = &t_.source();
            if (overrides_)
                if (const DocNode* n = overrides_->get(f.name)) {
                    where = &n->source();
                    if (const auto* points = std::get_if<PointsSlot>(&f.slot);
                        points && n->isArray()) {
                        wirePoints(*points, f, *n);
                        return;
                    }
                    if (!n->isText()) {
                        l_.problem(*where, who(f) + ": the wire must be an object name");
                        return;
                    }
                    target = n->text();
                }
            if (std::holds_alternative<PointsSlot>(f.slot)) {
                wirePoints(f, *where);
                return;
            }
            if (const auto* link = std::get_if<ScriptLink>(&f.slot)) {
                wireScript(f, *link, target, *where);
                return;
            }
            Object* o = l_.scene_.find(target);
            if (!o) {
                l_.problem(*where,
                           who(f) + " is not wired: no object named \"" + target +
                               "\" (add the object, or name one in the script's wire table)");
                return;
            }
            if (!wireField(f, *o))
                l_.problem(*where, who(f) + " needs " + fieldKindName(f.kind()) +
                                       ", but object \"" + target + "\" has none");
        }

    private:
        std::string who(const FieldRef& f) const {
            return std::string(s_.className()) + "." + f.name;
        }

        // Without a list in the wire table there is nothing to wire it from.
        void wirePoints(const FieldRef& f, const DocRegion& where) {
            l_.problem(where, who(f) +
                                  " is not wired: list its objects in the script's wire "
                                  "table (" +
                                  f.name + " = [\"a\", \"b\"])");
        }

        void wirePoints(const PointsSlot& slot, const FieldRef& f, const DocNode& list) {
            std::vector<Object*>& out = *slot.list;
            out.clear();
            for (const DocNode& e : *list.asArray()) {
                if (!e.isText()) {
                    l_.problem(e.source(), who(f) + ": each point must be an object name");
                    continue;
                }
                const std::string name(e.text());
                Object* o = l_.scene_.find(name);
                if (!o) {
                    l_.problem(e.source(), who(f) + ": no object named \"" + name + "\"");
                    continue;
                }
                if (slot.rule.onNavMesh) {
                    const NavMesh* mesh = l_.scene_.navMesh();
                    if (!mesh) {
                        l_.problem(e.source(), who(f) + ": the scene has no navigation mesh "
                                                        "(no object has an agent)");
                    } else if (!mesh->nearest(o->position(), kOnMeshSearch)) {
                        std::ostringstream m;
                        m << who(f) << ": point \"" << name << "\" at (" << o->position().x << ", "
                          << o->position().y << ", " << o->position().z
                          << ") is off the navigation mesh (none within " << kOnMeshSearch.x
                          << " m)";
                        l_.problem(e.source(), m.str());
                    }
                }
                out.push_back(o);
            }
            const auto count = static_cast<int>(list.asArray()->size());
            if (count < slot.rule.atLeast)
                l_.problem(list.source(), who(f) + " needs at least " +
                                              std::to_string(slot.rule.atLeast) + " points, got " +
                                              std::to_string(count));
        }

        void wireScript(const FieldRef& f, const ScriptLink& link, const std::string& target,
                        const DocRegion& where) {
            Script* found = nullptr;
            if (target == f.name) {
                found = l_.scene_.script(link.scriptClass());
            } else if (Object* o = l_.scene_.find(target)) {
                for (Script* s : o->scripts())
                    if (s->className() == link.scriptClass()) found = s;
            }
            if (!found) {
                l_.problem(where, who(f) + " is not wired: the scene has no script " +
                                      std::string(link.scriptClass()) +
                                      (target == f.name ? "" : " on object \"" + target + "\""));
                return;
            }
            link.set(found);
        }

        Loader& l_;
        Script& s_;
        const DocNode& t_;
        const DocNode* overrides_;
    };

    void wire(Script& s, const DocNode& t) {
        const DocNode* overrides = subTable(t, "wire", "script " + std::string(s.className()));
        Wirer w(*this, s, t, overrides);
        s.describe(w);
        if (overrides)
            for (const DocEntry& e : overrides->entries())
                if (!w.seen.contains(e.key))
                    problem(e.keySource, "script " + std::string(s.className()) +
                                             " has no public reference field \"" +
                                             std::string(e.key) + "\"");
        setValues(s, t, w.values);
    }

    // The designers' settings of a script: public numbers, flags, texts and text lists.
    void setValues(Script& s, const DocNode& t, const std::vector<FieldRef>& fields) {
        const std::string cls(s.className());
        const DocNode* given = subTable(t, "values", "script " + cls);
        if (given)
            for (const DocEntry& e : given->entries()) {
                const FieldRef* f = nullptr;
                for (const FieldRef& c : fields)
                    if (e.key == c.name) f = &c;
                if (!f) {
                    problem(e.keySource, "script " + cls + " has no public value field \"" +
                                             std::string(e.key) + "\"");
                    continue;
                }
                setValue(cls + "." + f->name, *f, *e.node);
            }
        for (const FieldRef& f : fields) {
            const auto* texts = std::get_if<TextListSlot>(&f.slot);
            if (!texts || texts->list->size() >= texts->atLeast) continue;
            const DocNode* n = given ? given->get(f.name) : nullptr;
            problem(n ? n->source() : t.source(),
                    cls + "." + f.name + " needs at least " + std::to_string(texts->atLeast) +
                        (texts->atLeast == 1 ? " text" : " texts") + ", but the scene gives " +
                        std::to_string(texts->list->size()) +
                        " (list them in the script's values table)");
        }
    }

    void setValue(const std::string& who, const FieldRef& f, const DocNode& v) {
        auto wrong = [&] {
            problem(v.source(), who + " holds " + fieldKindName(f.kind()) + ", not this value");
        };
        if (const auto* texts = std::get_if<TextListSlot>(&f.slot)) {
            const DocNode* a = v.asArray();
            if (!a) return wrong();
            texts->list->clear();
            for (const DocNode& e : *a) {
                if (e.isText())
                    texts->list->emplace_back(e.text());
                else
                    problem(e.source(), who + " holds texts only");
            }
            return;
        }
        // Numbers, flags and texts go through the same check as a scenario's `set`.
        std::string word;
        bool quoted = false;
        if (v.isInteger())
            word = std::to_string(v.integer());
        else if (v.isFloat()) {
            std::ostringstream m;
            m.precision(17);
            m << v.number();
            word = m.str();
        } else if (v.isBoolean())
            word = v.boolean() ? "true" : "false";
        else if (v.isText()) {
            word = v.text();
            quoted = true;
        } else
            return wrong();
        if (std::string e = setField(f, FieldText{word, quoted}, who); !e.empty())
            problem(v.source(), e);
    }

    void bindButton(Object& o, const DocNode& t) {
        const DocNode* b = subTable(t, "button", "object \"" + o.name() + "\"");
        if (!b) return;
        const std::string owner = "object \"" + o.name() + "\"'s button";
        checkKeys(*b, {"on_click"}, owner);
        auto binding = text(*b, "on_click", owner, true);
        if (!binding) return;
        const auto& where = b->get("on_click")->source();
        const auto dot = binding->find('.');
        if (dot == std::string::npos) {
            problem(where,
                    owner + ": \"on_click\" must be SCRIPT.OPERATION, not \"" + *binding + "\"");
            return;
        }
        const std::string cls = binding->substr(0, dot), op = binding->substr(dot + 1);
        Script* s = scene_.script(cls);
        if (!s) {
            problem(where, owner + ": the scene has no script " + cls);
            return;
        }
        const std::optional<OperationRef> found = findOperation(*s, op);
        if (!found) {
            problem(where, owner + ": script " + cls + " has no operation \"" + op + "\"");
            return;
        }
        o.addButton(Button{s, found->invoke, *binding});
    }

    struct EventSource {
        Object* object;
        std::size_t state;
        std::size_t event;
        const DocNode* where;
    };
    // How far from a point the navigation mesh is looked for, in each direction.
    static constexpr Vec3 kOnMeshSearch{1.0, 2.0, 1.0};

    std::string path_;
    Scene& scene_;
    const ScriptRegistry& reg_;
    std::vector<EventSource> eventSources_;
    std::vector<std::pair<Object*, const DocNode*>> agentSources_;
    std::vector<std::pair<std::uint32_t, std::string>> problems_; // line, message
    std::vector<std::pair<Object*, const DocNode*>> follows_;     // cameras to check
    std::vector<std::pair<Object*, const DocNode*>> anims_;       // looks moved by an animator
    std::vector<std::pair<Object*, const DocNode*>> lookRefs_;    // looks shown with another
    std::vector<std::pair<Object*, const DocNode*>> lookAnims_;   // looks' clips by animator names
};

} // namespace

// What a library throws while the scene is built is one more problem of the file, never an
// abort.
template <typename Load> std::vector<std::string> atTheEdge(const std::string& path, Load load) {
    try {
        return load();
    } catch (const std::bad_alloc&) {
        return {path + ":1: the scene needs more memory than there is"};
    } catch (const std::exception& e) {
        return {path + ":1: the scene cannot be built: " + e.what()};
    }
}

std::vector<std::string> loadSceneText(std::string_view text, const std::string& path, Scene& scene,
                                       const ScriptRegistry& scripts) {
    return atTheEdge(path, [&] { return Loader(path, scene, scripts).run(text); });
}

std::vector<std::string> loadSceneDoc(const SceneDoc& doc, const std::string& path, Scene& scene,
                                      const ScriptRegistry& scripts) {
    return atTheEdge(path, [&] { return Loader(path, scene, scripts).build(doc.root()); });
}

std::vector<std::string> loadSceneFile(const std::filesystem::path& path, Scene& scene,
                                       const ScriptRegistry& scripts,
                                       const std::vector<std::filesystem::path>& bakedFolders) {
    std::string why;
    const std::optional<std::string> text = readWholeFile(path, &why);
    if (!text) return {path.string() + ":1: cannot read the scene file (" + why + ")"};
    if (!bakedFolders.empty()) {
        const std::uint64_t key = sceneDocKey(*text);
        std::filesystem::path name = path.filename();
        name.replace_extension(".scenedoc");
        for (const std::filesystem::path& folder : bakedFolders) {
            const std::optional<std::string> bake = readWholeFile(folder / name);
            if (!bake) continue;
            const std::span<const unsigned char> bytes(
                reinterpret_cast<const unsigned char*>(bake->data()), bake->size());
            if (std::unique_ptr<SceneDoc> doc = SceneDoc::fromBake(bytes, key))
                return loadSceneDoc(*doc, path.string(), scene, scripts);
        }
    }
    return loadSceneText(*text, path.string(), scene, scripts);
}

} // namespace village
