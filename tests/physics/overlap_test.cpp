// Trigger volumes: which pairs meet, exact contact rather than padded boxes, event order, and
// what disabling, removing and teleporting do to overlaps.

#include "physics_fixture.h"

#include <gmock/gmock.h>

#include <limits>
#include <ostream>
#include <stdexcept>

namespace village::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

OverlapEvent enter(BodyId v, BodyId o) {
    return {v, o, true};
}
OverlapEvent exit(BodyId v, BodyId o) {
    return {v, o, false};
}

struct ShapeCase {
    const char* name;
    ShapeDesc shape;
    friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
};

class VolumeShapeTest : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

// The player walks straight through a volume standing on the floor ahead of it.
TEST_P(VolumeShapeTest, PlayerWalkingThroughGivesOneEnterThenOneExit) {
    const BodyId volume = world.addVolume(GetParam().shape, {0, 1, 5});
    const BodyId player = addPlayer();
    world.motor().setMoveInput(1, 0, false);

    // Events describe the bodies as they stood when the step began.
    std::vector<double> enteredAt, exitedAt;
    for (int i = 0; i < stepsFor(3); ++i) {
        const double z = world.motor().position().z;
        world.step();
        for (const OverlapEvent& e : world.events()) {
            EXPECT_EQ(e.volume, volume);
            EXPECT_EQ(e.other, player);
            (e.entered ? enteredAt : exitedAt).push_back(z);
        }
        if (i == stepsFor(1.25) - 1) {
            EXPECT_TRUE(world.overlapping(volume, player));
        }
    }
    ASSERT_EQ(enteredAt.size(), 1u);
    ASSERT_EQ(exitedAt.size(), 1u);
    // Every shape here reaches 1 m (or more, for the box) either side of its centre.
    const double reach = GetParam().shape.kind == ShapeKind::Box ? 1.5 : 1.0;
    const double perStep = 4 * PhysicsWorld::kStepSeconds;
    EXPECT_NEAR(enteredAt[0], 5 - reach - kRadius + perStep / 2, perStep / 2 + 0.01);
    EXPECT_NEAR(exitedAt[0], 5 + reach + kRadius + perStep / 2, perStep / 2 + 0.01);
    EXPECT_FALSE(world.overlapping(volume, player));
}

