/*
 * Holds a scene's objects and scripts and the tables that find them by name, class or body id.
 * Adding fills the tables; the runtime then switches bodies to match what is shown, and moves
 * agents and animators along.
 */
#include "engine/scene.h"

#include "engine/controller.h"
#include "engine/runtime.h"

#include <algorithm>

namespace village {

// The scheduler's buckets are one frame of the configured rate wide.
Scene::Scene(Runtime& rt, int index)
    : rt_(rt), index_(index), scheduler_(kMicrosPerSecond / std::max(1, rt.config().fps)),
      uiScheduler_(kMicrosPerSecond / std::max(1, rt.config().fps)) {}

Scene::~Scene() = default;

Object* Scene::find(std::string_view name) {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

Script* Scene::script(std::string_view className) {
    auto it = byClass_.find(className);
    return it == byClass_.end() ? nullptr : it->second;
}

Object* Scene::screenCamera() {
    Object* best = nullptr;
    for (Object& o : objects_) {
        if (o.gone() || !o.camera() || !o.activeInHierarchy()) continue;
        if (!best || o.camera()->depth > best->camera()->depth) best = &o;
    }
    return best;
}

void Scene::addBody(Object& o, BodyId id) {
    if (bodies_.size() <= id) bodies_.resize(id + 1, nullptr);
    bodies_[id] = &o;
    o.setBody(id);
}

void Scene::syncBodies() {
    if (!bodiesDirty_) return;
    bodiesDirty_ = false;
    // Starts at 1 because body id 0 stands for no body. Comparing first leaves bodies that already
    // match untouched.
    for (BodyId id = 1; id < bodies_.size(); ++id) {
        const Object* o = bodies_[id];
        if (!o) continue;
        const bool on = !o->gone() && o->activeInHierarchy();
        if (physics_.enabled(id) != on) physics_.setEnabled(id, on);
    }
}

void Scene::stepAgents(double dt) {
    if (!crowd_) return;
    crowd_->update(dt);
    for (NavAgent* a : agents_) a->follow();
}

void Scene::advanceAnimators() {
    for (Animator* a : animated_) a->advance();
}

Object& Scene::add(std::string name) {
    // Ids start at 1. The name is copied here since the next line moves it into the table.
    Object& o = objects_.emplace_back(*this, static_cast<ObjectId>(objects_.size() + 1), name);
    // emplace keeps the existing entry, so of two objects with one name the first added is found.
    byName_.emplace(std::move(name), &o);
    return o;
}

Script& Scene::addScript(std::unique_ptr<Script> s, Object& on) {
    Script& ref = *s;
    ref.bind(on);
    on.attach(ref);
    byClass_.emplace(std::string(ref.className()), &ref);
    scripts_.push_back(std::move(s));
    return ref;
}

} // namespace village
