// The virtual input layer: per-frame edges of keys and axis values, both from the next sample.

#include "engine/input.h"

#include <gtest/gtest.h>

namespace village::test {
namespace {

// Feeds device states to an Input and checks what a frame reads after each sample. Setting a key
// or axis changes only the pending state; sample() publishes it and works out which keys went down
// or up since the sample before. The key table is run through one Input, so each row's edges
// depend on the row above it.
struct Edge {
    bool set;  // the device state before this sample
    bool held; // what the frame reads after it
    bool wentDown;
    bool wentUp;
};

TEST(InputKeys, EdgesLastOneFrameAndHeldFollowsTheDevice) {
    // Read in order: idle, pressed, held for two more frames, released, idle, then a press, a
    // release and a press in consecutive frames. An edge is set only in the row where "set"
    // differs from the previous row.
    const Edge frames[] = {
        {false, false, false, false}, {true, true, true, false},   {true, true, false, false},
        {true, true, false, false},   {false, false, false, true}, {false, false, false, false},
        {true, true, true, false},    {false, false, false, true}, {true, true, true, false},
    };
    Input in;
    int n = 0;
    for (const Edge& f : frames) {
        in.setHeld(Key::Space, f.set);
        // The pending state follows the device at once, while held() waits for sample().
        EXPECT_EQ(in.pendingHeld(Key::Space), f.set);
        in.sample();
        EXPECT_EQ(in.held(Key::Space), f.held) << "frame " << n;
        EXPECT_EQ(in.wentDown(Key::Space), f.wentDown) << "frame " << n;
        EXPECT_EQ(in.wentUp(Key::Space), f.wentUp) << "frame " << n;
        ++n;
    }
}

// A tap quicker than a frame still counts: the frame sees it go down and up again.
TEST(InputKeys, PressAndReleaseBetweenTwoSamplesIsATap) {
    Input in;
    in.sample();
    in.setHeld(Key::T, true);
    // The key is up at both samples, so comparing only the two states would miss the tap; the
    // changes in between have to be remembered.
    in.setHeld(Key::T, false);
    in.sample();
    EXPECT_TRUE(in.wentDown(Key::T));
    EXPECT_TRUE(in.wentUp(Key::T));
    EXPECT_FALSE(in.held(Key::T));
    // The next sample clears the remembered edge, so one tap counts once.
    in.sample();
    EXPECT_FALSE(in.wentDown(Key::T));
}

// A press right after a press: the key goes up and down again within the same frame.
TEST(InputKeys, ReleaseAndPressBetweenTwoSamplesIsANewPress) {
    Input in;
    in.setHeld(Key::T, true);
    in.sample();
    in.setHeld(Key::T, false);
    // Here the key is down at both samples, and only the remembered release and press show that it
    // is a new one.
    in.setHeld(Key::T, true);
    in.sample();
    EXPECT_TRUE(in.wentDown(Key::T));
    EXPECT_TRUE(in.wentUp(Key::T));
    EXPECT_TRUE(in.held(Key::T));
}

TEST(InputKeys, KeysAreIndependent) {
    Input in;
    in.setHeld(Key::LeftShift, true);
    in.sample();
    in.setHeld(Key::Alpha1, true);
    in.sample();
    EXPECT_TRUE(in.held(Key::LeftShift));
    // LeftShift went down in the first sample and is merely held in the second; a change of Alpha1
    // must not renew its edge.
    EXPECT_FALSE(in.wentDown(Key::LeftShift));
    EXPECT_TRUE(in.wentDown(Key::Alpha1));
    EXPECT_FALSE(in.held(Key::Alpha3));
    EXPECT_TRUE(in.rawKeyHeld(Key::LeftShift));
}

TEST(InputKeys, SetStateChangesNothingBeforeTheNextSample) {
    Input in;
    in.setHeld(Key::B, true);
    in.setAxis(Axis::Vertical, 1);
    EXPECT_FALSE(in.held(Key::B));
    EXPECT_EQ(in.axis(Axis::Vertical), 0);
    in.sample();
    EXPECT_TRUE(in.held(Key::B));
    EXPECT_EQ(in.axis(Axis::Vertical), 1);
}

TEST(InputAxes, ValueHoldsUntilTheDeviceChangesIt) {
    Input in;
    in.setAxis(Axis::Horizontal, -0.5f);
    in.setAxis(Axis::MouseX, 3);
    in.sample();
    // The second sample has no new input: an axis keeps its value and is not reset to 0 after a
    // frame, mouse movement included.
    in.sample();
    EXPECT_EQ(in.axis(Axis::Horizontal), -0.5f);
    EXPECT_EQ(in.axis(Axis::MouseX), 3);
    in.setAxis(Axis::MouseX, 0);
    EXPECT_EQ(in.axis(Axis::MouseX), 3);
    in.sample();
    EXPECT_EQ(in.axis(Axis::MouseX), 0);
    EXPECT_EQ(in.axis(Axis::Horizontal), -0.5f);
}

TEST(InputNames, KeysAndAxesByTheirSceneNames) {
    EXPECT_EQ(keyByName("LeftShift"), Key::LeftShift);
    EXPECT_EQ(keyByName("Space"), Key::Space);
    EXPECT_EQ(keyByName("Alpha3"), Key::Alpha3);
    EXPECT_EQ(keyByName("P"), Key::P);
    EXPECT_EQ(keyByName("Escape"), Key::Escape);
    EXPECT_EQ(keyName(Key::Escape), "Escape");
    EXPECT_EQ(axisName(Axis::MouseY), "MouseY");
    // Names match exactly, case included; "Count" and the empty string below find nothing either,
    // and a failed lookup gives nullopt rather than some default key.
    EXPECT_EQ(keyByName("space"), std::nullopt);
    EXPECT_EQ(keyByName("Count"), std::nullopt);
    EXPECT_EQ(axisByName("Vertical"), Axis::Vertical);
    EXPECT_EQ(axisByName("MouseY"), Axis::MouseY);
    EXPECT_EQ(axisByName(""), std::nullopt);
}

} // namespace
} // namespace village::test
