// Cost of one fixed physics step: the player walking through a small village, and the trigger
// bookkeeping as the number of volumes grows.

#include "engine/physics/physics_world.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

using village::BodyId;
using village::PhysicsWorld;
using village::ShapeDesc;
using village::Vec3;

// The player walks a wide circle and jumps now and then; the front trigger rides ahead of it.
struct Walker {
    BodyId front = village::kNoBody;
    std::int64_t step = 0;
    std::int64_t events = 0;

    void attach(PhysicsWorld& world) {
        world.addPlayer(0.35, 1.8, {0, 0, -6});
        world.motor().setYaw(std::numbers::pi / 2);
        front = world.addVolume(ShapeDesc::sphere(0.3), world.motor().frontPoint(0.8), 0,
                                village::kFrontTriggerOptions);
    }

    void advance(PhysicsWorld& world) {
        village::FirstPersonMotor& m = world.motor();
        m.setYaw(std::numbers::pi / 2 + 0.013 * static_cast<double>(step));
        m.setMoveInput(1, 0.1, step % 200 > 150);
        if (step % 120 == 60) m.requestJump();
        world.setTransform(front, m.frontPoint(0.8), m.yaw());
        world.step();
        events += static_cast<std::int64_t>(world.events().size());
        ++step;
    }
};

// 60 houses, walls and fences, 40 place and object volumes.
void buildVillage(PhysicsWorld& world) {
    world.addGround(0);
    for (int i = 0; i < 60; ++i) {
        const double a = i * 2 * std::numbers::pi / 60;
        const double r = 9 + (i % 3) * 4;
        world.addCollider(ShapeDesc::box({1.5, 1.5, 1.0}), {r * std::sin(a), 1.5, r * std::cos(a)},
                          a);
    }
    for (int i = 0; i < 40; ++i) {
        const double a = i * 2 * std::numbers::pi / 40;
        const double r = 4 + (i % 4);
        const Vec3 at{r * std::sin(a), 1, r * std::cos(a)};
        if (i % 2)
            world.addVolume(ShapeDesc::box({0.8, 1, 0.8}), at, a);
        else
            world.addVolume(ShapeDesc::sphere(0.9), at);
    }
}

void BM_VillageStep(benchmark::State& state) {
    PhysicsWorld world;
    buildVillage(world);
    Walker walker;
    walker.attach(world);
    for (int i = 0; i < 500; ++i) walker.advance(world); // warm-up: pools and buffers filled
    walker.events = 0;
    for (auto _ : state) walker.advance(world);
    state.counters["events/step"] = benchmark::Counter(static_cast<double>(walker.events) /
                                                       static_cast<double>(state.iterations()));
}
BENCHMARK(BM_VillageStep);

// `volumes` fixed volumes on a 2 m grid around the walker's circle, plus the front trigger.
void BM_TriggerVolumes(benchmark::State& state) {
    const auto volumes = static_cast<int>(state.range(0));
    PhysicsWorld world;
    world.addGround(0);
    const int side = static_cast<int>(std::ceil(std::sqrt(volumes)));
    for (int i = 0; i < volumes; ++i) {
        const double x = (i % side - side / 2) * 2.0, z = (i / side - side / 2) * 2.0;
        world.addVolume(ShapeDesc::box({0.6, 1, 0.6}), {x + 1, 1, z + 1});
    }
    Walker walker;
    walker.attach(world);
    for (int i = 0; i < 500; ++i) walker.advance(world);
    walker.events = 0;
    for (auto _ : state) walker.advance(world);
    state.counters["events/step"] = benchmark::Counter(static_cast<double>(walker.events) /
                                                       static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TriggerVolumes)->Arg(0)->Arg(10)->Arg(100)->Arg(1000);

} // namespace

namespace {
// `count` static boxes on a 3 m grid in a field away from the walker, on the endless ground, added
// after the player as a scene file adds them.
void BM_StaticField(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    PhysicsWorld world;
    Walker walker;
    walker.attach(world);
    world.addGround(0);
    for (int i = 0; i < count; ++i)
        world.addCollider(ShapeDesc::box({0.5, 1, 0.5}),
                          {100.0 + (i % 100) * 3, 1, -150.0 + (i / 100) * 3});
    for (int i = 0; i < 500; ++i) walker.advance(world);
    for (auto _ : state) walker.advance(world);
}
BENCHMARK(BM_StaticField)->Arg(0)->Arg(100)->Arg(10'000);
} // namespace
