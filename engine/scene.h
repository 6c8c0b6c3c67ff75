#pragma once
// A scene: every object and script of one scene file, its sequences, and lookup by name.
// Loading another scene ends every sequence of this one and replaces it whole.

#include "engine/nav/navigation.h"
#include "engine/object.h"
#include "engine/physics/physics_world.h"
#include "engine/script.h"
#include "engine/sequence.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace village {

class Runtime;

class Scene {
public:
    Scene(Runtime& rt, int index);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    int index() const { return index_; }
    Runtime& runtime() const { return rt_; }
    Scheduler& scheduler() { return scheduler_; }     // on game time
    Scheduler& uiScheduler() { return uiScheduler_; } // on the frame's time, also while paused

    Object* find(std::string_view name); // nullptr when there is none (gone objects are found)
    Script* script(std::string_view className);
    template <class T> T* script() { return static_cast<T*>(script(T::kClass)); }
    const std::deque<Object>& objects() const { return objects_; }
    std::deque<Object>& objects() { return objects_; }
    const std::vector<std::unique_ptr<Script>>& scripts() const { return scripts_; }

    // The shown camera of highest depth (the first of them in the scene file on a tie).
    Object* screenCamera();
    FirstPersonController* player() { return player_; }

    // The physics of the scene: every volume and collider is a body of it. A hidden or
    // destroyed object's body is switched off before the next step.
    PhysicsWorld& physics() { return physics_; }
    Object* objectOfBody(BodyId id) { return id < bodies_.size() ? bodies_[id] : nullptr; }
    void bodiesChanged() { bodiesDirty_ = true; }
    void syncBodies(); // only when something was shown, hidden or destroyed

    // Path-finding: the navigation mesh, built when the scene loads if an object has an agent,
    // and the crowd its agents walk in. Null without agents.
    NavMesh* navMesh() { return navMesh_.get(); }
    NavCrowd* crowd() { return crowd_.get(); }
    // One fixed step of the crowd; the agents' objects and bodies follow.
    void stepAgents(double dt);
    // Animation states pass their events; once a frame.
    void advanceAnimators();

    // Building; the loader calls these.
    Object& add(std::string name);
    Script& addScript(std::unique_ptr<Script> s, Object& on);
    void setPlayer(FirstPersonController* c) { player_ = c; }
    void addBody(Object& o, BodyId id);
    void setNavigation(std::unique_ptr<NavMesh> mesh, std::unique_ptr<NavCrowd> crowd) {
        navMesh_ = std::move(mesh);
        crowd_ = std::move(crowd);
    }
    void addAgent(NavAgent& a) { agents_.push_back(&a); }
    void addAnimatedStates(Animator& a) { animated_.push_back(&a); }

private:
    Runtime& rt_;
    int index_;
    std::deque<Object> objects_; // stable addresses
    std::map<std::string, Object*, std::less<>> byName_;
    std::vector<std::unique_ptr<Script>> scripts_;
    std::map<std::string, Script*, std::less<>> byClass_;
    FirstPersonController* player_ = nullptr;
    PhysicsWorld physics_;
    std::vector<Object*> bodies_; // by body id
    bool bodiesDirty_ = false;
    std::unique_ptr<NavMesh> navMesh_;
    std::unique_ptr<NavCrowd> crowd_; // after the mesh it walks on
    std::vector<NavAgent*> agents_;
    std::vector<Animator*> animated_; // the animators with states
    Scheduler scheduler_;             // last: its sequences end before the scripts they use go
    Scheduler uiScheduler_;
};

} // namespace village
