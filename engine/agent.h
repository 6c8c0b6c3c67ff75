#pragma once
// The path-finding agent a script steers: it walks its object over the scene's navigation mesh.
//
// PathAgent is what a script sees (a test may hand a script its own); NavAgent is the scene's
// component on the crowd of engine/nav. An agent object's position is its feet; its collider, a
// solid the player bumps into, goes with it, centred half its height above the feet.

#include "engine/math.h"
#include "engine/nav/navigation.h"

#include <vector>

namespace village {

class Object;

class PathAgent {
public:
    virtual ~PathAgent() = default;
    virtual void setDestination(Vec3 target) = 0;
    // Metres along the mesh to the destination; NaN while no complete path to it is known.
    virtual double remainingDistance() const = 0;
    // remainingDistance() <= metres, false while no complete path is known; an agent may answer
    // it without measuring the whole path.
    virtual bool within(double metres) const { return remainingDistance() <= metres; }
    // Metres from the destination at which the walker counts it as reached.
    virtual double stoppingDistance() const = 0;
};

struct AgentSettings {
    NavAgentSettings nav;
    double stoppingDistance = 0.5; // m
};

class NavAgent final : public PathAgent {
public:
    NavAgent(Object& owner, const AgentSettings& settings) : owner_(owner), settings_(settings) {}

    void setDestination(Vec3 target) override;
    double remainingDistance() const override;
    bool within(double metres) const override;
    double stoppingDistance() const override { return settings_.stoppingDistance; }

    const AgentSettings& settings() const { return settings_; }
    Object& object() const { return owner_; }
    // The loader puts the agent on the scene's crowd.
    void join(NavCrowd& crowd, NavAgentId id) {
        crowd_ = &crowd;
        id_ = id;
    }
    bool joined() const { return crowd_ != nullptr; }
    // After the crowd's update: the object, its facing and its body follow the agent.
    void follow();

private:
    Object& owner_;
    AgentSettings settings_;
    NavCrowd* crowd_ = nullptr;
    NavAgentId id_ = -1;
    Vec3 headingOf_{0, 0, 0}; // the velocity the facing below was worked out from
    double heading_ = 0;
};

// What the scene's navigation mesh is built from: the static colliders shown when it loads (the
// player's body and the agents' own bodies aside, as their bounding boxes), a ground reaching
// 3 m past everything the scene places, and the largest agent's size.
struct SceneNavigation {
    NavGeometry geometry;
    NavMeshSettings settings;
};
SceneNavigation sceneNavigation(const std::vector<Object*>& objects);

} // namespace village
