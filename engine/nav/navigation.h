#pragma once
// Path-finding on Recast and Detour: a navigation mesh built from a scene's static geometry, and
// a crowd of agents that walk over it. It knows nothing of scene objects or scripts: agents are
// integer handles, everything else is plain values. Recast and Detour stay inside the .cpp.
//
// Axes and units as the physics: y is up, metres, seconds, radians about +y (yaw 0 faces +z).
// An agent's position is its feet, on the mesh. Recast's surface lies up to one voxel above the
// geometry; points are given back one voxel lower, at the geometry's own height for level ground
// at a whole number of voxels (the village's floor and tops).
//
// Remaining distance: the length of the straight path left from the agent to its destination,
// along the mesh. It is not a number while no complete path to the destination is known: right
// after a new destination (until the next update has planned it), for a destination off the
// mesh, and for one the agent cannot reach. In the last two cases the agent stands.

#include "engine/math.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace village {

// A solid box of the scene, turned about y; other shapes are given as their bounding box.
struct NavBox {
    Vec3 centre;
    Vec3 halfExtents;
    double yaw = 0;
};

struct NavGeometry {
    std::vector<NavBox> solids;
    // The walkable ground: a floor at groundHeight over [groundMin, groundMax] in x and z.
    bool ground = true;
    double groundHeight = 0;
    Vec3 groundMin{-50, 0, -50};
    Vec3 groundMax{50, 0, 50};
};

struct NavMeshSettings {
    double cellSize = 0.4;       // m, horizontal voxel size
    double cellHeight = 0.2;     // m, vertical voxel size
    double agentRadius = 0.4;    // m, the widest agent that walks it
    double agentHeight = 1.8;    // m, the tallest agent
    double agentClimb = 0.4;     // m, highest step walked up
    double maxSlopeDegrees = 45; // steeper is not walkable
};

// A built mesh as Detour takes it: the bytes of its one tile, as made and before any mesh has
// linked them, and the key of what they were built from.
struct NavMeshData {
    std::uint64_t key = 0;
    std::vector<unsigned char> bytes;
};

// The key of a mesh: everything the builder reads (the ground, each solid, the settings), its
// own tuning and Detour's data version. Any change to one of them gives another key.
std::uint64_t navMeshKey(const NavGeometry& geometry, const NavMeshSettings& settings);

// Runs Recast. Throws std::runtime_error naming the build stage that failed, or saying the mesh
// is empty.
NavMeshData buildNavMeshData(const NavGeometry& geometry, const NavMeshSettings& settings);

namespace detail {
struct NavMeshCore;
struct NavCrowdCore;
} // namespace detail

class NavMesh {
public:
    // Builds the mesh; throws as buildNavMeshData.
    NavMesh(const NavGeometry& geometry, const NavMeshSettings& settings);
    // From data built before with these settings. Throws std::runtime_error when the bytes are
    // not one whole tile of this Detour version, every count and index in range.
    NavMesh(const NavMeshData& data, const NavMeshSettings& settings);
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    const NavMeshSettings& settings() const { return settings_; }
    std::uint64_t key() const { return key_; }
    int polygonCount() const;
    // The nearest point of the mesh within searchHalfExtents of p (a box about p); nullopt when
    // the box holds no part of the mesh.
    std::optional<Vec3> nearest(Vec3 p, Vec3 searchHalfExtents) const;

private:
    friend class NavCrowd;
    NavMeshSettings settings_;
    std::uint64_t key_ = 0;
    std::unique_ptr<detail::NavMeshCore> core_;
};

struct NavAgentSettings {
    double radius = 0.4;       // m
    double height = 1.8;       // m
    double speed = 2.0;        // m/s, top walking speed
    double acceleration = 8.0; // m/s²
};

using NavAgentId = int;

class NavCrowd {
public:
    static constexpr int kMaxAgents = 16;

    // The mesh must outlive the crowd.
    explicit NavCrowd(NavMesh& mesh);
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // Puts an agent on the mesh at the point nearest to feet (searched within its own size);
    // nullopt when there is none there, or the crowd is full.
    std::optional<NavAgentId> add(Vec3 feet, const NavAgentSettings& settings);

    // A destination equal to the current one keeps the path already known. A destination off
    // the mesh, or one that cannot be reached, makes the agent stand.
    void setDestination(NavAgentId agent, Vec3 target);
    double remainingDistance(NavAgentId agent) const; // NaN: no complete path known
    // remainingDistance(agent) <= metres, without the path while the destination is plainly
    // farther off than that.
    bool within(NavAgentId agent, double metres) const;
    bool hasDestination(NavAgentId agent) const;
    Vec3 position(NavAgentId agent) const;
    Vec3 velocity(NavAgentId agent) const;

    // Plans requested paths and moves every agent by dt seconds. Allocates nothing.
    void update(double dt);

private:
    NavMesh& mesh_;
    std::unique_ptr<detail::NavCrowdCore> core_;
};

} // namespace village