INSTANTIATE_TEST_SUITE_P(Shapes, VolumeShapeTest,
                         ::testing::Values(ShapeCase{"box", ShapeDesc::box({1.5, 1, 1.5})},
                                           ShapeCase{"sphere", ShapeDesc::sphere(1)},
                                           ShapeCase{"cylinder", ShapeDesc::cylinder(1, 2)},
                                           ShapeCase{"capsule", ShapeDesc::capsule(1, 3)}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(PhysicsTest, BodiesPassThroughVolumes) {
    world.addVolume(ShapeDesc::box({2, 2, 0.2}), {0, 1, 2});
    addPlayer();
    world.motor().setMoveInput(1, 0, false);
    run(1.5);
    EXPECT_GT(world.motor().position().z, 5.5);
}

// Bullet pads bounding boxes by centimetres: only real contact may count.
TEST_F(PhysicsTest, BoxesOneCentimetreApartDoNotOverlap) {
    const BodyId wall = world.addCollider(ShapeDesc::box({0.5, 0.5, 0.5}), {0, 3, 0});
    const BodyId front =
        world.addVolume(ShapeDesc::box({0.25, 0.25, 0.25}), {0.76, 3, 0}, 0, kFrontTriggerOptions);
    EXPECT_THAT(run(0.2), IsEmpty());

    world.setTransform(front, {0.74, 3, 0}, 0);
    EXPECT_THAT(run(0.1), ElementsAre(enter(front, wall)));
    world.setTransform(front, {0.76, 3, 0}, 0);
    EXPECT_THAT(run(0.1), ElementsAre(exit(front, wall)));
}

// Static bodies are not refreshed every step; moving one must still be seen at its new place.
TEST_F(PhysicsTest, MovedStaticBodiesAreSeenWhereTheyNowAre) {
    const BodyId player = addPlayer();
    const BodyId front =
        world.addVolume(ShapeDesc::sphere(0.3), {0, 5, 0}, 0, kFrontTriggerOptions);
    const BodyId door = world.addCollider(ShapeDesc::box({1, 1, 0.1}), {20, 5, 0});
    const BodyId place = world.addVolume(ShapeDesc::box({1, 1, 1}), {-20, 1, 0});
    EXPECT_THAT(run(0.2), IsEmpty());

    world.setTransform(door, {0, 5, 0.2}, 0.3);
    world.setTransform(place, {0, 1, 0}, 0);
    EXPECT_THAT(run(0.02), ElementsAre(enter(place, player), enter(front, door)));
    EXPECT_EQ(world.yaw(door), 0.3);
    world.setTransform(door, {0, 5, 0.5}, 0); // 0.1 m clear of the trigger
    EXPECT_THAT(run(0.02), ElementsAre(exit(front, door)));
}

// Diagonally off a sphere the boxes overlap but the shapes do not.
TEST_F(PhysicsTest, SphereVolumeUsesTheSphereNotItsBox) {
    const BodyId sphere = world.addVolume(ShapeDesc::sphere(1), {0, 1, 0});
    const BodyId player = addPlayer({1.0, 0, 1.0}); // axis 1.41 m away, reach 1.35 m
    EXPECT_THAT(run(0.2), IsEmpty());
    world.motor().teleport({0.85, 0, 0.85}, 0); // axis 1.20 m away
    EXPECT_THAT(run(0.1), ElementsAre(enter(sphere, player)));
}

// The front trigger is carried ahead of the player at chest height, as the game does it.
TEST_F(PhysicsTest, CarriedFrontTriggerReportsStaticObjectsAndPlaceVolumes) {
    const BodyId player = addPlayer();
    const BodyId place = world.addVolume(ShapeDesc::box({1, 1, 1}), {0, 1, 3});
    const BodyId door = world.addCollider(ShapeDesc::box({1, 1.5, 0.1}), {0, 1.5, 6});
    const BodyId front = world.addVolume(ShapeDesc::sphere(0.3), world.motor().frontPoint(0.8), 0,
                                         kFrontTriggerOptions);
    FirstPersonMotor& motor = world.motor();
    motor.setMoveInput(1, 0, false);

    std::vector<OverlapEvent> all;
    for (int i = 0; i < stepsFor(2); ++i) {
        world.setTransform(front, motor.frontPoint(0.8), motor.yaw());
        world.step();
        all.insert(all.end(), world.events().begin(), world.events().end());
    }
    // The place volume has the smaller id, so it is named first; the player's body is not
    // reported against its own front trigger.
    EXPECT_THAT(all, ElementsAre(enter(place, front), enter(place, player), exit(place, front),
                                 exit(place, player), enter(front, door)));
    EXPECT_LT(motor.position().z, 6 - 0.1 - kRadius + 0.02); // the door stops the body
}

TEST_F(PhysicsTest, PairsThatNeverMeet) {
    // Fixed volumes do not meet each other, nor colliders unless they ask to.
    const BodyId a = world.addVolume(ShapeDesc::box({1, 1, 1}), {0, 5, 0});
    world.addVolume(ShapeDesc::box({1, 1, 1}), {0.5, 5, 0});
    const BodyId c1 = world.addCollider(ShapeDesc::box({1, 1, 1}), {0, 5, 0.5});
    const BodyId c2 = world.addCollider(ShapeDesc::box({1, 1, 1}), {0, 5, -0.5});
    // A volume blind to the player stays silent with the player inside it.
    world.addVolume(ShapeDesc::box({1, 1, 1}), {10, 1, 0}, 0,
                    VolumeOptions{.carried = true, .detectsPlayer = false});
    addPlayer({10, 0, 0});
    EXPECT_THAT(run(0.3), IsEmpty());

    // The same volume watching colliders sees both boxes.
    const BodyId watcher =
        world.addVolume(ShapeDesc::box({1, 1, 1}), {0, 5, 0}, 0, {.detectsColliders = true});
    EXPECT_THAT(run(0.1), ElementsAre(enter(watcher, c1), enter(watcher, c2)));
    EXPECT_FALSE(world.overlapping(a, watcher));
}

// Exits come before enters, and each group goes by (smaller id, larger id).
TEST_F(PhysicsTest, EventsOfOneStepAreOrderedExitsFirstThenByIds) {
    const BodyId p1 = world.addVolume(ShapeDesc::box({0.5, 0.5, 0.5}), {0, 5, 0});
    const BodyId p2 = world.addVolume(ShapeDesc::box({0.5, 0.5, 0.5}), {0.5, 5, 0});
    const BodyId p3 = world.addVolume(ShapeDesc::box({0.5, 0.5, 0.5}), {10, 5, 0});
    const BodyId p4 = world.addVolume(ShapeDesc::box({0.5, 0.5, 0.5}), {10.5, 5, 0});
    const BodyId front =
        world.addVolume(ShapeDesc::sphere(0.2), {10.3, 5, 0}, 0, kFrontTriggerOptions);
    // Carried volumes meet each other too; the smaller id is named first.
    const BodyId other =
        world.addVolume(ShapeDesc::sphere(0.2), {10.3, 5, 0.1}, 0, kFrontTriggerOptions);

    EXPECT_THAT(run(0.02), ElementsAre(enter(p3, front), enter(p3, other), enter(p4, front),
                                       enter(p4, other), enter(front, other)));
    world.setTransform(front, {0.3, 5, 0}, 0);
    EXPECT_THAT(run(0.02), ElementsAre(exit(p3, front), exit(p4, front), exit(front, other),
                                       enter(p1, front), enter(p2, front)));
}

TEST_F(PhysicsTest, DisabledBodyLeavesSilentlyAndEntersAgainWhenEnabled) {
    const BodyId place = world.addVolume(ShapeDesc::box({1, 1, 1}), {0, 1, 0});
    const BodyId front =
        world.addVolume(ShapeDesc::sphere(0.3), {0, 1, 0}, 0, kFrontTriggerOptions);
    EXPECT_THAT(run(0.02), ElementsAre(enter(place, front)));

    world.setEnabled(place, false);
    EXPECT_FALSE(world.enabled(place));
    EXPECT_FALSE(world.overlapping(place, front)); // ends at once
    EXPECT_THAT(run(0.2), IsEmpty());

    world.setEnabled(place, true);
    EXPECT_THAT(run(0.1), ElementsAre(enter(place, front)));
}

TEST_F(PhysicsTest, RemovedBodyLeavesSilentlyAndItsIdIsGone) {
    const BodyId place = world.addVolume(ShapeDesc::box({1, 1, 1}), {0, 1, 0});
    const BodyId front =
        world.addVolume(ShapeDesc::sphere(0.3), {0, 1, 0}, 0, kFrontTriggerOptions);
    run(0.02);
    world.removeBody(place);
    EXPECT_THAT(run(0.2), IsEmpty());
    EXPECT_FALSE(world.contains(place));
    EXPECT_TRUE(world.contains(front));
    EXPECT_THROW(world.position(place), std::invalid_argument);
    EXPECT_THROW(world.setEnabled(place, true), std::invalid_argument);
    EXPECT_THROW(world.removeBody(place), std::invalid_argument);

    const BodyId next = world.addVolume(ShapeDesc::box({1, 1, 1}), {0, 1, 0});
    EXPECT_GT(next, front); // ids are not reused
    EXPECT_THAT(run(0.02), ElementsAre(enter(front, next)));
}

TEST_F(PhysicsTest, PlayerCannotBeRemovedButCanBeDisabled) {
    const BodyId place = world.addVolume(ShapeDesc::box({1, 1, 1}), {0, 1, 0});
    const BodyId player = addPlayer();
    EXPECT_THAT(run(0.02), ElementsAre(enter(place, player)));
    EXPECT_THROW(world.removeBody(player), std::logic_error);
    EXPECT_THROW(addPlayer(), std::logic_error);

    world.setEnabled(player, false);
    world.motor().setMoveInput(1, 0, false);
    const Vec3 before = world.motor().position();
    EXPECT_THAT(run(0.5), IsEmpty());
    EXPECT_EQ(world.motor().position(), before); // neither driven nor falling

    world.setEnabled(player, true);
    EXPECT_THAT(run(0.02), ElementsAre(enter(place, player)));
    run(0.5);
    EXPECT_GT(world.motor().position().z, 1.5);
}

TEST_F(PhysicsTest, TeleportGivesExitAndEnterAndCarriesNoVelocity) {
    const BodyId a = world.addVolume(ShapeDesc::box({1, 1, 1}), {0, 1, 0});
    const BodyId b = world.addVolume(ShapeDesc::box({1, 3, 1}), {20, 3, 0});
    const BodyId player = addPlayer();
    EXPECT_THAT(run(0.02), ElementsAre(enter(a, player)));

    // Fall from high up, then teleport into b mid-fall.
    world.motor().teleport({0, 30, 0}, 0);
    EXPECT_THAT(run(0.02), ElementsAre(exit(a, player)));
    run(1);
    ASSERT_LT(world.motor().velocity().y, -8);

    world.motor().teleport({20, 3, 0}, kPi / 2);
    EXPECT_EQ(world.motor().velocity(), (Vec3{0, 0, 0}));
    EXPECT_EQ(world.motor().yaw(), kPi / 2);
    world.step();
    EXPECT_THAT(world.events(), ElementsAre(enter(b, player)));
    // One step of fall from rest: nothing of the old speed is left.
    EXPECT_NEAR(world.motor().velocity().y, -9.81 * PhysicsWorld::kStepSeconds, 1e-4);
    EXPECT_NEAR(world.motor().position().x, 20, 1e-5);
}

TEST_F(PhysicsTest, OneStepIsTwentyMillisecondsOfFall) {
    addPlayer({0, 10, 0});
    world.step();
    EXPECT_NEAR(world.motor().velocity().y, -9.81 * 0.02, 1e-5);
    EXPECT_NEAR(world.motor().position().y, 10 - 9.81 * 0.02 * 0.02, 1e-5);
    run(0.98);
    EXPECT_EQ(world.stepCount(), 50u);
    EXPECT_NEAR(world.motor().velocity().y, -9.81, 1e-3);
}

TEST(ShapeNames, MapExactLowerCaseNamesOnly) {
    EXPECT_EQ(shapeKindFromName("box"), ShapeKind::Box);
    EXPECT_EQ(shapeKindFromName("sphere"), ShapeKind::Sphere);
    EXPECT_EQ(shapeKindFromName("capsule"), ShapeKind::Capsule);
    EXPECT_EQ(shapeKindFromName("cylinder"), ShapeKind::Cylinder);
    for (const char* bad : {"", "Box", "cube", "box ", "plane"})
        EXPECT_EQ(shapeKindFromName(bad), std::nullopt) << bad;
    for (ShapeKind k : {ShapeKind::Box, ShapeKind::Sphere, ShapeKind::Capsule, ShapeKind::Cylinder})
        EXPECT_EQ(shapeKindFromName(shapeKindName(k)), k);
}

struct BadShape {
    ShapeDesc shape;
    const char* mentions;
};

TEST_F(PhysicsTest, InvalidSizesAreRejectedWithTheSizeNamed) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const BadShape cases[] = {
        {ShapeDesc::box({0, 1, 1}), "half extent x"},
        {ShapeDesc::box({1, -1, 1}), "half extent y"},
        {ShapeDesc::box({1, 1, nan}), "half extent z"},
        {ShapeDesc::sphere(0), "radius"},
        {ShapeDesc::sphere(-0.5), "radius"},
        {ShapeDesc::capsule(0.5, 0), "height"},
        {ShapeDesc::capsule(0.5, 0.9), "shorter than its two caps"},
        {ShapeDesc::cylinder(-1, 2), "radius"},
        {ShapeDesc::cylinder(1, std::numeric_limits<double>::infinity()), "height"},
    };
    for (const BadShape& c : cases) {
        for (int volume = 0; volume < 2; ++volume) {
            try {
                volume ? world.addVolume(c.shape, {}) : world.addCollider(c.shape, {});
                ADD_FAILURE() << "accepted: " << c.mentions;
            } catch (const std::invalid_argument& e) {
                EXPECT_THAT(e.what(), ::testing::HasSubstr(c.mentions));
            }
        }
    }
    EXPECT_THROW(world.addPlayer(0, 1.8, {}), std::invalid_argument);
    EXPECT_THROW(world.addPlayer(0.5, 0.5, {}), std::invalid_argument);
    EXPECT_THROW(world.addCollider(ShapeDesc::sphere(1), {nan, 0, 0}), std::invalid_argument);
    EXPECT_FALSE(world.hasPlayer());
    EXPECT_FALSE(world.contains(ground + 1));                             // nothing half-added
    EXPECT_NO_THROW(world.addCollider(ShapeDesc::capsule(0.5, 1.0), {})); // a capsule all caps
}

} // namespace
} // namespace village::test
