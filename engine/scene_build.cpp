/*
 * Turns a scene description into live objects, bodies, navigation and wired scripts. The Builder
 * works in passes, because references may point forwards: all objects exist before their parents
 * are set, and all scripts are placed before fields, buttons and animation events are bound. Most
 * mistakes in the scene are collected with their line and the building goes on, so one load can
 * report many. Texts and components are moved out of the description on the way, while its lines
 * and tables stay readable for later passes.
 */
#include "engine/scene_build.h"

#include "engine/agent.h"
#include "engine/controller.h"
#include "engine/runtime.h"

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

namespace village {

namespace {

// The physics shape of a volume or collider; sizes are full extents.
ShapeDesc shapeOf(const Volume& v) {
    // A box takes half extents, so a size of (2, 4, 2) becomes (1, 2, 1). For the round shapes x
    // is the diameter; a sphere ignores y and z, while a capsule and a cylinder take y as full
    // height and ignore z.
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
    // Reached only by a value outside the four kinds; it is then treated as a box.
    return ShapeDesc::box(v.size * 0.5);
}

// Returns the first entry with the key, or null. The pointer leads into the vector, so it holds
// only while the vector is unchanged.
const WrittenEntry* entryOf(const std::vector<WrittenEntry>& entries, std::string_view key) {
    for (const WrittenEntry& e : entries)
        if (e.key == key) return &e;
    return nullptr;
}

// Made for a single run(): the description is used up by it, and objects_, events_ and agents_
// carry what one pass learns to the next.
class Builder {
public:
    Builder(SceneDesc& desc, Scene& scene, const ScriptRegistry& reg, SceneProblems& p)
        : desc_(desc), scene_(scene), reg_(reg), p_(p) {}

    void run() {
        // Keeps objects_ in the order of desc_.objects, so the indexes in the description (parent,
        // front, a script's object) work on both. The names are moved out here; later passes ask
        // the object for its name.
        for (ObjectDesc& d : desc_.objects) objects_.push_back(&scene_.add(std::move(d.name)));
        for (std::size_t i = 0; i < objects_.size(); ++i)
            buildComponents(*objects_[i], desc_.objects[i]);
        for (std::size_t i = 0; i < objects_.size(); ++i) // after the volumes: it has one in front
            if (desc_.objects[i].controller)
                buildController(*objects_[i], *desc_.objects[i].controller);
        // The ground gets no addBody call, so objectOfBody finds no object for it and its contacts
        // are passed over.
        scene_.physics().addGround(0);
        for (std::size_t i = 0; i < objects_.size(); ++i) buildBody(*objects_[i], desc_.objects[i]);
        // Must come before the wiring, which checks points against the finished mesh.
        buildNavigation();
        scene_.bodiesChanged(); // objects that start hidden start without their bodies
        scene_.syncBodies();
        std::vector<Script*> placed;
        // Every script is placed before one is wired, so a field can refer to a script listed
        // further down. The class must be registered: make gives null for an unknown name and
        // addScript uses the pointer at once.
        for (const ScriptDesc& s : desc_.scripts)
            placed.push_back(&scene_.addScript(reg_.make(s.scriptClass),
                                               *objects_[static_cast<std::size_t>(s.object)]));
        for (std::size_t i = 0; i < placed.size(); ++i) wire(*placed[i], desc_.scripts[i]);
        for (std::size_t i = 0; i < objects_.size(); ++i)
            if (desc_.objects[i].button) bindButton(*objects_[i], *desc_.objects[i].button);
        bindAnimationEvents();
    }

private:
    void buildComponents(Object& o, ObjectDesc& d) {
        if (d.active) o.setInitiallyActive(*d.active);
        // A negative index means no parent. The parent may stand later in the file, since run()
        // has already added all objects.
        if (d.parent >= 0) o.setParent(objects_[static_cast<std::size_t>(d.parent)]);
        if (d.position) o.placeAt(*d.position);
        // The description gives degrees and the object takes radians: 90 becomes about 1.5708.
        if (d.yaw) o.setYaw(*d.yaw * 3.14159265358979323846 / 180.0);
        if (d.probes) o.setInitialProbes(*d.probes);
        // The cast hands over just the Camera part of the description; look, ui and volume below
        // are passed the same way.
        if (d.camera) o.addCamera(std::move(static_cast<Camera&>(*d.camera)));
        if (d.clip) o.addClip(fromSeconds(d.clip->length), d.clip->loop, d.clip->autoplay);
        if (d.animator) buildAnimator(o, *d.animator);
        if (d.label) o.addLabel(std::move(d.label->text));
        if (d.input) o.addInput(std::move(d.input->text));
        if (d.agent) {
            AgentSettings s;
            s.nav.speed = d.agent->speed;
            s.nav.acceleration = d.agent->acceleration;
            s.nav.radius = d.agent->radius;
            s.nav.height = d.agent->height;
            s.stoppingDistance = d.agent->stoppingDistance;
            o.addAgent(s);
            // The agent cannot join a crowd yet, as there is no mesh. It is noted with its line so
            // that buildNavigation can place it or report it.
            agents_.emplace_back(&o, d.agent->line);
        }
        if (d.look) o.addLook(std::move(static_cast<Look&>(*d.look)));
        if (d.ui) o.addWidget(std::move(static_cast<Widget&>(*d.ui)));
        if (d.volume) o.addVolume(static_cast<const Volume&>(*d.volume));
    }

