// Animation states started by a trigger, whose events call an operation of the object's scripts.

#include "engine_fixture.h"

namespace village::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// Starts an animator's state with a trigger, steps 20 ms frames and checks when the state's timed
// events call the script's operations. The operations are registered by name in describe, which is
// how an event's "call" finds them, and they store the clock of each call for the tests to
// compare. Each start counts event times from the moment of firing, so the expected times are the
// firing time plus the event's time. The last group feeds faulty animators to the loader and
// compares its messages.
class ScStone final : public Script {
public:
    static constexpr std::string_view kClass = "scStone";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override {
        // The string is what a scene's "call" refers to; an event calling a name not registered
        // here is refused at load.
        d.op<&ScStone::take>("take");
        d.op<&ScStone::drop>("drop");
        d.op<&ScStone::again>("again");
    }
    std::vector<Time> taken, dropped;
    // Set by the test after loading, before a frame can reach an "again" event; again() uses it
    // without a null check.
    Animator* anim = nullptr;
    void take() { taken.push_back(rt().now()); }
    void drop() { dropped.push_back(rt().now()); }
    void again() { anim->fire("go"); } // an event that starts its own state afresh
};

// The stone state: 2 s long, take at 0.5 s, drop at 1.5 s (written out of order).
constexpr std::string_view kStone = R"(
[[object]]
name = "zumi"
animator = { triggers = ["go"], states = [{ name = "stone", trigger = "go", length = 2.0, events = [{ time = 1.5, call = "drop" }, { time = 0.5, call = "take" }] }] }
[[script]]
class = "scStone"
object = "zumi"
)";

class AnimStates : public ::testing::Test {
protected:
    // Registered in the constructor so that the class is known before a test body loads its scene.
    AnimStates() { h.registry.add<ScStone>(); }
    ScStone& stone() { return *h.scene().script<ScStone>(); }
    Animator& anim() { return *h.object("zumi").animator(); }
    Harness h;
};

constexpr Time ms(int n) {
    // Time counts microseconds, so ms(520) is 520,000.
    return Time{n} * 1000;
}

TEST_F(AnimStates, EventsRunInTheFrameTheirTimeFallsIn) {
    ASSERT_TRUE(h.load(kStone));
    h.frames(1); // t = 20 ms
    // Fired at 20 ms, so take is due at 20 + 500 = 520 ms and drop at 20 + 1500 = 1520 ms.
    anim().fire("go");
    EXPECT_TRUE(anim().playing("stone"));
    h.frames(24); // 500 ms: 480 ms into the state
    EXPECT_TRUE(stone().taken.empty());
    h.frames(1);
    EXPECT_THAT(stone().taken, ElementsAre(ms(520)));
    h.frames(50); // 1.52 s in: drop at 1.52
    EXPECT_THAT(stone().dropped, ElementsAre(ms(1520)));
    // The clock reaches 2020 ms, exactly 2.0 s after the start, and the state already counts as
    // over.
    h.frames(25); // past its 2 s
    EXPECT_FALSE(anim().playing("stone"));
    EXPECT_EQ(stone().taken.size(), 1u);
    // The trace gives seconds with three decimals, then the object, the state and the operation
    // called.
    EXPECT_THAT(h.traceOut.str(), HasSubstr("0.520 event zumi stone take\n"));
}

TEST_F(AnimStates, TriggerAgainStartsTheStateFromItsBeginning) {
    ASSERT_TRUE(h.load(kStone));
    h.frames(1);
    anim().fire("go");
    h.frames(30); // 0.62 s: taken at 0.52
    // The second start is at 620 ms, between take and drop of the first run. Its own events fall
    // at 1120 and 2120 ms, and the first run's drop, due at 1520 ms, must vanish.
    anim().fire("go");
    h.frames(30); // taken again 0.5 s after the second start, never dropped in between
    EXPECT_THAT(stone().taken, ElementsAre(ms(520), ms(1120)));
    EXPECT_TRUE(stone().dropped.empty());
    // Runs to 2220 ms, past both 1520 and 2120, so a drop left over from the first start would
    // show up as an extra entry.
    h.frames(50);
    EXPECT_THAT(stone().dropped, ElementsAre(ms(2120)));
}

