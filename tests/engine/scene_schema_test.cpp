// The key tables of the scene file: a refused key is told in the words of its kind at its line,
// several in one inline table in the order they are written, and a key not given (or refused)
// leaves the component's default.

#include "engine_fixture.h"

#include "engine/controller.h"
#include "engine/scene_doc.h"
#include "engine/scene_file.h"
#include "engine/scene_schema.h"

#include <gtest/gtest.h>
#include <toml++/toml.h>

namespace village::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Scene texts are loaded to pin down how keys are read: the exact messages for refused keys, their
// order, and the values that remain when a key is absent or refused. Most tests go through load(),
// which builds into the fixture's scene and returns the problems, and then inspect the built
// components. The last test stops one stage earlier: it parses the text itself, calls
// readSceneDesc and checks the plain description, while the fixture's scene stays empty.
class SceneSchema : public ::testing::Test {
protected:
    // Problems come back as a list and are not thrown, so a test can look at the scene after a
    // load that reported some.
    std::vector<std::string> load(std::string_view text) {
        return loadSceneText(text, "s.toml", scene, h.registry);
    }
    // The scene below takes its runtime from this member, so the order of the two declarations
    // matters.
    Harness h;
    Scene scene{h.rt(), 0};
};

struct BadKeys {
    // Used as the test's name suffix: unique, and only letters, digits and underscores.
    const char* name;
    // A complete scene text, unlike a single key's line, so a row can hold several objects and its
    // line numbers count from its own first header.
    const char* text;
    std::vector<std::string> problems; // in this order
};

// Takes its Test base from SceneSchema and only the parameter from WithParamInterface, which keeps
// a single Test base.
class SceneSchemaBadKeys : public SceneSchema, public ::testing::WithParamInterface<BadKeys> {};

TEST_P(SceneSchemaBadKeys, AreToldInTheWordsOfTheirKind) {
    // The match covers number, order and wording, so an added, lost or moved message fails the
    // row.
    EXPECT_THAT(load(GetParam().text), ElementsAreArray(GetParam().problems));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SceneSchemaBadKeys,
    ::testing::Values(
        BadKeys{"componentNotATable",
                "[[object]]\nname = \"a\"\nclip = 5\n",
                {"s.toml:3: object \"a\": \"clip\" must be a table"}},
        BadKeys{"emptyName", "[[object]]\nname = \"\"\n", {"s.toml:1: object: \"name\" is empty"}},
        BadKeys{"eachKindInItsWords",
                "[[object]]\nname = \"a\"\nactive = 1\nprobes = 1.5\nyaw = \"north\"\n"
                "parent = 3\nposition = [0, 0]\n"
                "animator = { bools = \"isWalk\" }\nlook = { color = \"red\" }\n"
                "volume = { shape = \"cube\", size = [1, 1, 1] }\n",
                {"s.toml:3: object \"a\": \"active\" must be true or false",
                 "s.toml:4: object \"a\": \"probes\" must be a whole number",
                 "s.toml:5: object \"a\": \"yaw\" must be a number",
                 "s.toml:6: object \"a\": \"parent\" must be a text",
                 "s.toml:7: object \"a\": \"position\" must be three numbers [x, y, z]",
                 "s.toml:8: object \"a\"'s animator: \"bools\" must be a list of texts",
                 "s.toml:9: object \"a\"'s look: \"color\" must be a colour \"#rrggbb\", not "
                 "\"red\"",
                 "s.toml:10: object \"a\"'s volume: unknown shape \"cube\" (box, sphere, "
                 "capsule, cylinder)"}},
        // One inline table, several problems: told as they are written, the pose between.
        BadKeys{"inlineTableInItsOrder",
                "[[object]]\nname = \"a\"\ncamera = { depth = 1.5, offset = [1], wide = true }\n",
                {"s.toml:3: unknown key \"wide\" in object \"a\"'s camera",
                 "s.toml:3: object \"a\"'s camera: \"depth\" must be a whole number",
                 "s.toml:3: object \"a\"'s camera: no pose: give it \"position\" and \"target\", "
                 "or \"follow\" with an \"offset\"",
                 "s.toml:3: object \"a\"'s camera: \"offset\" must be three numbers [x, y, z]"}},
        BadKeys{"statesAndEvents",
                "[[object]]\nname = \"a\"\nanimator = { triggers = [\"go\"], states = [\n"
                "  { name = \"s\", trigger = \"run\", length = 1, events = 3 },\n"
                "  { trigger = \"go\", length = 1 } ] }\n"
                "[[object]]\nname = \"b\"\nanimator = { states = 5 }\n",
                {"s.toml:4: object \"a\"'s animator's state \"s\": \"run\" is not one of the "
                 "animator's triggers",
                 "s.toml:4: object \"a\"'s animator's state \"s\": \"events\" must be a list of "
                 "tables",
                 "s.toml:5: object \"a\"'s animator's state: \"name\" is missing",
                 "s.toml:8: object \"b\"'s animator: \"states\" must be a list of tables"}},
        BadKeys{"props",
                "[[object]]\nname = \"a\"\nlook = { model = \"m\", props = [5, { model = \"x\" "
                "}] }\n",
                {"s.toml:3: object \"a\"'s look: a prop must be a table",
                 "s.toml:3: object \"a\"'s look's prop: \"point\" is missing"}},
        BadKeys{"playerBody",
                "[[object]]\nname = \"a\"\ncollider = { shape = \"box\", size = [1, 2, 1] }\n"
                "controller = { front = \"nope\" }\n"
                "[[object]]\nname = \"b\"\ncollider = { shape = \"capsule\", size = [2, 1, 2] }\n"
                "controller = {}\n",
                {"s.toml:4: object \"a\"'s controller: the player's body must be a capsule "
                 "collider",
                 "s.toml:4: object \"a\"'s controller: no object named \"nope\" for the front "
                 "volume",
                 // the physics refuses the body too: told by the step that builds it
                 "s.toml:7: object \"b\": capsule height 1.000000 is shorter than its two "
                 "caps (2 x radius 1.000000)",
                 "s.toml:8: object \"b\"'s controller: the body's capsule must be at least as "
                 "tall as it is wide"}},
        // Once the scene has its player, another controller is refused whole, its keys unread.
        BadKeys{"secondController",
                "[[object]]\nname = \"a\"\ncontroller = {}\n"
                "[[object]]\nname = \"b\"\ncontroller = { walk_speed = -1 }\n",
                {"s.toml:6: object \"b\"'s controller: the scene already has a first-person "
                 "controller"}},
        BadKeys{
            "scriptWithoutItsKeys",
            "[[script]]\n",
            {"s.toml:1: script: \"class\" is missing", "s.toml:1: script: \"object\" is missing"}}),
    [](const auto& p) { return p.param.name; });