    void buildAnimator(Object& o, AnimatorDesc& d) {
        o.addAnimator(std::move(d.bools), std::move(d.triggers));
        for (AnimStateDesc& s : d.states) {
            AnimState state;
            state.name = std::move(s.name);
            state.trigger = std::move(s.trigger);
            state.length = fromSeconds(s.length);
            for (AnimEventDesc& e : s.events) {
                AnimEvent event;
                event.call = std::move(e.call);
                event.at = fromSeconds(e.time);
                state.events.push_back(std::move(event));
                // The state is not added yet, so states().size() is the index it will get: the
                // first event of the third state is noted as state 2, event 0. Indexes are kept
                // because `state` is a local that is moved away below, and its event list may
                // still grow.
                events_.push_back(
                    {&o, o.animator()->states().size(), state.events.size() - 1, e.line});
            }
            o.animator()->addState(std::move(state));
        }
        if (o.animator()->hasStates()) scene_.addAnimatedStates(*o.animator());
    }

    // An event calls the first script on the animator's object that has its operation.
    void bindAnimationEvents() {
        for (const EventSource& e : events_) {
            AnimState& st = *e.object->animator()->states()[e.state];
            AnimEvent& ev = st.events[e.event];
            // The loop goes on after a match, but a target once set blocks later ones. An event
            // with an empty call that finds no operation stays unbound without a problem.
            for (Script* s : e.object->scripts())
                if (auto op = findOperation(*s, ev.call); op && !ev.target) {
                    ev.target = s;
                    ev.invoke = op->invoke;
                }
            if (!ev.target && !ev.call.empty())
                p_.add(e.line, "object \"" + e.object->name() + "\"'s state \"" + st.name +
                                   "\": no script on the object has an operation \"" + ev.call +
                                   "\"");
        }
    }

    void buildNavigation() {
        if (agents_.empty()) return;
        const SceneNavigation nav = sceneNavigation(objects_);
        NavMeshCache* cache = scene_.runtime().config().navMeshes;
        std::unique_ptr<NavMesh> mesh;
        try {
            // The cache is asked by the scene file's name without folder and extension, so a path
            // ending in "scene3.toml" gives "scene3". Without a cache the mesh is built here.
            mesh = cache ? cache->mesh(std::filesystem::path(p_.path()).stem().string(),
                                       nav.geometry, nav.settings)
                         : std::make_unique<NavMesh>(nav.geometry, nav.settings);
        } catch (const std::exception& e) {
            // The failure belongs to no single agent, so it is told at the line of the first. The
            // scene is then left without mesh and crowd, and no agent joins.
            p_.add(agents_.front().second, e.what());
            return;
        }
        auto crowd = std::make_unique<NavCrowd>(*mesh);
        for (auto& [o, line] : agents_) {
            NavAgent& a = *o->agent();
            const auto id = crowd->add(o->position(), a.settings().nav);
            // An agent that finds no place on the mesh is reported and left out of the crowd and
            // of the scene's list, so stepAgents does not move it.
            if (!id) {
                p_.add(line, "object \"" + o->name() + "\"'s agent stands off the navigation mesh");
                continue;
            }
            a.join(*crowd, *id);
            scene_.addAgent(a);
        }
        // Handed over together because the crowd was built on this mesh. Moving the pointers does
        // not move the mesh, so what the crowd knows of it stays valid.
        scene_.setNavigation(std::move(mesh), std::move(crowd));
    }

