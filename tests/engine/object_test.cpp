// Scene objects and their components: active flags, destruction, the screen camera, clips,
// animators and labels.

#include "engine_fixture.h"

#include <gtest/gtest.h>

namespace village::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test loads one small scene from text, drives its objects and components directly or by
// running frames, then checks their state and the exact trace lines. The fixture discards what
// loading wrote, so a test's trace starts empty, and reading the trace also clears it. A change
// writes one line and a request that changes nothing writes none, which is why many calls are made
// twice. The parameterised tests build their own harness and check that undeclared animator names
// become faults. A frame lasts 0.02 seconds here, so times follow from frame counts.
constexpr std::string_view kObjects = R"(
[[object]]
name = "panel"
active = false
[[object]]
name = "child"
parent = "panel"
[[object]]
name = "camA"
camera = { depth = 1, position = [0, 0, 0], target = [0, 0, 1] }
[[object]]
name = "camB"
camera = { depth = 3, position = [0, 0, 0], target = [0, 0, 1] }
[[object]]
name = "camC"
camera = { depth = 3, position = [0, 0, 0], target = [0, 0, 1] }
[[object]]
name = "camTop"
parent = "panel"
camera = { depth = 9, position = [0, 0, 0], target = [0, 0, 1] }
[[object]]
name = "music"
clip = { length = 0.1, loop = true }
[[object]]
name = "step"
clip = { length = 0.1 }
[[object]]
name = "door"
animator = { bools = ["isOpen"], triggers = ["knock"] }
label = { text = "hi" }
)";

class Objects : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed load ends the setup here, and the test body is then skipped instead of looking
        // up objects that were not made.
        ASSERT_TRUE(h.load(kObjects));
        // Loading traces its own line, "0.000 load-scene 0". It has to be flushed before the
        // stream is emptied, or it would turn up in the first traced() result.
        h.rt().trace().flush();
        h.traceOut.str("");
    }
    // The trace lines written since the last call.
    std::string traced() {
        // Flushing first brings in lines the trace still holds back. Clearing the stream
        // afterwards makes each call return just the new lines.
        h.rt().trace().flush();
        std::string s = h.traceOut.str();
        h.traceOut.str("");
        return s;
    }
    Object& o(std::string_view name) { return h.object(name); }

    Harness h;
};

TEST_F(Objects, ShowAndHideAreTracedOnlyWhenTheFlagChanges) {
    Object& door = o("door");
    door.hide();
    // The second hide finds the flag already false, so two calls leave one line. The same holds
    // for show below.
    door.hide();
    EXPECT_FALSE(door.activeSelf());
    door.show();
    door.show();
    EXPECT_TRUE(door.activeSelf());
    EXPECT_EQ(traced(), "0.000 hide door\n0.000 show door\n");
}

TEST_F(Objects, ChildOfAHiddenParentIsHiddenOnScreenButKeepsItsFlag) {
    Object& child = o("child");
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());
    o("panel").show();
    EXPECT_TRUE(child.activeInHierarchy());
    // Destroying the parent does not destroy the child: it stays usable and merely counts as
    // hidden.
    o("panel").destroy();
    EXPECT_FALSE(child.activeInHierarchy()) << "a gone parent hides too";
    EXPECT_FALSE(child.gone());
}

