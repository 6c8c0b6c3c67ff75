/*
 * Gives text access to the fields a script describes: a field is found by name, then checked, set,
 * compared or shown as text, or wired to a scene object. findField hands back a FieldRef whose
 * slot points at the live value, so setField and wireField write straight through it. setField and
 * compareField both go through checkFieldValue first, and their own conversions rely on it.
 * Problems come back as text, where an empty string means success. The Script methods at the end
 * forward to the scene of the script's object.
 */
#include "engine/script.h"

#include "engine/controller.h"
#include "engine/object.h"
#include "engine/quote.h"
#include "engine/runtime.h"
#include "engine/scene.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

namespace village {

// The phrases carry their article because they are set into messages, as in "speed holds a
// number". Without a default case, a compiler can warn when a new kind is not named here.
const char* fieldKindName(FieldKind k) {
    switch (k) {
    case FieldKind::Int:
        return "an integer";
    case FieldKind::Bool:
        return "a boolean";
    case FieldKind::Float:
        return "a number";
    case FieldKind::Text:
        return "a text";
    case FieldKind::TextList:
        return "a list of texts";
    case FieldKind::Object:
        return "a scene object";
    case FieldKind::Camera:
        return "a camera";
    case FieldKind::Clip:
        return "a clip";
    case FieldKind::Animator:
        return "an animator";
    case FieldKind::Label:
        return "a text label";
    case FieldKind::Input:
        return "a text input";
    case FieldKind::Controller:
        return "a first-person controller";
    case FieldKind::Script:
        return "a script";
    case FieldKind::Agent:
        return "a path-finding agent";
    case FieldKind::Points:
        return "a list of points";
    }
    return "?";
}

namespace {
// Picks one entry out of a script's description by name. The description runs to its end, so if a
// name is given twice the last one wins.
class Lookup final : public Describe {
public:
    explicit Lookup(std::string_view name) : name_(name) {}
    std::optional<FieldRef> field_;
    std::optional<OperationRef> operation_;
    void field(const FieldRef& f) override {
        if (f.name == name_) field_ = f;
    }
    void operation(const OperationRef& op) override {
        if (op.name == name_) operation_ = op;
    }

private:
    std::string_view name_;
};
} // namespace

std::optional<FieldRef> findField(Script& s, std::string_view name) {
    Lookup l(name);
    s.describe(l);
    return l.field_;
}

std::optional<OperationRef> findOperation(Script& s, std::string_view name) {
    Lookup l(name);
    s.describe(l);
    return l.operation_;
}

namespace {

// Merges several lambdas into one visitor for std::visit. A lambda taking the exact type is
// preferred to one taking auto, which therefore catches the remaining slot types.
template <class... F> struct Overload : F... { using F::operator()...; };
template <class... F> Overload(F...) -> Overload<F...>; // clang 14 cannot deduce an aggregate

// The whole text must be used up: for "12x" from_chars stops after 12, and the test of p refuses
// it. On false, out may already have been changed.
bool parseInteger(std::string_view t, long long& out) {
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    return !t.empty() && ec == std::errc() && p == t.data() + t.size();
}

// from_chars also reads "inf" and "nan" as numbers, hence the test for a finite result.
bool parseNumber(std::string_view t, double& out) {
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    return !t.empty() && ec == std::errc() && p == t.data() + t.size() && std::isfinite(out);
}

// The second value is converted to the type of the first, so the field's side decides the type
// compared in.
template <class A, class B> bool compare(std::string_view op, const A& a, const B& b) {
    return compareByOp<A>(op, a, static_cast<A>(b));
}

std::string shownValue(FieldText v) {
    return v.quoted ? quoteText(v.text) : std::string(v.text);
}

} // namespace

std::string formatField(const FieldRef& f) {
    return std::visit(Overload{
                          [](std::int32_t* v) { return std::to_string(*v); },
                          [](bool* v) { return std::string(*v ? "true" : "false"); },
                          [](float* v) {
                              // A stream prints 0.5 as "0.5", where std::to_string would give
                              // "0.500000".
                              std::ostringstream m;
                              m << *v;
                              return m.str();
                          },
                          [](std::string* v) { return quoteText(*v); },
                          [&f](auto) { return std::string(fieldKindName(f.kind())); },
                      },
                      f.slot);
}

// Returns an empty string when the text fits the field's kind. The quotes matter: 5 fits an
// integer and "5" in quotes only a text.
std::string checkFieldValue(const FieldRef& f, FieldText v, std::string_view shownAs) {
    bool ok = false;
    long long i = 0;
    double d = 0;
    switch (f.kind()) {
    case FieldKind::Int:
        // Parsed wide, then held to 32 bits: 3000000000 parses but is refused, since the later
        // cast would change it.
        ok = !v.quoted && parseInteger(v.text, i) &&
             i >= std::numeric_limits<std::int32_t>::min() &&
             i <= std::numeric_limits<std::int32_t>::max();
        break;
    case FieldKind::Bool:
        ok = !v.quoted && (v.text == "true" || v.text == "false");
        break;
    case FieldKind::Float:
        // 1e39 is a finite double but beyond the largest float, about 3.4e38, so it is refused
        // before any cast.
        ok =
            !v.quoted && parseNumber(v.text, d) && std::abs(d) <= std::numeric_limits<float>::max();
        break;
    case FieldKind::Text:
        ok = v.quoted;
        break;
    default:
        return std::string(shownAs) + " holds " + fieldKindName(f.kind()) +
               "; only numbers, flags and texts are compared or set";
    }
    if (ok) return "";
    return "bad value " + shownValue(v) + " for " + std::string(shownAs) + ", which holds " +
           fieldKindName(f.kind());
}

// A refused value leaves the field as it was.
std::string setField(const FieldRef& f, FieldText v, std::string_view shownAs) {
    if (std::string e = checkFieldValue(f, v, shownAs); !e.empty()) return e;
    long long i = 0;
    double d = 0;
    std::visit(Overload{
                   [&](std::int32_t* p) {
                       // The result can be ignored, as checkFieldValue has already parsed the same
                       // text.
                       parseInteger(v.text, i);
                       *p = static_cast<std::int32_t>(i);
                   },
                   [&](bool* p) { *p = v.text == "true"; },
                   [&](float* p) {
                       parseNumber(v.text, d);
                       *p = static_cast<float>(d);
                   },
                   [&](std::string* p) { *p = std::string(v.text); },
                   [](auto) {},
               },
               f.slot);
    return "";
}

// The outcome goes to holds, and the returned text tells only of problems. When there is one,
// holds keeps what the caller put in it.
std::string compareField(const FieldRef& f, std::string_view op, FieldText v,
                         std::string_view shownAs, bool& holds) {
    if (std::string e = checkFieldValue(f, v, shownAs); !e.empty()) return e;
    long long i = 0;
    double d = 0;
    std::string problem;
    std::visit(Overload{
                   [&](std::int32_t* p) {
                       parseInteger(v.text, i);
                       holds = compare(op, static_cast<long long>(*p), i);
                   },
                   [&](bool* p) {
                       if (op != "==" && op != "!=")
                           problem = "a flag is compared with == or != only";
                       else
                           holds = compare(op, *p, v.text == "true");
                   },
                   [&](float* p) {
                       parseNumber(v.text, d);
                       // The given number is narrowed to float first. A field holding 0.1f would
                       // differ from 0.1 as a double, so == would fail.
                       holds = compare(op, *p, static_cast<float>(d));
                   },
                   [&](std::string* p) { holds = compare(op, *p, v.text); },
                   [](auto) {},
               },
               f.slot);
    return problem;
}

// Gives the object behind a reference field, or null when the field is unset or holds a plain
// value. A controller answers with its body.
Object* fieldObject(const FieldRef& f) {
    auto of = [](auto* component) -> Object* { return component ? &component->object() : nullptr; };
    return std::visit(
        Overload{
            [](Object** p) { return *p; },
            [](CameraSlot c) { return *c.object; },
            [&](Clip** p) { return of(*p); },
            [&](Animator** p) { return of(*p); },
            [&](Label** p) { return of(*p); },
            [&](TextInput** p) { return of(*p); },
            [](FirstPersonController** p) -> Object* { return *p ? &(*p)->body() : nullptr; },
            [](const ScriptLink& l) -> Object* {
                Script* s = l.get();
                return s ? &s->gameObject() : nullptr;
            },
            [](auto) -> Object* { return nullptr; },
        },
        f.slot);
}

// Points the field at o, or at o's component of the field's kind. If o has no such component, the
// pointer becomes null, losing its former value, and the result is false.
bool wireField(const FieldRef& f, Object& o) {
    return std::visit(
        Overload{
            [&](Object** p) { return (*p = &o) != nullptr; },
            [&](CameraSlot c) {
                *c.object = &o;
                // A camera slot keeps the object itself, so it is set even when this returns
                // false.
                return o.camera() != nullptr;
            },
            [&](Clip** p) { return (*p = o.clip()) != nullptr; },
            [&](Animator** p) { return (*p = o.animator()) != nullptr; },
            [&](Label** p) { return (*p = o.label()) != nullptr; },
            [&](TextInput** p) { return (*p = o.input()) != nullptr; },
            [&](FirstPersonController** p) { return (*p = o.controller()) != nullptr; },
            [&](PathAgent** p) { return (*p = o.agent()) != nullptr; },
            [](auto) { return false; },
        },
        f.slot);
}

// object_ is used unchecked, so the script must belong to an object before this or any method
// below is called.
Scene& Script::scene() const {
    return object_->scene();
}
ScriptServices& Script::rt() const {
    return object_->scene().runtime();
}

// The handle belongs to the scene's scheduler, the one cancel and running ask.
SeqHandle Script::start(Sequence seq) {
    return scene().scheduler().start(std::move(seq), this);
}
// Runs on the separate UI scheduler and returns no handle, so cancel and running cannot reach the
// sequence.
void Script::startUi(Sequence seq) {
    scene().uiScheduler().start(std::move(seq), this);
}
void Script::cancel(SeqHandle h) {
    scene().scheduler().cancel(h);
}
bool Script::running(SeqHandle h) const {
    return scene().scheduler().running(h);
}

} // namespace village
