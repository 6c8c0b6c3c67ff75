#pragma once
// Shared set-ups for the physics tests: a floor, a standard player, and stepping helpers.

#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include <numbers>
#include <ostream>
#include <vector>

namespace village {
inline void PrintTo(const OverlapEvent& e, std::ostream* os) {
    *os << (e.entered ? "enter(" : "exit(") << e.volume << ", " << e.other << ")";
}
} // namespace village

namespace village::test {

inline constexpr double kRadius = 0.35;
inline constexpr double kHeight = 1.8;
inline constexpr double kPi = std::numbers::pi;

inline int stepsFor(double seconds) {
    return static_cast<int>(seconds / PhysicsWorld::kStepSeconds + 0.5);
}

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsWorld world;
    BodyId ground = world.addGround(0);

    BodyId addPlayer(Vec3 feet = {0, 0, 0}) { return world.addPlayer(kRadius, kHeight, feet); }

    // Steps and keeps every event, in delivery order.
    std::vector<OverlapEvent> run(double seconds) {
        std::vector<OverlapEvent> all;
        for (int i = 0; i < stepsFor(seconds); ++i) {
            world.step();
            all.insert(all.end(), world.events().begin(), world.events().end());
        }
        return all;
    }
};

} // namespace village::test