TEST_F(Objects, DestroyedObjectStaysFindableAndIgnoresEveryOperation) {
    Object& door = o("door");
    door.destroy();
    door.destroy();
    // The object keeps its address after destroy, so references taken earlier stay valid and the
    // name still finds it.
    EXPECT_EQ(h.scene().find("door"), &door);
    EXPECT_TRUE(door.gone());
    EXPECT_FALSE(door.activeInHierarchy());
    EXPECT_EQ(traced(), "0.000 destroy door\n");

    door.hide();
    door.setPosition({1, 2, 3});
    // From the origin this would turn the door to atan2(5, 5), about 0.785, so the yaw of 0
    // checked below shows that the call was ignored.
    door.lookAt({5, 0, 5});
    door.addProbe();
    // The components of a gone object can still be reached, and their setters do nothing. Both
    // names are declared, so a fault here could not come from a wrong name.
    door.animator()->setBool("isOpen", true);
    door.animator()->fire("knock");
    door.label()->setText("bye");
    // The flag is still true because the hide above came after the destroy. Being gone is kept
    // apart from the object's own flag.
    EXPECT_TRUE(door.activeSelf());
    EXPECT_EQ(door.position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(door.yaw(), 0);
    EXPECT_EQ(door.probes(), 0);
    EXPECT_FALSE(door.animator()->getBool("isOpen"));
    EXPECT_EQ(door.animator()->fires("knock"), 0);
    EXPECT_EQ(door.label()->text(), "hi");
    EXPECT_EQ(traced(), "");
    EXPECT_FALSE(h.rt().faults().any());

    // The clip is taken while its object lives and used after the object is gone. A refused play
    // does not count as a start either.
    Clip& step = *o("step").clip();
    o("step").destroy();
    step.play();
    EXPECT_FALSE(step.isPlaying());
    EXPECT_EQ(step.starts(), 0);
}

TEST_F(Objects, DestroyingAPlayingClipsObjectSilencesIt) {
    Clip& music = *o("music").clip();
    music.play();
    o("music").destroy();
    EXPECT_FALSE(music.isPlaying());
}

TEST_F(Objects, ScreenCameraIsTheShownOneOfHighestDepthFirstInFileOnATie) {
    Scene& sc = h.scene();
    // camTop has the greatest depth, 9, but does not take part. That leaves camB and camC tied at
    // 3, and camB stands first in the file.
    EXPECT_EQ(sc.screenCamera(), &o("camB")) << "camTop's parent is hidden";
    o("panel").show();
    EXPECT_EQ(sc.screenCamera(), &o("camTop"));
    o("camTop").destroy();
    EXPECT_EQ(sc.screenCamera(), &o("camB"));
    o("camB").hide();
    EXPECT_EQ(sc.screenCamera(), &o("camC"));
    o("camC").hide();
    EXPECT_EQ(sc.screenCamera(), &o("camA"));
    o("camA").hide();
    EXPECT_EQ(sc.screenCamera(), nullptr);
    // camC is shown before camB on purpose, so a camera chosen by the latest or earliest show
    // would give a different answer from file order in one of the two cases.
    o("camC").show();
    o("camB").show();
    EXPECT_EQ(sc.screenCamera(), &o("camB")) << "file order, not the order they were shown";
}

TEST_F(Objects, ClipPlaysUntilItsLengthHasPassed) {
    Clip& step = *o("step").clip();
    EXPECT_FALSE(step.isPlaying());
    // One frame passes first so that the clip starts at a time other than zero. Its end is then
    // 0.020 + 0.1 = 0.120, and a clip measured from the start of the run would already have ended
    // at 0.100.
    h.frames(1);
    step.play(); // at 0.020, length 0.1
    EXPECT_TRUE(step.isPlaying());
    h.frames(4); // 0.100
    EXPECT_TRUE(step.isPlaying());
    h.frames(1); // 0.120: the length has passed
    EXPECT_FALSE(step.isPlaying());
    EXPECT_EQ(step.starts(), 1);
    step.stop();
    EXPECT_EQ(traced(), "0.020 play step\n") << "stopping an ended clip is silent";
}

TEST_F(Objects, PlayingAClipAgainRestartsIt) {
    Clip& step = *o("step").clip();
    step.play();
    h.frames(3); // 0.060
    // The second play moves the end from 0.100 to 0.160. No stop line is traced for the
    // interrupted run, yet both plays count as starts.
    step.play();
    h.frames(4); // 0.140: past the first start's end, inside the second's
    EXPECT_TRUE(step.isPlaying());
    h.frames(1); // 0.160
    EXPECT_FALSE(step.isPlaying());
    EXPECT_EQ(step.starts(), 2);
    EXPECT_EQ(traced(), "0.000 play step\n0.060 play step\n");
}

TEST_F(Objects, LoopingClipPlaysUntilStopped) {
    Clip& music = *o("music").clip();
    music.play();
    // A hundred frames make 2.000 seconds, twenty times the clip's length.
    h.frames(100);
    EXPECT_TRUE(music.isPlaying());
    music.stop();
    EXPECT_FALSE(music.isPlaying());
    music.stop();
    EXPECT_EQ(music.starts(), 1);
    EXPECT_EQ(traced(), "0.000 play music\n2.000 stop music\n");
}

TEST_F(Objects, AnimatorKeepsDeclaredBoolsAndCountsTriggers) {
    Animator& anim = *o("door").animator();
    EXPECT_TRUE(anim.hasBool("isOpen"));
    EXPECT_TRUE(anim.hasTrigger("knock"));
    // Bools and triggers are looked up separately, so a declared trigger is not found as a bool.
    EXPECT_FALSE(anim.hasBool("knock"));
    EXPECT_FALSE(anim.getBool("isOpen"));
    anim.setBool("isOpen", true);
    // Setting a bool to the value it has is silent, while a trigger is an event: each fire is
    // counted and traced, even when repeated.
    anim.setBool("isOpen", true);
    EXPECT_TRUE(anim.getBool("isOpen"));
    anim.fire("knock");
    anim.fire("knock");
    EXPECT_EQ(anim.fires("knock"), 2);
    EXPECT_EQ(traced(),
              "0.000 anim door isOpen true\n0.000 fire door knock\n0.000 fire door knock\n");
    EXPECT_FALSE(h.rt().faults().any());
}

// One misuse of an animator together with the exact fault text it must produce.
struct UndeclaredCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*use)(Animator&);
    const char* fault;
};