    void buildController(Object& o, const ControllerDesc& d) {
        auto ctl = std::make_unique<FirstPersonController>(
            o, static_cast<const ControllerSettings&>(d), scene_.physics());
        // Registering the body here makes buildBody pass over this object later, so it does not
        // get a second one.
        scene_.addBody(o, ctl->bodyId());
        if (d.front >= 0) {
            Object& front = *objects_[static_cast<std::size_t>(d.front)];
            // The front object must have a volume; it is used without a check.
            const Volume& v = *front.volume();
            if (v.size.x > 0 && v.size.y > 0 && v.size.z > 0) {
                // Placed at the controller's front point and turned with the controller, not at
                // the front object's own position. A size with a zero or negative side gets no
                // body, here or in buildBody.
                const BodyId id = scene_.physics().addVolume(shapeOf(v), ctl->frontPoint(), o.yaw(),
                                                             kFrontTriggerOptions);
                scene_.addBody(front, id);
                ctl->setFrontVolume(front, id);
            }
        }
        // The scene keeps a plain pointer while the object takes ownership on the next line, so
        // the pointer must be taken before the move.
        scene_.setPlayer(ctl.get());
        o.addController(std::move(ctl));
    }

    void buildBody(Object& o, const ObjectDesc& d) {
        const Volume* v = o.volume();
        // An object that already has a body is a controller or its front volume, both built in the
        // pass before.
        if (!v || o.body() != 0) return;
        if (v->size.x <= 0 || v->size.y <= 0 || v->size.z <= 0) return; // told already
        try {
            const ShapeDesc shape = shapeOf(*v);
            // An agent's shape is raised by half its height so that it stands on the object's
            // position: with a height of 1.8 it goes 0.9 higher. Other shapes are placed at the
            // position itself.
            const Vec3 at = o.position() + Vec3{0, o.agent() ? v->size.y / 2 : 0, 0};
            const BodyId id = v->trigger ? scene_.physics().addVolume(shape, at, o.yaw())
                                         : scene_.physics().addCollider(shape, at, o.yaw());
            scene_.addBody(o, id);
        } catch (const std::exception& e) {
            // A shape the physics refuses costs this object its body; the other objects are still
            // built.
            p_.add(d.volume->line, "object \"" + o.name() + "\": " + e.what());
        }
    }

    // Passed to a script's describe(), which shows it the fields one by one. Public values and
    // text lists are put aside for setValues, `own` fields are taken from the script's own object,
    // and the remaining public ones are wired to what the wire table names. Other private fields
    // are left alone.
    class Wirer final : public Describe {
    public:
        Wirer(Builder& b, Script& s, const ScriptDesc& d) : b_(b), s_(s), d_(d) {}

        // The names a wire table may use. wire() compares the written keys with it once describe()
        // has returned, so it must hold a field even when its wiring fails.
        std::set<std::string, std::less<>> seen;
        std::vector<FieldRef> values; // the public value fields, for the values table

        void operation(const OperationRef&) override {}
        void field(const FieldRef& f) override {
            if (f.access == Access::Public &&
                (f.isValue() || std::holds_alternative<TextListSlot>(f.slot))) {
                values.push_back(f);
                return;
            }
            // Comes before the access check, so a private field of this kind is filled too. Its
            // name is not added to `seen`, and a wire entry for it is therefore reported as
            // unknown.
            if (f.own) {
                if (!wireField(f, s_.gameObject()))
                    b_.p_.add(d_.line, who(f) + " needs an animator on object \"" +
                                           s_.gameObject().name() + "\", which the script sits on");
                return;
            }
            if (f.access == Access::Private || f.isValue()) return;
            seen.insert(f.name);
            // Without a wire entry the field's own name is the target: a field called door looks
            // for an object named "door".
            std::string target = f.name;
            Line where = d_.line;
            if (d_.wire)
                if (const WrittenEntry* e = entryOf(*d_.wire, f.name)) {
                    const WrittenValue& n = e->value;
                    where = n.line;
                    if (const auto* points = std::get_if<PointsSlot>(&f.slot);
                        points && n.kind == WrittenValue::Kind::List) {
                        wirePoints(*points, f, n);
                        return;
                    }
                    // A list for a field that is not a points field ends here too, since the
                    // branch above did not take it.
                    if (n.kind != WrittenValue::Kind::Text) {
                        b_.p_.add(where, who(f) + ": the wire must be an object name");
                        return;
                    }
                    target = n.text;
                }
            // Reached by a points field without an entry or with a single name in place of a list;
            // both are told how to write one.
            if (std::holds_alternative<PointsSlot>(f.slot)) {
                wirePoints(f, where);
                return;
            }
            if (const auto* link = std::get_if<ScriptLink>(&f.slot)) {
                wireScript(f, *link, target, where);
                return;
            }
            Object* o = b_.scene_.find(target);
            if (!o) {
                b_.p_.add(where, who(f) + " is not wired: no object named \"" + target +
                                     "\" (add the object, or name one in the script's wire table)");
                return;
            }
            if (!wireField(f, *o))
                b_.p_.add(where, who(f) + " needs " + fieldKindName(f.kind()) + ", but object \"" +
                                     target + "\" has none");
        }

