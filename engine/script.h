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
#include <variant>
#include <vector>

namespace village {

class Object;
class Clip;
class Animator;
class Label;
class TextInput;
class FirstPersonController;
class PathAgent;
class ScriptServices;
class Scene;
class Script;

enum class Access : std::uint8_t { Public, Private };

// The kinds of field a script declares; the order is that of FieldSlot's alternatives.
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
    TextList,   // texts the scene supplies, in order
    Agent,      // a scene object's path-finding agent
    Points,     // a list of scene objects, named in the wire table
};

const char* fieldKindName(FieldKind k);

// A scene object that must carry a camera.
struct CameraSlot {
    Object** object;
};

// A link to another script, read and set through the linked script's own class.
class ScriptLink {
public:
    template <class T>
    explicit ScriptLink(T*& slot)
        : slot_(&slot), class_(T::kClass),
          set_([](void* p, Script* s) { *static_cast<T**>(p) = static_cast<T*>(s); }),
          get_([](void* p) -> Script* { return *static_cast<T**>(p); }) {}

    std::string_view scriptClass() const { return class_; }
    Script* get() const { return get_(slot_); }
    // s must be of scriptClass().
    void set(Script* s) const { set_(slot_, s); }

private:
    void* slot_;
    std::string_view class_;
    void (*set_)(void*, Script*);
    Script* (*get_)(void*);
};

// Texts the scene file gives in the script's values table; the loader refuses fewer than
// atLeast of them.
struct TextListSlot {
    std::vector<std::string>* list;
    std::uint32_t atLeast = 0;
};

// What the loader checks of a list of points.
struct PointsRule {
    int atLeast = 0;        // fewer is an error of the scene file
    bool onNavMesh = false; // each must stand on the navigation mesh
};

// A list of scene objects, wired from the names the scene file lists for it.
struct PointsSlot {
    std::vector<Object*>* list;
    PointsRule rule;
};

using FieldSlot = std::variant<std::int32_t*, bool*, float*, std::string*, Object**, CameraSlot,
                               Clip**, Animator**, Label**, TextInput**, FirstPersonController**,
                               ScriptLink, TextListSlot, PathAgent**, PointsSlot>;

struct FieldRef {
    const char* name = nullptr;
    Access access = Access::Public;
    FieldSlot slot;
    bool own = false; // the animator of the script's own object, never from the wiring

    FieldKind kind() const { return static_cast<FieldKind>(slot.index()); }
    bool isValue() const { return slot.index() <= static_cast<std::size_t>(FieldKind::Text); }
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

    void value(const char* n, std::int32_t& v, Access a = Access::Public) { put(n, a, &v); }
    void value(const char* n, bool& v, Access a = Access::Public) { put(n, a, &v); }
    void value(const char* n, float& v, Access a = Access::Public) { put(n, a, &v); }
    void value(const char* n, std::string& v, Access a = Access::Public) { put(n, a, &v); }
    void object(const char* n, Object*& v, Access a = Access::Public) { put(n, a, &v); }
    void camera(const char* n, Object*& v, Access a = Access::Public) { put(n, a, CameraSlot{&v}); }
    void clip(const char* n, Clip*& v, Access a = Access::Public) { put(n, a, &v); }
    void animator(const char* n, Animator*& v, Access a = Access::Public) { put(n, a, &v); }
    void label(const char* n, Label*& v, Access a = Access::Public) { put(n, a, &v); }
    void input(const char* n, TextInput*& v, Access a = Access::Public) { put(n, a, &v); }
    void texts(const char* n, std::vector<std::string>& v, std::uint32_t atLeast = 0) {
        put(n, Access::Public, TextListSlot{&v, atLeast});
    }
    void controller(const char* n, FirstPersonController*& v, Access a = Access::Public) {
        put(n, a, &v);
    }
    void agent(const char* n, PathAgent*& v, Access a = Access::Public) { put(n, a, &v); }
    // Wired from a list of object names: wire = { wayPoints = ["p1", "p2"] }.
    void points(const char* n, std::vector<Object*>& v, PointsRule rule = {}) {
        put(n, Access::Public, PointsSlot{&v, rule});
    }
    // The animator of the object the script sits on; the scene must give that object one.
    void ownAnimator(const char* n, Animator*& v) { field(FieldRef{n, Access::Private, &v, true}); }

    template <class T> void link(const char* n, T*& v, Access a = Access::Public) {
        put(n, a, ScriptLink(v));
    }

    // An operation without arguments or result, or one that returns a Sequence.
    template <auto M> void op(const char* n) { operation(makeOperation<M>(n)); }

    template <auto M> static OperationRef makeOperation(const char* n);

private:
    void put(const char* n, Access a, FieldSlot slot) { field(FieldRef{n, a, slot}); }
};

// A field or an operation of a script by its name, private fields included.
std::optional<FieldRef> findField(Script& s, std::string_view name);
std::optional<OperationRef> findOperation(Script& s, std::string_view name);

// A value as a scenario or a tool writes it: a bare word (a number, true, false) or a text.
struct FieldText {
    std::string_view text;
    bool quoted = false;
};

// a OP b for the six comparisons a check can name (== != < <= > >=); any other op is >=.
template <class T> bool compareByOp(std::string_view op, const T& a, const T& b) {
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    return a >= b;
}

// What a field holds, as a scenario writes it: 3, true, 1.5, "text"; a reference field gives
// its kind.
std::string formatField(const FieldRef& f);
// Checks that v fits a value field (an integer in 32 bits, a flag, a finite number, a text).
// Returns the problem, naming the field as `shownAs`, or "" when it fits.
std::string checkFieldValue(const FieldRef& f, FieldText v, std::string_view shownAs);
// Sets a value field; returns the problem as checkFieldValue does, and then changes nothing.
std::string setField(const FieldRef& f, FieldText v, std::string_view shownAs);
// Compares a value field with v by op (== != < <= > >=; flags by == and != only). Returns the
// problem, or "" with the outcome in `holds`.
std::string compareField(const FieldRef& f, std::string_view op, FieldText v,
                         std::string_view shownAs, bool& holds);
// The scene object a reference field holds (a clip's object, a linked script's object); nullptr
// when it holds none or is a value field.
Object* fieldObject(const FieldRef& f);
// Points a reference field at o, or at o's component of the field's kind; false when o has
// none. Script links are wired by class, not here.
bool wireField(const FieldRef& f, Object& o);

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
    ScriptServices& rt() const; // what a script reaches of the runtime
    Scene& scene() const;

    // Runs the sequence's first step now; it belongs to this script and waits on game time.
    SeqHandle start(Sequence seq);
    // The same on the user interface's time, which runs on while the game is paused.
    void startUi(Sequence seq);
    // A script of the user interface: it starts and updates while the game is paused.
    virtual bool runsWhilePaused() const { return false; }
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