// Each component is given as bare as the loader accepts it. The clip still needs a length, the ui
// a kind, and the camera something to follow, here its own object; the others are empty tables,
// which create the component with its defaults.
TEST_F(SceneSchema, KeysNotGivenLeaveTheDefaults) {
    ASSERT_THAT(load("[[object]]\nname = \"a\"\nclip = { length = 1 }\nlabel = {}\nlook = {}\n"
                     "camera = { follow = \"a\" }\ncontroller = {}\n"
                     "[[object]]\nname = \"b\"\nui = { kind = \"panel\" }\n"
                     "agent = {}\n"),
                IsEmpty());
    Object& a = *scene.find("a");
    EXPECT_TRUE(a.activeSelf());
    // The clip was given a length alone, so it neither loops nor starts by itself.
    EXPECT_FALSE(a.clip()->loops());
    EXPECT_FALSE(a.clip()->autoplay());
    EXPECT_EQ(a.label()->text(), "");
    const Look& l = *a.look();
    // An empty look table still makes a look: a grey box of size 1, not an invisible object.
    EXPECT_EQ(l.shape, LookShape::Box);
    EXPECT_EQ(l.size, (Vec3{1, 1, 1}));
    EXPECT_EQ(l.color, 0x808080u);
    EXPECT_EQ(l.quality, 0);
    // The offset may be left out when following; zero puts the camera at the followed object's own
    // place.
    EXPECT_EQ(a.camera()->depth, 0);
    EXPECT_EQ(a.camera()->offset, (Vec3{0, 0, 0}));
    const ControllerSettings& c = a.controller()->settings();
    // These numbers apply to every scene that leaves the keys out, so a changed default shows up
    // here first.
    EXPECT_EQ(c.walkSpeed, 4.0);
    EXPECT_EQ(c.gravity, 9.81);
    EXPECT_EQ(c.xSensitivity, 2.0f);
    EXPECT_EQ(c.radius, 0.3); // no collider: a standing person's body
    // The panel and the agent sit on a second object and are checked there.
    Object& b = *scene.find("b");
    EXPECT_EQ(b.widget()->color, 0x304050u);
    // The widget has a colour value even when none was written; this flag is what tells the two
    // cases apart.
    EXPECT_FALSE(b.widget()->colored);
    const AgentSettings& s = b.agent()->settings();
    EXPECT_EQ(s.nav.speed, 2.0);
    EXPECT_EQ(s.nav.radius, 0.4);
    EXPECT_EQ(s.stoppingDistance, 0.5);
}

