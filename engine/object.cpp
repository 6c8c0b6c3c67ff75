/*
 * Carries out changes to scene objects and their components at run time and writes each effective
 * one to the runtime's trace. Destroying only raises a flag, which most mutators test first, so a
 * call on a destroyed object falls through without effect. Clips and animator states keep no
 * countdown: they store the game time they started at and compare it with the present game time
 * when asked or advanced. Firing a trigger only arms the matching states; their events run later,
 * from the per-frame advance.
 */
#include "engine/object.h"

#include "engine/controller.h"
#include "engine/runtime.h"
#include "engine/utf8.h"

#include <cmath>

namespace village {

namespace {
Trace& traceOf(const Object& o) {
    return o.scene().runtime().trace();
}
// Clips and animations run on game time: they stand still while the game is paused.
Time nowOf(const Object& o) {
    return o.scene().runtime().gameNow();
}
} // namespace

// ---- Object

Object::Object(Scene& scene, ObjectId id, std::string name)
    : scene_(&scene), id_(id), name_(std::move(name)) {}

// Defined here, where the controller's full type is included: the header only forward-declares it,
// and a unique_ptr needs the complete type to delete it.
Object::~Object() = default;

// Walks up the parents, so a hidden or destroyed ancestor hides the object while its own flag
// stays set. The parent chain must not form a cycle, or the walk never ends.
bool Object::activeInHierarchy() const {
    for (const Object* o = this; o; o = o->parent_)
        if (!o->active_ || o->gone_) return false;
    return true;
}

void Object::setActive(bool on) {
    if (gone_ || active_ == on) return;
    active_ = on;
    scene_->bodiesChanged();
    traceOf(*this).line(on ? "show" : "hide", name_);
}

// The flag goes up first, so a second call returns at once and the scene is told of the change
// with the object already gone.
void Object::destroy() {
    if (gone_) return;
    gone_ = true;
    scene_->bodiesChanged();
    traceOf(*this).line("destroy", name_);
    for (Script* s : scripts_) scene_->scheduler().cancelOwnedBy(s);
}

void Object::setPosition(Vec3 p) {
    if (gone_) return;
    position_ = p;
    // A controller takes precedence over a plain body, so only one of them receives the new
    // position. Body 0 means there is none.
    if (controller_)
        controller_->teleport(p, yaw_);
    else if (body_)
        scene_->physics().setTransform(body_, p, yaw_);
    traceOf(*this).line("move", name_, p.x, p.y, p.z);
}

void Object::lookAt(Vec3 point) {
    if (gone_) return;
    const Vec3 d = point - position_;
    // A point straight above or below gives no horizontal direction, so the old yaw stays.
    if (d.x == 0 && d.z == 0) return;
    // x comes before z because yaw 0 faces +z: an offset of (1, 0, 0) gives a quarter turn, pi/2.
    // Height is ignored.
    yaw_ = std::atan2(d.x, d.z);
}

void Object::addProbe() {
    if (gone_) return;
    ++probes_;
    traceOf(*this).line("probe-add", name_);
}

void Object::removeProbe() {
    if (gone_ || probes_ == 0) return;
    --probes_;
    traceOf(*this).line("probe-remove", name_);
}

void Object::addAnimator(std::vector<std::string> bools, std::vector<std::string> triggers) {
    animator_ = std::make_unique<Animator>(*this, std::move(bools), std::move(triggers));
}

void Object::addController(std::unique_ptr<FirstPersonController> c) {
    controller_ = std::move(c);
}

// ---- Widget

std::optional<WidgetKind> widgetKindFromName(std::string_view name) {
    constexpr std::pair<std::string_view, WidgetKind> kKinds[] = {{"panel", WidgetKind::panel},
                                                                  {"button", WidgetKind::button},
                                                                  {"label", WidgetKind::label},
                                                                  {"input", WidgetKind::input},
                                                                  {"image", WidgetKind::image}};
    for (const auto& [n, k] : kKinds)
        if (n == name) return k;
    return std::nullopt;
}

// ---- Clip

void Clip::play() {
    if (owner_.gone()) return;
    playing_ = true;
    startedAt_ = nowOf(owner_);
    ++starts_;
    traceOf(owner_).line("play", owner_.name());
    owner_.scene().runtime().output().push({ClipEvent::Kind::started, this, startedAt_});
}

void Clip::stop() {
    // A clip that ran out by itself still has its flag set; this clears it without a trace line or
    // a stopped event.
    if (owner_.gone() || !isPlaying()) {
        playing_ = false;
        return;
    }
    playing_ = false;
    traceOf(owner_).line("stop", owner_.name());
    owner_.scene().runtime().output().push({ClipEvent::Kind::stopped, this, nowOf(owner_)});
}

bool Clip::isPlaying() const {
    if (!playing_ || owner_.gone()) return false;
    // Nothing resets the flag when the length runs out, so time decides: length 3 started at 10
    // plays at 12.9 but not at 13.
    return loop_ || nowOf(owner_) - startedAt_ < length_;
}

// ---- Animator

Animator::Animator(Object& owner, std::vector<std::string> bools, std::vector<std::string> triggers)
    : owner_(owner) {
    for (auto& b : bools) params_.push_back({std::move(b), false});
    for (auto& t : triggers) triggers_.push_back({std::move(t), 0});
}

Animator::Param* Animator::param(std::string_view name) {
    for (auto& p : params_)
        if (p.name == name) return &p;
    return nullptr;
}
const Animator::Param* Animator::param(std::string_view name) const {
    // The search changes nothing, so casting const away lets both overloads share one loop.
    return const_cast<Animator*>(this)->param(name);
}
Animator::Trigger* Animator::trigger(std::string_view name) {
    for (auto& t : triggers_)
        if (t.name == name) return &t;
    return nullptr;
}
const Animator::Trigger* Animator::trigger(std::string_view name) const {
    return const_cast<Animator*>(this)->trigger(name);
}

bool Animator::hasBool(std::string_view name) const {
    return param(name) != nullptr;
}
bool Animator::hasTrigger(std::string_view name) const {
    return trigger(name) != nullptr;
}

void Animator::setBool(std::string_view name, bool value) {
    if (owner_.gone()) return;
    Param* p = param(name);
    if (!p) {
        owner_.scene().runtime().faults().report("animator " + owner_.name() +
                                                 " has no parameter \"" + std::string(name) + "\"");
        return;
    }
    // Setting the value it already has leaves no trace line.
    if (p->value == value) return;
    p->value = value;
    traceOf(owner_).line("anim", owner_.name(), name, value);
}

bool Animator::getBool(std::string_view name) const {
    const Param* p = param(name);
    if (!p) {
        owner_.scene().runtime().faults().report("animator " + owner_.name() +
                                                 " has no parameter \"" + std::string(name) + "\"");
        return false;
    }
    return p->value;
}

void Animator::fire(std::string_view name) {
    if (owner_.gone()) return;
    Trigger* t = trigger(name);
    if (!t) {
        owner_.scene().runtime().faults().report("animator " + owner_.name() +
                                                 " has no trigger \"" + std::string(name) + "\"");
        return;
    }
    ++t->fires;
    traceOf(owner_).line("fire", owner_.name(), name);
    // Several states may share one trigger, and all of them start. Resetting the event index makes
    // a state already playing run its events again from the first.
    for (Playing& p : states_) {
        if (p.state.trigger != name) continue;
        p.on = true;
        p.startedAt = nowOf(owner_);
        p.next = 0;
    }
}

// The pointers reach into the states vector, so adding a state afterwards may invalidate them.
std::vector<AnimState*> Animator::states() {
    std::vector<AnimState*> out;
    for (Playing& p : states_) out.push_back(&p.state);
    return out;
}

// A state whose length has passed still counts as playing until advance() ends it.
bool Animator::playing(std::string_view state) const {
    for (const Playing& p : states_)
        if (p.state.name == state) return p.on;
    return false;
}

void Animator::advance() {
    if (owner_.gone()) return;
    const Time now = nowOf(owner_);
    for (Playing& p : states_) {
        // An event's operation may fire the trigger again, which starts the state afresh.
        while (p.on && p.next < p.state.events.size() &&
               p.state.events[p.next].at <= now - p.startedAt) {
            // The index moves on before the operation runs; done afterwards, it would skip the
            // first event of a state that the operation had just restarted.
            const AnimEvent& e = p.state.events[p.next++];
            traceOf(owner_).line("event", owner_.name(), p.state.name, e.call);
            // An earlier event may have destroyed the owner, so this is tested again for each
            // operation.
            if (e.invoke && !owner_.gone()) e.invoke(*e.target);
        }
        // Ends the state only after its due events have run: with events at 1 and 2, length 2 and
        // a start at 10, a late frame at 12.5 runs both, then ends it.
        if (p.on && now - p.startedAt >= p.state.length) p.on = false;
    }
}

// An undeclared trigger counts as 0 and reports no fault, unlike getBool().
int Animator::fires(std::string_view name) const {
    const Trigger* t = trigger(name);
    return t ? t->fires : 0;
}

// ---- Text

Text::Text(Object& owner, std::string text, std::size_t maxChars)
    : owner_(owner), text_(validUtf8(text, maxChars)), maxChars_(maxChars) {}

void Text::setText(std::string_view text) {
    if (owner_.gone() || text_ == text) return;
    // A valid text with no more bytes than the character limit cannot exceed it, since a character
    // takes at least one byte. Anything else goes through validUtf8.
    const bool asGiven =
        badUtf8(text) == std::string_view::npos && (maxChars_ == 0 || text.size() <= maxChars_);
    std::string kept = asGiven ? std::string(text) : validUtf8(text, maxChars_);
    // Cleaning or shortening may give back the text already held, which is then no change and is
    // not traced.
    if (kept == text_) return;
    text_ = std::move(kept);
    traceOf(owner_).line("text", owner_.name(), Quoted{text_});
}

} // namespace village