    private:
        std::string who(const FieldRef& f) const {
            return std::string(s_.className()) + "." + f.name;
        }

        // Without a list in the wire table there is nothing to wire it from.
        void wirePoints(const FieldRef& f, Line where) {
            b_.p_.add(where, who(f) +
                                 " is not wired: list its objects in the script's wire "
                                 "table (" +
                                 f.name + " = [\"a\", \"b\"])");
        }

        void wirePoints(const PointsSlot& slot, const FieldRef& f, const WrittenValue& list) {
            std::vector<Object*>& out = *slot.list;
            // Cleared so that the written list replaces what the field held, in the order written.
            out.clear();
            for (const WrittenValue& e : list.items) {
                if (e.kind != WrittenValue::Kind::Text) {
                    b_.p_.add(e.line, who(f) + ": each point must be an object name");
                    continue;
                }
                Object* o = b_.scene_.find(e.text);
                if (!o) {
                    b_.p_.add(e.line, who(f) + ": no object named \"" + e.text + "\"");
                    continue;
                }
                // A point off the mesh is reported but still added to the list; only an entry that
                // is not a name, or names no object, is skipped.
                if (slot.rule.onNavMesh) {
                    const NavMesh* mesh = b_.scene_.navMesh();
                    if (!mesh) {
                        b_.p_.add(e.line, who(f) + ": the scene has no navigation mesh "
                                                   "(no object has an agent)");
                    } else if (!mesh->nearest(o->position(), kOnMeshSearch)) {
                        std::ostringstream m;
                        m << who(f) << ": point \"" << e.text << "\" at (" << o->position().x
                          << ", " << o->position().y << ", " << o->position().z
                          << ") is off the navigation mesh (none within " << kOnMeshSearch.x
                          << " m)";
                        b_.p_.add(e.line, m.str());
                    }
                }
                out.push_back(o);
            }
            // Counts the entries as written, not the objects found. With a minimum of 2, a list of
            // one good and one misspelt name gives the problem for the misspelt one alone, not a
            // second about too few points.
            const auto count = static_cast<int>(list.items.size());
            if (count < slot.rule.atLeast)
                b_.p_.add(list.line, who(f) + " needs at least " +
                                         std::to_string(slot.rule.atLeast) + " points, got " +
                                         std::to_string(count));
        }

        void wireScript(const FieldRef& f, const ScriptLink& link, const std::string& target,
                        Line where) {
            Script* found = nullptr;
            // The default target means no object was chosen, so the whole scene is searched and
            // the first script added of the class is taken. Writing the field's own name in the
            // wire table has the same effect.
            if (target == f.name) {
                found = b_.scene_.script(link.scriptClass());
            } else if (Object* o = b_.scene_.find(target)) {
                // With several scripts of the class on the named object, the last one attached is
                // taken, as the loop does not stop at a match.
                for (Script* s : o->scripts())
                    if (s->className() == link.scriptClass()) found = s;
            }
            if (!found) {
                b_.p_.add(where, who(f) + " is not wired: the scene has no script " +
                                     std::string(link.scriptClass()) +
                                     (target == f.name ? "" : " on object \"" + target + "\""));
                return;
            }
            link.set(found);
        }

        Builder& b_;
        Script& s_;
        const ScriptDesc& d_;
    };

    void wire(Script& s, const ScriptDesc& d) {
        Wirer w(*this, s, d);
        // Has to run before the check below, which needs the complete `seen`, and before
        // setValues, which needs the collected value fields.
        s.describe(w);
        if (d.wire)
            for (const WrittenEntry& e : *d.wire)
                if (!w.seen.contains(e.key))
                    p_.add(e.keyLine, "script " + std::string(s.className()) +
                                          " has no public reference field \"" + e.key + "\"");
        setValues(s, d, w.values);
    }

