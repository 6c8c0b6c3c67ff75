#pragma once
// Scripts and the one mechanism that declares their fields and operations.
//
// A script lists its fields once, in the order of its data model, in describe():
//
//   void scPlayer::describe(Describe& d) {
//       d.controller("_fps", _fps);
//       d.object("cantDoo", cantDoo);
//       d.camera("camMain", camMain);
//       d.clip("auStep", auStep);
//       d.value("Language", Language);
//       d.value("secValue1", secValue1, Access::Private);
//       d.link("ft", ft);
//       d.op<&scPlayer::startWait>("startWait");
//   }
//
// The loader wires every public reference from it (to the object of the same name unless the
// scene file says otherwise); the scenario runner reads and sets fields and calls operations by
// name through it; buttons are bound through it. Private fields are never wired.

#include "engine/sequence.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace village {

class Object;
class Clip;
class Animator;
class Label;
class TextInput;
class FirstPersonController;
class PathAgent;
class Runtime;
class Scene;
class Script;

enum class Access : std::uint8_t { Public, Private };

// One line of dialogue in both voice sets: the first set's clip and the second's.
struct VoiceLine {
    Clip* first = nullptr;
    Clip* second = nullptr;
};

enum class FieldKind : std::uint8_t {
    Int,
    Bool,
    Float,
    Text,
    Object,     // any scene object
    Camera,     // a scene object with a camera
    Clip,       // a scene object's clip
    Animator,   // a scene object's animator
    Label,      // a scene object's text label
    Input,      // a scene object's text input
    Controller, // a first-person controller
    Script,     // another script, by its class
    Agent,      // a scene object's path-finding agent
    Points,     // a list of scene objects, named in the wire table
};

// What the loader checks of a list of points.
struct PointsRule {
    int atLeast = 0;        // fewer is an error of the scene file
    bool onNavMesh = false; // each must stand on the navigation mesh
};

const char* fieldKindName(FieldKind k);

struct FieldRef {
    const char* name = nullptr;
    FieldKind kind = FieldKind::Int;
    Access access = Access::Public;
    void* slot = nullptr;
    // Script links only.
    std::string_view scriptClass;
    void (*setScript)(void* slot, Script* s) = nullptr;
    Script* (*getScript)(void* slot) = nullptr;
    bool own = false;    // taken from the script's own object, never from the wiring
    PointsRule points{}; // point lists only
};

struct OperationRef {
    const char* name = nullptr;
    void (*invoke)(Script&) = nullptr; // a sequence operation starts its sequence on the script
    bool sequence = false;
};

class Describe {
public:
    virtual ~Describe() = default;
    virtual void field(const FieldRef& f) = 0;
    virtual void operation(const OperationRef& op) = 0;

    void value(const char* n, std::int32_t& v, Access a = Access::Public) {
        put(n, FieldKind::Int, a, &v);
    }
    void value(const char* n, bool& v, Access a = Access::Public) {
        put(n, FieldKind::Bool, a, &v);
    }
    void value(const char* n, float& v, Access a = Access::Public) {
        put(n, FieldKind::Float, a, &v);
    }
    void value(const char* n, std::string& v, Access a = Access::Public) {
        put(n, FieldKind::Text, a, &v);
    }
    void object(const char* n, Object*& v, Access a = Access::Public) {
        put(n, FieldKind::Object, a, &v);
    }
    void camera(const char* n, Object*& v, Access a = Access::Public) {
        put(n, FieldKind::Camera, a, &v);
    }
    void clip(const char* n, Clip*& v, Access a = Access::Public) {
        put(n, FieldKind::Clip, a, &v);
    }
    void animator(const char* n, Animator*& v, Access a = Access::Public) {
        put(n, FieldKind::Animator, a, &v);
    }
    void label(const char* n, Label*& v, Access a = Access::Public) {
        put(n, FieldKind::Label, a, &v);
    }
    void input(const char* n, TextInput*& v, Access a = Access::Public) {
        put(n, FieldKind::Input, a, &v);
    }
    // A voice line is two clip fields, one per voice set ("auT2" and "auaT2").
    void voice(const char* first, const char* second, VoiceLine& v, Access a = Access::Public) {
        clip(first, v.first, a);
        clip(second, v.second, a);
    }
    void controller(const char* n, FirstPersonController*& v, Access a = Access::Public) {
        put(n, FieldKind::Controller, a, &v);
    }
    void agent(const char* n, PathAgent*& v, Access a = Access::Public) {
        put(n, FieldKind::Agent, a, &v);
    }
    // Wired from a list of object names: wire = { wayPoints = ["p1", "p2"] }.
    void points(const char* n, std::vector<Object*>& v, PointsRule rule = {}) {
        FieldRef f{n, FieldKind::Points, Access::Public, &v, {}};
        f.points = rule;
        field(f);
    }
    // The animator of the object the script sits on; the scene must give that object one.
    void ownAnimator(const char* n, Animator*& v) {
        FieldRef f{n, FieldKind::Animator, Access::Private, &v, {}};
        f.own = true;
        field(f);
    }

    template <class T> void link(const char* n, T*& v, Access a = Access::Public) {
        FieldRef f{n, FieldKind::Script, a, &v, T::kClass};
        f.setScript = [](void* slot, Script* s) { *static_cast<T**>(slot) = static_cast<T*>(s); };
        f.getScript = [](void* slot) -> Script* { return *static_cast<T**>(slot); };
        field(f);
    }

    // An operation without arguments or result, or one that returns a Sequence.
    template <auto M> void op(const char* n) { operation(makeOperation<M>(n)); }

    template <auto M> static OperationRef makeOperation(const char* n);

private:
    void put(const char* n, FieldKind k, Access a, void* slot) {
        field(FieldRef{n, k, a, slot, {}});
    }
};

// A field or an operation of a script by its name, private fields included.
std::optional<FieldRef> findField(Script& s, std::string_view name);
std::optional<OperationRef> findOperation(Script& s, std::string_view name);

class Script {
public:
    Script() = default;
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    virtual ~Script() = default;

    virtual std::string_view className() const = 0;
    virtual void describe(Describe&) {}

    // Called by the engine: once when the scene is built (fields take their initial values
    // before), once before the first update, once a frame, and on trigger contacts.
    virtual void onAwake() {}
    virtual void onStart() {}
    virtual void onUpdate() {}
    virtual void onTriggerEnter(Object& /*other*/) {}
    virtual void onTriggerExit(Object& /*other*/) {}

    Object& gameObject() const { return *object_; }
    Runtime& rt() const;
    Scene& scene() const;

    // Runs the sequence's first step now; it belongs to this script.
    SeqHandle start(Sequence seq);
    void cancel(SeqHandle h);
    bool running(SeqHandle h) const;

    // The engine's own bookkeeping.
    void bind(Object& object) { object_ = &object; }
    bool started() const { return started_; }
    void markStarted() { started_ = true; }

private:
    Object* object_ = nullptr;
    bool started_ = false;
};

template <auto M> OperationRef Describe::makeOperation(const char* n) {
    using MemberPtr = decltype(M);
    return [n]<class R, class S>(R (S::*)()) {
        static_assert(std::is_same_v<R, void> || std::is_same_v<R, Sequence>,
                      "an operation returns nothing or a Sequence");
        OperationRef r{n, nullptr, std::is_same_v<R, Sequence>};
        if constexpr (std::is_same_v<R, void>)
            r.invoke = [](Script& s) { (static_cast<S&>(s).*M)(); };
        else
            r.invoke = [](Script& s) { s.start((static_cast<S&>(s).*M)()); };
        return r;
    }(MemberPtr{});
}

} // namespace village
