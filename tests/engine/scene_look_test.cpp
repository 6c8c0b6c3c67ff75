// What the scene file tells the hosts that draw: looks, widget places and camera poses, kept as
// plain data, with every bad value reported at its line.

#include "engine_fixture.h"

#include "engine/scene_file.h"

#include <gtest/gtest.h>

namespace village::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The tests feed short scene texts to loadSceneText and check both of its results: the list of
// problems it returns and the components left on the scene's objects. The fixture owns the harness
// and one scene, and load() joins them, so a test loads first and then looks objects up by name.
// Two tests load good texts and read back looks, widgets and cameras. The parameterized suite puts
// one bad line into a small object and expects exactly one message for it.
class SceneLook : public ::testing::Test {
protected:
    // Returns the problems in the order told; an empty list means the text was accepted. The name
    // passed here is what stands before the line number in every expected message.
    std::vector<std::string> load(std::string_view text) {
        return loadSceneText(text, "s.toml", scene, h.registry);
    }
    // Declared before the scene, which is built from its runtime and so must also be destroyed
    // before it.
    Harness h;
    Scene scene{h.rt(), 0};
};

TEST_F(SceneLook, LooksWidgetsAndPosesAreKeptAsWritten) {
    // An assertion, because the lines below dereference what find() and the component getters
    // return. The look's anim names an object that needs an animator, which is why "pir" is given
    // one on the line before.
    ASSERT_THAT(
        load("[[object]]\nname = \"pir\"\nanimator = { bools = [\"isTalk\"] }\n"
             "look = { shape = \"person\", size = [0.7, 1.9, 0.7], tag = \"Pir\", "
             "color = \"#7a5230\", anim = \"pir\", offset = [0, 1, 0] }\n"
             "[[object]]\nname = \"play\"\nui = { kind = \"label\", rect = [10, 20, 200, 50], "
             "caption = \"Play\" }\n"
             "[[object]]\nname = \"cam\"\ncamera = { depth = 1, position = [1, 2, 3], "
             "target = [0, 0, 0] }\n"
             "[[object]]\nname = \"eyes\"\ncamera = { follow = \"pir\", offset = [0, 1.6, "
             "0] }\n"
             "[[object]]\nname = \"face\"\ncamera = { follow = \"pir\", offset = [0, 1.7, "
             "1.4], target = [0, 1.6, 0] }\n"
             "[[object]]\nname = \"group\"\nui = { kind = \"panel\", color = \"#102030\" }\n"),
        IsEmpty());
    const Look& l = *scene.find("pir")->look();
    EXPECT_EQ(l.shape, LookShape::Person);
    EXPECT_EQ(l.color, 0x7a5230u);
    EXPECT_EQ(l.tag, "Pir");
    EXPECT_EQ(l.anim, "pir");
    EXPECT_EQ(l.where, "s.toml:4");
    EXPECT_EQ((Vec3{0.7, 1.9, 0.7}), l.size);
    const Widget& w = *scene.find("play")->widget();
    // The tie compares all five values at once; the rect's four numbers land in x, y, w, h in the
    // order written.
    EXPECT_EQ(std::tie(w.x, w.y, w.w, w.h, w.caption), std::make_tuple(10, 20, 200, 50, "Play"));
    EXPECT_EQ(w.kind, WidgetKind::label);
    EXPECT_EQ(scene.find("group")->widget()->kind, WidgetKind::panel);
    const Camera& fixed = *scene.find("cam")->camera();
    EXPECT_EQ(fixed.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(fixed.target, (Vec3{0, 0, 0}));
    const Camera& eyes = *scene.find("eyes")->camera();
    EXPECT_EQ(eyes.follow, "pir");
    EXPECT_EQ(eyes.offset, (Vec3{0, 1.6, 0}));
    // The position is empty when not written, which tells a camera that only follows from one with
    // a fixed pose.
    EXPECT_FALSE(eyes.position);
    // Following, a target alone is where the camera looks, in the followed object's frame.
    const Camera& face = *scene.find("face")->camera();
    EXPECT_EQ(face.target, (Vec3{0, 1.6, 0}));
    EXPECT_FALSE(face.position);
    // The flag tells a written colour from the default one: "play" gives no colour, "group" does.
    EXPECT_FALSE(w.colored);
    EXPECT_TRUE(scene.find("group")->widget()->colored);
}

// The animator must declare isTalk and isDor, since a clip may be given only for idle, moving, or
// a flag or trigger of the object's animator. The with and unless keys name the object itself,
// which is enough for the name to be found.
TEST_F(SceneLook, AModelLookIsKeptAsData) {
    ASSERT_THAT(
        load("[[object]]\nname = \"door\"\nanimator = { bools = [\"isTalk\"], triggers = "
             "[\"isDor\"] }\n"
             "look = { model = \"bodyRobe\", texture = \"robeRoyal\", props = [{ point = "
             "\"head\", model = \"headBeard\", texture = \"faceA\", color = \"#102030\" }], "
             "anims = { idle = \"idle\", isTalk = \"talk\", isDor = \"swing\" }, swing = 95, "
             "quality = 2, with = \"door\", unless = \"door\" }\n"),
        IsEmpty());
    const Look& l = *scene.find("door")->look();
    EXPECT_EQ(std::tie(l.model, l.texture, l.with, l.unless),
              std::make_tuple("bodyRobe", "robeRoyal", "door", "door"));
    // Stops the test before props[0] would read past an empty list.
    ASSERT_EQ(l.props.size(), 1u);
    EXPECT_EQ(std::tie(l.props[0].point, l.props[0].model, l.props[0].texture),
              std::make_tuple("head", "headBeard", "faceA"));
    EXPECT_EQ(l.props[0].color, 0x102030u);
    ASSERT_EQ(l.anims.size(), 3u);
    // Searches for the pair instead of indexing, so the test does not depend on the order in which
    // the clips are kept.
    bool talk = false;
    for (const LookAnim& a : l.anims) talk = talk || (a.from == "isTalk" && a.clip == "talk");
    EXPECT_TRUE(talk);
    EXPECT_EQ(l.swing, 95);
    EXPECT_EQ(l.quality, 2);
}

struct BadLook {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* text; // the object's third line
    // The whole message, compared exactly, with its file and line.
    std::string problem;
};

// Adds only the parameter to the fixture. WithParamInterface is used because SceneLook already
// derives from Test, and TestWithParam would bring in a second Test base.
class SceneLookProblems : public SceneLook, public ::testing::WithParamInterface<BadLook> {};

TEST_P(SceneLookProblems, AreReportedWithTheirLine) {
    const std::string text = std::string("[[object]]\nname = \"a\"\n") + GetParam().text + "\n";
    // One matcher for the whole list: a second problem caused by the first would fail the row too.
    EXPECT_THAT(load(text), ElementsAre(GetParam().problem));
}

// Each row breaks one rule and keeps the rest of its line valid, so that a single message results.
// In rectOffCanvas the size is fine, but x 1200 plus width 200 gives 1400, beyond the canvas width
// of 1280. In animWithoutAnimator the object "a" does exist; what it lacks is an animator. In
// followingWithHalfAPose the followed object exists as well, and it is the position without a
// target that is refused.
INSTANTIATE_TEST_SUITE_P(
    Values, SceneLookProblems,
    ::testing::Values(
        BadLook{"unknownShape", "look = { shape = \"blob\" }",
                "s.toml:3: object \"a\"'s look: unknown shape \"blob\" (box, sphere, cylinder, "
                "capsule, cone, plane, person, none)"},
        BadLook{"negativeSize", "look = { size = [1, -2, 1] }",
                "s.toml:3: object \"a\"'s look: a size must not be negative"},
        BadLook{"missingMesh", "look = { mesh = \"art/none.obj\" }",
                "s.toml:3: object \"a\"'s look: no mesh file \"art/none.obj\""},
        BadLook{"badColour", "look = { color = \"red\" }",
                "s.toml:3: object \"a\"'s look: \"color\" must be a colour \"#rrggbb\", not "
                "\"red\""},
        BadLook{"unknownLookKey", "look = { shine = 1 }",
                "s.toml:3: unknown key \"shine\" in object \"a\"'s look"},
        BadLook{"animWithoutAnimator", "look = { anim = \"a\" }",
                "s.toml:3: object \"a\"'s look: no object \"a\" with an animator"},
        BadLook{"rectOffCanvas", "ui = { kind = \"image\", rect = [1200, 10, 200, 50] }",
                "s.toml:3: object \"a\"'s ui: \"rect\" must have a size above 0 and lie on the "
                "1280x720 canvas"},
        BadLook{"rectOfThree", "ui = { kind = \"image\", rect = [1, 2, 3] }",
                "s.toml:3: object \"a\"'s ui: \"rect\" must be four whole numbers [x, y, w, h]"},
        BadLook{"noKind", "ui = { rect = [1, 2, 3, 4] }",
                "s.toml:3: object \"a\"'s ui: \"kind\" is missing"},
        BadLook{"unknownKind", "ui = { kind = \"window\" }",
                "s.toml:3: object \"a\"'s ui: unknown kind \"window\" (panel, button, label, "
                "input, image)"},
        BadLook{"buttonKindWithoutButton", "ui = { kind = \"button\" }",
                "s.toml:3: object \"a\"'s ui: kind \"button\" does not fit the object, which "
                "is neither a button nor a text input"},
        BadLook{"halfAPose", "camera = { position = [1, 2, 3] }",
                "s.toml:3: object \"a\"'s camera: a fixed pose needs both \"position\" and "
                "\"target\""},
        BadLook{"followingWithHalfAPose", "camera = { follow = \"a\", position = [1, 2, 3] }",
                "s.toml:3: object \"a\"'s camera: a fixed pose needs both \"position\" and "
                "\"target\""},
        BadLook{"clipOfNoFlag", "look = { anims = { isRun = \"jog\" } }",
                "s.toml:3: object \"a\"'s look: \"isRun\" is not idle, moving, or a flag or "
                "trigger of its animator"},
        BadLook{"clipNotAText", "look = { anims = { idle = 3 } }",
                "s.toml:3: object \"a\"'s look: the clip of \"idle\" must be a text"},
        BadLook{"propWithoutModel", "look = { props = [{ point = \"head\" }] }",
                "s.toml:3: object \"a\"'s look's prop: \"model\" is missing"},
        BadLook{"qualityTooHigh", "look = { quality = 9 }",
                "s.toml:3: object \"a\"'s look: \"quality\" is 9, it must be from 0 to 5"},
        BadLook{"shownWithNobody", "look = { with = \"ghost\" }",
                "s.toml:3: object \"a\"'s look: no object \"ghost\" to be shown with"},
        BadLook{"followNobody", "camera = { follow = \"ghost\" }",
                "s.toml:3: object \"a\"'s camera: no object named \"ghost\" to follow"}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace village::test