TEST_F(AnimStates, EventThatRestartsItsStateRunsItsEventsAfresh) {
    // The "again" event sits exactly at the state's length, which is allowed and still runs.
    // Starting at 20 ms, the state restarts at 1020 and 2020 ms, so take falls at 220, 1220 and
    // 2220 ms.
    ASSERT_TRUE(h.load(R"(
[[object]]
name = "zumi"
animator = { triggers = ["go"], states = [{ name = "loop", trigger = "go", length = 1.0, events = [{ time = 0.2, call = "take" }, { time = 1.0, call = "again" }] }] }
[[script]]
class = "scStone"
object = "zumi"
)"));
    stone().anim = &anim();
    h.frames(1);
    anim().fire("go");
    h.frames(120); // 2.42 s
    EXPECT_THAT(stone().taken, ElementsAre(ms(220), ms(1220), ms(2220)));
}

TEST_F(AnimStates, ObjectDestroyedMidStateRunsNoMoreEvents) {
    ASSERT_TRUE(h.load(kStone));
    // Fired before the first frame, at time 0: take runs at 500 ms, and the object goes at 600 ms,
    // well before drop is due at 1500 ms.
    anim().fire("go");
    h.frames(30);
    h.object("zumi").destroy();
    h.frames(100);
    EXPECT_EQ(stone().taken.size(), 1u);
    EXPECT_TRUE(stone().dropped.empty());
}

struct BadState {
    const char* name;
    const char* animator;
    const char* problem;
};

class AnimStateProblems : public AnimStates, public ::testing::WithParamInterface<BadState> {};

TEST_P(AnimStateProblems, AreReportedWithTheirLines) {
    // The animator is always the third line, hence "s.toml:3" in each expected message; a row's
    // text must hold no line break. The script comes after it, so an event's operation can only be
    // checked once the script has been read too.
    const std::string text = std::string("[[object]]\nname = \"zumi\"\nanimator = ") +
                             GetParam().animator +
                             "\n[[script]]\nclass = \"scStone\"\nobject = \"zumi\"\n";
    Scene scene{h.rt(), 0};
    EXPECT_THAT(loadSceneText(text, "s.toml", scene, h.registry),
                UnorderedElementsAre(GetParam().problem));
}

// Each row has one fault in an otherwise valid animator, as the test accepts exactly one message.
// The event at 1.5 s, for instance, lies beyond a length of 1 s.
INSTANTIATE_TEST_SUITE_P(
    Files, AnimStateProblems,
    ::testing::Values(
        BadState{
            "eventPastTheEnd",
            R"({ triggers = ["go"], states = [{ name = "s", trigger = "go", length = 1, events = [{ time = 1.5, call = "take" }] }] })",
            "s.toml:3: object \"zumi\"'s animator's state \"s\"'s event: \"time\" must lie "
            "within the state's length"},
        BadState{
            "unknownOperation",
            R"({ triggers = ["go"], states = [{ name = "s", trigger = "go", length = 1, events = [{ time = 0.5, call = "throw" }] }] })",
            "s.toml:3: object \"zumi\"'s state \"s\": no script on the object has an "
            "operation \"throw\""},
        BadState{"undeclaredTrigger",
                 R"({ triggers = ["go"], states = [{ name = "s", trigger = "run", length = 1 }] })",
                 "s.toml:3: object \"zumi\"'s animator's state \"s\": \"run\" is not one of the "
                 "animator's triggers"},
        BadState{"noLength", R"({ triggers = ["go"], states = [{ name = "s", trigger = "go" }] })",
                 "s.toml:3: object \"zumi\"'s animator's state \"s\": \"length\" (seconds) is "
                 "missing"},
        BadState{
            "unknownEventKey",
            R"({ triggers = ["go"], states = [{ name = "s", trigger = "go", length = 1, events = [{ time = 0.5, call = "take", loud = true }] }] })",
            "s.toml:3: unknown key \"loud\" in object \"zumi\"'s animator's state \"s\"'s "
            "event"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace village::test