    // The designers' settings of a script: public numbers, flags, texts and text lists.
    void setValues(Script& s, const ScriptDesc& d, const std::vector<FieldRef>& fields) {
        const std::string cls(s.className());
        if (d.values)
            for (const WrittenEntry& e : *d.values) {
                // Stays null when no public value field has the key; the entry is then reported
                // and the others are still applied.
                const FieldRef* f = nullptr;
                for (const FieldRef& c : fields)
                    if (e.key == c.name) f = &c;
                if (!f) {
                    p_.add(e.keyLine,
                           "script " + cls + " has no public value field \"" + e.key + "\"");
                    continue;
                }
                setValue(cls + "." + f->name, *f, e.value);
            }
        // Checked after the table is applied, so the final lists are counted, including one the
        // table does not mention and that still holds the script's own texts.
        for (const FieldRef& f : fields) {
            const auto* texts = std::get_if<TextListSlot>(&f.slot);
            if (!texts || texts->list->size() >= texts->atLeast) continue;
            const WrittenEntry* e = d.values ? entryOf(*d.values, f.name) : nullptr;
            // Points to the written list when there is one, otherwise to the script, as a missing
            // list has no line of its own.
            p_.add(e ? e->value.line : d.line,
                   cls + "." + f.name + " needs at least " + std::to_string(texts->atLeast) +
                       (texts->atLeast == 1 ? " text" : " texts") + ", but the scene gives " +
                       std::to_string(texts->list->size()) +
                       " (list them in the script's values table)");
        }
    }

    void setValue(const std::string& who, const FieldRef& f, const WrittenValue& v) {
        auto wrong = [&] {
            p_.add(v.line, who + " holds " + fieldKindName(f.kind()) + ", not this value");
        };
        using Kind = WrittenValue::Kind;
        if (const auto* texts = std::get_if<TextListSlot>(&f.slot)) {
            if (v.kind != Kind::List) return wrong();
            // The scene's list replaces the script's default texts instead of adding to them. An
            // entry that is not a text is reported and left out.
            texts->list->clear();
            for (const WrittenValue& e : v.items) {
                if (e.kind == Kind::Text)
                    texts->list->push_back(e.text);
                else
                    p_.add(e.line, who + " holds texts only");
            }
            return;
        }
        // Numbers, flags and texts go through the same check as a scenario's `set`.
        std::string word;
        // Tells setField a written text from a bare word, so the text "5" and the number 5 do not
        // arrive alike.
        bool quoted = false;
        if (v.kind == Kind::Integer)
            word = std::to_string(v.integer);
        else if (v.kind == Kind::Float) {
            std::ostringstream m;
            // Seventeen digits are enough for a double to read back unchanged: 0.1 is written as
            // 0.10000000000000001. The default of six would round longer numbers.
            m.precision(17);
            m << v.number;
            word = m.str();
        } else if (v.kind == Kind::Boolean)
            word = v.flag ? "true" : "false";
        else if (v.kind == Kind::Text) {
            word = v.text;
            quoted = true;
        } else
            return wrong();
        // An empty answer means the value was set; otherwise it is the message to report.
        if (std::string e = setField(f, FieldText{word, quoted}, who); !e.empty())
            p_.add(v.line, e);
    }

    void bindButton(Object& o, const ButtonDesc& b) {
        const std::string owner = "object \"" + o.name() + "\"'s button";
        // Searched by class in the whole scene, so the script need not sit on the button's object;
        // with several of the class the first added is used.
        Script* s = scene_.script(b.script);
        if (!s) {
            p_.add(b.line, owner + ": the scene has no script " + b.script);
            return;
        }
        const std::optional<OperationRef> found = findOperation(*s, b.operation);
        if (!found) {
            p_.add(b.line,
                   owner + ": script " + b.script + " has no operation \"" + b.operation + "\"");
            return;
        }
        // Added only when both script and operation were found, so a failed binding leaves the
        // object without a button. The scene owns the script that the button points to.
        o.addButton(Button{s, found->invoke, b.binding});
    }

    // An animation event waiting for its target: the object, the index of the state in its
    // animator, the index of the event in that state, and the line for a problem.
    struct EventSource {
        Object* object;
        std::size_t state;
        std::size_t event;
        Line line;
    };
    // How far from a point the navigation mesh is looked for, in each direction.
    static constexpr Vec3 kOnMeshSearch{1.0, 2.0, 1.0};

    SceneDesc& desc_; // taken apart as it is built
    Scene& scene_;
    const ScriptRegistry& reg_;
    SceneProblems& p_;
    std::vector<Object*> objects_; // as desc_.objects
    std::vector<EventSource> events_;
    std::vector<std::pair<Object*, Line>> agents_;
};

} // namespace

// Leaves `desc` partly emptied, so it cannot be built from twice. Problems do not stop the
// building, so the caller must look at `problems` before using the scene.
void buildScene(SceneDesc&& desc, Scene& scene, const ScriptRegistry& scripts,
                SceneProblems& problems) {
    Builder(desc, scene, scripts, problems).run();
}

} // namespace village