// The scene is still built to find the later problems; a refused value leaves the default.
TEST_F(SceneSchema, ARefusedValueLeavesTheDefault) {
    // All three problems are expected from one load: a refused key in the look stops neither the
    // look's other keys nor the controller from being read. The size fails on its middle item, the
    // quality 9 is above 5, and the run speed 0 is not greater than 0.
    EXPECT_THAT(load("[[object]]\nname = \"a\"\nlook = { size = [1, \"x\", 1], quality = 9 }\n"
                     "controller = { walk_speed = 7, run_speed = 0 }\n"),
                ElementsAreArray({"s.toml:3: object \"a\"'s look: \"size\" must be three "
                                  "numbers [x, y, z]",
                                  "s.toml:3: object \"a\"'s look: \"quality\" is 9, it must be "
                                  "from 0 to 5",
                                  "s.toml:4: object \"a\"'s controller: \"run_speed\" is 0, it "
                                  "must be greater than 0 and at most 1000"}));
    // The look exists although two of its keys were refused, so it can be dereferenced here.
    const Look& l = *scene.find("a")->look();
    EXPECT_EQ(l.size, (Vec3{1, 1, 1}));
    EXPECT_EQ(l.quality, 0);
    // The valid walk_speed of 7 does not save it; a look keeps its defaults after a bad key, but a
    // controller is not made at all.
    EXPECT_EQ(scene.find("a")->controller(), nullptr); // a refused key refuses the controller
}

// The description is plain data read before anything is built: names resolved to indices, the
// script's wire kept as written for the script to tell, lines kept for the later problems.
TEST_F(SceneSchema, TheDescriptionIsReadWithoutBuildingAnything) {
    // The registry is handed to readSceneDesc, so the script's class is added before the text is
    // read.
    h.registry.add<RecorderN<1>>();
    const toml::table table = toml::parse("[[object]]\nname = \"door\"\n"
                                          "volume = { shape = \"box\", size = [1, 2, 1] }\n"
                                          "[[object]]\nname = \"knob\"\nparent = \"door\"\n"
                                          "clip = { length = 0.5, loop = true }\n"
                                          "[[script]]\nclass = \"recB\"\nobject = \"knob\"\n"
                                          "wire = { target = [\"door\", 3] }\n");
    const SceneDoc doc(table);
    SceneProblems problems("s.toml");
    const SceneDesc d = readSceneDesc(doc.root(), h.registry, problems);
    // Nothing below is worth reading if the text was refused, and the indexing would go wrong.
    ASSERT_TRUE(problems.empty());
    ASSERT_EQ(d.objects.size(), 2u);
    EXPECT_EQ(d.objects[0].volume->size, (Vec3{1, 2, 1}));
    EXPECT_EQ(d.objects[0].volume->line, 3u);
    // The parent is an index into objects, in the order written: "door" is 0 and "knob" is 1,
    // which is also why the script's object is 1 below.
    EXPECT_EQ(d.objects[1].parent, 0);
    EXPECT_EQ(d.objects[1].clip->length, 0.5);
    EXPECT_TRUE(d.objects[1].clip->loop);
    ASSERT_EQ(d.scripts.size(), 1u);
    EXPECT_EQ(d.scripts[0].object, 1);
    // The wire is a list of entries; at(0) is its only one, the target, and throws if the list is
    // empty.
    const WrittenValue& wire = d.scripts[0].wire->at(0).value;
    ASSERT_EQ(wire.kind, WrittenValue::Kind::List);
    EXPECT_EQ(wire.items[0].text, "door");
    // The number 3 is kept as an item of kind Other and is no problem at this stage, as the empty
    // problem list above shows.
    EXPECT_EQ(wire.items[1].kind, WrittenValue::Kind::Other);
    EXPECT_EQ(wire.line, 11u);
    // The fixture's scene was never passed to the reader; it must still hold no objects.
    EXPECT_TRUE(scene.objects().empty());
}

} // namespace
} // namespace village::test