// Not derived from Objects, so each test loads the scene itself and the load line stays in its
// trace.
class AnimatorUndeclared : public ::testing::TestWithParam<UndeclaredCase> {};

TEST_P(AnimatorUndeclared, IsReportedToFaultsAndChangesNothing) {
    Harness h;
    ASSERT_TRUE(h.load(kObjects));
    Animator& anim = *h.object("door").animator();
    GetParam().use(anim);
    // The list is compared before the state is read. The reads below use declared names, so they
    // report nothing themselves.
    EXPECT_THAT(h.rt().faults().list(), ElementsAre(GetParam().fault));
    EXPECT_FALSE(anim.getBool("isOpen"));
    EXPECT_EQ(anim.fires("knock"), 0);
    h.rt().trace().flush();
    // The load line alone is left, so a misuse leaves no trace line, just a fault.
    EXPECT_EQ(h.traceOut.str(), "0.000 load-scene 0\n");
}

// A script repeating its mistake every frame of a long game keeps one entry, counted.
TEST_P(AnimatorUndeclared, RepeatedIsOneKindCounted) {
    Harness h;
    ASSERT_TRUE(h.load(kObjects));
    Animator& anim = *h.object("door").animator();
    for (int i = 0; i < 10'000; ++i) GetParam().use(anim);
    // This must be an assertion that stops the test, since the next lines index the first entry.
    ASSERT_THAT(h.rt().faults().kinds(), ::testing::SizeIs(1));
    EXPECT_EQ(h.rt().faults().kinds()[0].count, 10'000);
    EXPECT_EQ(h.rt().faults().kinds()[0].what, GetParam().fault);
}

// The table covers names that are declared nowhere and names declared as the other sort, such as
// firing the bool isOpen. The last argument names each test after its case, so the names may hold
// only letters, digits and underscores and must differ.
INSTANTIATE_TEST_SUITE_P(
    Parameters, AnimatorUndeclared,
    ::testing::Values(UndeclaredCase{"setUnknown", [](Animator& a) { a.setBool("isShut", true); },
                                     "animator door has no parameter \"isShut\""},
                      UndeclaredCase{"getUnknown", [](Animator& a) { (void)a.getBool("isShut"); },
                                     "animator door has no parameter \"isShut\""},
                      UndeclaredCase{"setTrigger", [](Animator& a) { a.setBool("knock", true); },
                                     "animator door has no parameter \"knock\""},
                      UndeclaredCase{"fireUnknown", [](Animator& a) { a.fire("bang"); },
                                     "animator door has no trigger \"bang\""},
                      UndeclaredCase{"fireBool", [](Animator& a) { a.fire("isOpen"); },
                                     "animator door has no trigger \"isOpen\""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Objects, LabelTextIsTracedQuotedOnlyWhenItChanges) {
    Label& label = *o("door").label();
    EXPECT_EQ(label.text(), "hi");
    // The label already reads "hi", so this writes no line. In the trace the text stands in
    // quotes, with its inner quotes escaped by backslashes.
    label.setText("hi");
    label.setText("say \"yes\"");
    EXPECT_EQ(label.text(), "say \"yes\"");
    EXPECT_EQ(traced(), "0.000 text door \"say \\\"yes\\\"\"\n");
}

TEST_F(Objects, MovesAndProbes) {
    Object& door = o("door");
    door.setPosition({1, 2.5, -3});
    // The offset from the door is (1, -2.5, 0). Height is left out, so the yaw is atan2(1, 0), a
    // quarter turn. Turning writes no trace line.
    door.lookAt({2, 0, -3}); // straight along +x
    EXPECT_NEAR(door.yaw(), 1.5707963, 1e-6);
    // The count stops at zero: 0, 1, 2, then 1. If this call took it to -1, the end result would
    // be 0.
    door.removeProbe(); // none yet: nothing
    door.addProbe();
    door.addProbe();
    door.removeProbe();
    EXPECT_EQ(door.probes(), 1);
    EXPECT_EQ(traced(), "0.000 move door 1.000 2.500 -3.000\n0.000 probe-add door\n"
                        "0.000 probe-add door\n0.000 probe-remove door\n");
}

TEST_F(Objects, LookingAtAPointStraightAboveKeepsTheFacing) {
    Object& door = o("door");
    door.setYaw(0.5);
    // The door stands at the origin, so the horizontal offset is zero and gives no direction. The
    // yaw of 0.5 is set beforehand to tell keeping it from resetting it to 0.
    door.lookAt({0, 10, 0});
    EXPECT_EQ(door.yaw(), 0.5);
    EXPECT_THAT(h.rt().faults().list(), IsEmpty());
}

} // namespace
} // namespace village::test
