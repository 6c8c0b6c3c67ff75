// The scene file loader: every problem of a bad file reported at once with its line, and a good
// file building the objects and wiring every script field.

#include "engine_fixture.h"

#include "engine/controller.h"
#include "engine/scene_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <numbers>

namespace village::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAreArray;

// Two operations for buttons to call. Both raise the same counter, but one does it at once and the
// other after a wait, so reading goes right after a call tells the two apart.
class ScPlain final : public Script {
public:
    static constexpr std::string_view kClass = "scPlain";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override {
        // The text given here is the half after the dot in a button's on_click. "scPlain.go" finds
        // the class by kClass and then this operation, while "scPlain.stop" finds the class but no
        // operation, and that is reported as its own problem.
        d.op<&ScPlain::go>("go");
        d.op<&ScPlain::later>("later");
    }
    void go() { ++goes; }
    Sequence later() {
        // The wait comes before the increment on purpose. A caller that does not advance the clock
        // sees goes unchanged and one sequence still running, which is what the button test
        // checks.
        co_await seconds(0.02);
        ++goes;
    }
    int goes = 0;
};

// One value field and one reference field. Bad scenes use it to show that a reference must find
// its object, and that a wire entry is refused for a value field such as count just as for a name
// that does not exist.
class ScDoor final : public Script {
public:
    static constexpr std::string_view kClass = "scDoor";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override {
        d.value("count", count);
        // The name given here does two jobs: it is the key in the script's wire table, and it is
        // the name of the object looked up when that table has no entry for it. Changing it
        // changes which scenes load.
        d.object("door", door);
    }
    std::int32_t count = 0;
    Object* door = nullptr;
};

// Its field needs an object that has a camera. Finding an object named "cam" is not enough:
// without the component the loader reports a problem that names both the field and the object.
class ScCam final : public Script {
public:
    static constexpr std::string_view kClass = "scCam";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override { d.camera("cam", cam); }
    Object* cam = nullptr;
};

// The clip counterpart of the camera script. Its bad scene gives the object "sound" a camera, so
// the check has to look for the right kind of component and not just for some component.
class ScSound final : public Script {
public:
    static constexpr std::string_view kClass = "scSound";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override { d.clip("sound", sound); }
    Clip* sound = nullptr;
};

// One field of every reference kind, a private one and a link to another script.
class ScWired final : public Script {
public:
    static constexpr std::string_view kClass = "scWired";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override {
        d.object("door", door);
        d.camera("camMain", camMain);
        d.clip("auStep", auStep);
        d.animator("anim", anim);
        d.label("title", title);
        d.input("nameField", nameField);
        // No object of the good scene is called "fps", so there this field depends on the wire
        // table, which sends it to "player". Other scenes name an object "fps" and need no entry.
        d.controller("fps", fps);
        d.object("letter", letter);
        // A link is found by script class, not by field name: with no wire entry it takes the
        // scene's scPlain, whichever object that sits on. With an entry, the script must sit on
        // the named object.
        d.link("plain", plain);
        // Private keeps the field out of wiring even when an object of the same name exists. The
        // good scene has an object "secret" for this reason, and the field must still be null
        // after loading.
        d.object("secret", secret, Access::Private);
        // The four values from here on are left out of the scenes that place this script, and
        // those scenes load without a problem. A value that is not given is no error, unlike a
        // reference that is not wired.
        d.value("count", count);
        d.value("flag", flag);
        d.value("speed", speed);
        d.value("words", words);
    }
    Object* door = nullptr;
    Object* camMain = nullptr;
    Clip* auStep = nullptr;
    Animator* anim = nullptr;
    Label* title = nullptr;
    TextInput* nameField = nullptr;
    FirstPersonController* fps = nullptr;
    Object* letter = nullptr;
    ScPlain* plain = nullptr;
    Object* secret = nullptr;
    std::int32_t count = 0;
    bool flag = false;
    float speed = 0;
    std::string words;
};

// The animator comes from the object the script sits on, not from an object named like the field.
// The tests have no object called "self", so a lookup by name could not fill it.
class ScOwn final : public Script {
public:
    static constexpr std::string_view kClass = "scOwn";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override { d.ownAnimator("self", self); }
    Animator* self = nullptr;
};

// The designers' settings: a number, a limit, a name and a list the scene must fill.
class ScTuned final : public Script {
public:
    static constexpr std::string_view kClass = "scTuned";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override {
        d.value("laps", laps);
        d.value("limit", limit);
        d.value("title", title);
        // A private value cannot be set from the scene. Naming it in the values table gives the
        // same kind of problem as a field that does not exist, and the message speaks of public
        // value fields.
        d.value("secret", secret, Access::Private);
        // The last argument is the least number of texts the scene must give. One text is reported
        // as 1 of at least 2, and a missing list counts as 0, so this field makes a values table
        // necessary for the script.
        d.texts("names", names, 2);
    }
    std::int32_t laps = 0;
    float limit = 0;
    std::string title;
    std::int32_t secret = 0;
    std::vector<std::string> names;
};

// Gives each test its own harness, registry entries and scene, so objects and scripts loaded by
// one test cannot be seen by the next.
class SceneFile : public ::testing::Test {
protected:
    // The registry must know the classes before a scene is loaded, because a script's class text
    // is looked up in it. A class left out here would be reported as unknown, as "scNope" is. Add
    // a new test script here too.
    SceneFile() {
        h.registry.add<ScTuned>();
        h.registry.add<ScPlain>();
        h.registry.add<ScDoor>();
        h.registry.add<ScCam>();
        h.registry.add<ScSound>();
        h.registry.add<ScWired>();
        h.registry.add<ScOwn>();
    }
    // Loads into the fixture's one scene and returns the problems, empty when the file is good.
    // The file name is just the label at the front of each problem, and no such file is read.
    // Calls in the same test share the scene, so a test that loads many texts with the same object
    // names makes a fresh Scene for each.
    std::vector<std::string> load(std::string_view text) {
        return loadSceneText(text, "s.toml", scene, h.registry);
    }

    // Must stay above the scene: members are built in the order they are declared and destroyed in
    // reverse. The scene is built from the harness, and this order also lets it go first.
    Harness h;
    Scene scene{h.rt(), 0};
};

// One bad file and the full list of problems it must give. The name becomes part of the test's
// name, so it must be unique in the list and made of letters, digits or underscores, with no
// spaces.
struct BadScene {
    const char* name;
    const char* text;
    std::vector<std::string> problems;
};

// SceneFile brings the fixture and WithParamInterface brings GetParam, so the same loading helper
// serves both the plain tests and the parameterised ones.
class SceneFileProblems : public SceneFile, public ::testing::WithParamInterface<BadScene> {};

TEST_P(SceneFileProblems, AreReportedWithTheirLines) {
    // Order is not part of the promise: the loader makes several passes.
    EXPECT_THAT(load(GetParam().text), UnorderedElementsAreArray(GetParam().problems));
}

// Line 1 of each text is the one right after the opening quote.
INSTANTIATE_TEST_SUITE_P(
    Files, SceneFileProblems,
    ::testing::Values(
        BadScene{"unknownTopLevelKey",
                 "title = \"village\"\n"
                 "[[object]]\nname = \"a\"\n",
                 {"s.toml:1: unknown key \"title\" in the scene"}},
        BadScene{"unknownObjectKey",
                 "[[object]]\nname = \"a\"\ncolour = \"red\"\n",
                 {"s.toml:3: unknown key \"colour\" in an object"}},
        BadScene{"unknownComponentKey",
                 "[[object]]\nname = \"a\"\ncamera = { depth = 1, fov = 60, position = [0, 0, 0], "
                 "target = [0, 0, 1] }\n",
                 {"s.toml:3: unknown key \"fov\" in object \"a\"'s camera"}},
        BadScene{"cameraWithoutPose",
                 "[[object]]\nname = \"a\"\ncamera = { depth = 2 }\n"
                 "[[object]]\nname = \"b\"\ncamera = { offset = [0, 1, 0] }\n",
                 {"s.toml:3: object \"a\"'s camera: no pose: give it \"position\" and "
                  "\"target\", or \"follow\" with an \"offset\"",
                  "s.toml:6: object \"b\"'s camera: no pose: give it \"position\" and "
                  "\"target\", or \"follow\" with an \"offset\""}},
        BadScene{"unknownScriptKey",
                 "[[object]]\nname = \"a\"\n"
                 "[[script]]\nclass = \"scPlain\"\nobject = \"a\"\nlayer = 2\n",
                 {"s.toml:6: unknown key \"layer\" in a script"}},
        BadScene{"objectsNotAsTables",
                 "object = 5\n",
                 {"s.toml:1: \"object\" must be written as [[object]] tables"}},
        BadScene{"missingName",
                 "[[object]]\nactive = true\n",
                 {"s.toml:1: object: \"name\" is missing"}},
        BadScene{"duplicateName",
                 "[[object]]\nname = \"a\"\n[[object]]\nname = \"a\"\n",
                 {"s.toml:3: duplicate object name \"a\""}},
        BadScene{"unknownClass",
                 "[[object]]\nname = \"a\"\n[[script]]\nclass = \"scNope\"\nobject = \"a\"\n",
                 {"s.toml:4: unknown script class \"scNope\""}},
        BadScene{"scriptPlacedTwice",
                 "[[object]]\nname = \"a\"\n"
                 "[[script]]\nclass = \"scPlain\"\nobject = \"a\"\n"
                 "[[script]]\nclass = \"scPlain\"\nobject = \"a\"\n",
                 {"s.toml:6: script scPlain is placed twice; each script exists once"}},
        BadScene{"scriptOnMissingObject",
                 "[[script]]\nclass = \"scPlain\"\nobject = \"ghost\"\n",
                 {"s.toml:3: script scPlain: no object named \"ghost\""}},
        BadScene{"fieldUnwired",
                 "[[object]]\nname = \"a\"\n[[script]]\nclass = \"scDoor\"\nobject = \"a\"\n",
                 {"s.toml:3: scDoor.door is not wired: no object named \"door\" (add the "
                  "object, or name one in the script's wire table)"}},
        BadScene{"fieldWiredToMissingObject",
                 "[[object]]\nname = \"a\"\n"
                 "[[script]]\nclass = \"scDoor\"\nobject = \"a\"\nwire = { door = \"gate\" }\n",
                 {"s.toml:6: scDoor.door is not wired: no object named \"gate\" (add the "
                  "object, or name one in the script's wire table)"}},
        BadScene{"wireNotAName",
                 "[[object]]\nname = \"door\"\n"
                 "[[script]]\nclass = \"scDoor\"\nobject = \"door\"\nwire = { door = 3 }\n",
                 {"s.toml:6: scDoor.door: the wire must be an object name"}},
        BadScene{"cameraFieldWithoutCamera",
                 "[[object]]\nname = \"cam\"\n[[script]]\nclass = \"scCam\"\nobject = \"cam\"\n",
                 {"s.toml:3: scCam.cam needs a camera, but object \"cam\" has none"}},
        BadScene{
            "clipFieldWithoutClip",
            "[[object]]\nname = \"sound\"\ncamera = { position = [0, 0, 0], target = [0, 0, 1] }\n"
            "[[script]]\nclass = \"scSound\"\nobject = \"sound\"\n",
            {"s.toml:4: scSound.sound needs a clip, but object \"sound\" has none"}},
        BadScene{"wireOfUnknownField",
                 "[[object]]\nname = \"door\"\n"
                 "[[script]]\nclass = \"scDoor\"\nobject = \"door\"\n"
                 "wire = { window = \"door\" }\n",
                 {"s.toml:6: script scDoor has no public reference field \"window\""}},
        BadScene{"wireOfAValueField",
                 "[[object]]\nname = \"door\"\n"
                 "[[script]]\nclass = \"scDoor\"\nobject = \"door\"\n"
                 "wire = { count = \"door\" }\n",
                 {"s.toml:6: script scDoor has no public reference field \"count\""}},
        BadScene{"buttonOfUnknownScript",
                 "[[object]]\nname = \"b\"\nbutton = { on_click = \"scNope.go\" }\n",
                 {"s.toml:3: object \"b\"'s button: the scene has no script scNope"}},
        BadScene{"buttonOfUnknownOperation",
                 "[[object]]\nname = \"b\"\nbutton = { on_click = \"scPlain.stop\" }\n"
                 "[[script]]\nclass = \"scPlain\"\nobject = \"b\"\n",
                 {"s.toml:3: object \"b\"'s button: script scPlain has no operation \"stop\""}},
        BadScene{"buttonWithoutDot",
                 "[[object]]\nname = \"b\"\nbutton = { on_click = \"go\" }\n",
                 {"s.toml:3: object \"b\"'s button: \"on_click\" must be SCRIPT.OPERATION, not "
                  "\"go\""}},
        BadScene{"textForANumber",
                 "[[object]]\nname = \"a\"\nyaw = \"north\"\n",
                 {"s.toml:3: object \"a\": \"yaw\" must be a number"}},
        BadScene{"integerForABoolean",
                 "[[object]]\nname = \"a\"\nactive = 1\n",
                 {"s.toml:3: object \"a\": \"active\" must be true or false"}},
        BadScene{"numberForAName",
                 "[[object]]\nname = 3\n",
                 {"s.toml:2: object: \"name\" must be a text"}},
        BadScene{"positionOfTwo",
                 "[[object]]\nname = \"a\"\nposition = [1, 2]\n",
                 {"s.toml:3: object \"a\": \"position\" must be three numbers [x, y, z]"}},
        BadScene{"zeroVolume",
                 "[[object]]\nname = \"a\"\nvolume = { shape = \"box\", size = [1, 0, 1] }\n",
                 {"s.toml:3: object \"a\"'s volume: \"size\" holds 0, each must be from 0.001 to "
                  "10000"}},
        BadScene{"negativeCollider",
                 "[[object]]\nname = \"a\"\n"
                 "collider = { shape = \"sphere\", size = [-1, 1, 1] }\n",
                 {"s.toml:3: object \"a\"'s collider: \"size\" holds -1, each must be from 0.001 "
                  "to 10000"}},
        BadScene{"unknownShape",
                 "[[object]]\nname = \"a\"\nvolume = { shape = \"cone\", size = [1, 1, 1] }\n",
                 {"s.toml:3: object \"a\"'s volume: unknown shape \"cone\" (box, sphere, "
                  "capsule, cylinder)"}},
        BadScene{"missingSize",
                 "[[object]]\nname = \"a\"\nvolume = { shape = \"box\" }\n",
                 {"s.toml:3: object \"a\"'s volume: \"size\" is missing"}},
        BadScene{"missingShape",
                 "[[object]]\nname = \"a\"\nvolume = { size = [1, 1, 1] }\n",
                 {"s.toml:3: object \"a\"'s volume: \"shape\" is missing"}},
        BadScene{"volumeAndCollider",
                 "[[object]]\nname = \"a\"\nvolume = { shape = \"box\", size = [1, 1, 1] }\n"
                 "collider = { shape = \"box\", size = [1, 1, 1] }\n",
                 {"s.toml:4: object \"a\": an object has a volume or a collider, not both"}},
        BadScene{"clipWithoutLength",
                 "[[object]]\nname = \"a\"\nclip = { loop = true }\n",
                 {"s.toml:3: object \"a\"'s clip: \"length\" (seconds) is missing"}},
        BadScene{"clipOfNegativeLength",
                 "[[object]]\nname = \"a\"\nclip = { length = -1 }\n",
                 {"s.toml:3: object \"a\"'s clip: \"length\" is -1, it must be from 0 to 86400"}},
        BadScene{"animatorNamesNotTexts",
                 "[[object]]\nname = \"a\"\nanimator = { bools = [\"isWalk\", 3] }\n",
                 {"s.toml:3: object \"a\"'s animator: \"bools\" must be a list of texts"}},
        BadScene{"controllerFrontMissing",
                 "[[object]]\nname = \"p\"\ncontroller = { front = \"nose\" }\n",
                 {"s.toml:3: object \"p\"'s controller: no object named \"nose\" for the front "
                  "volume"}},
        BadScene{"controllerFrontWithoutVolume",
                 "[[object]]\nname = \"f\"\n"
                 "[[object]]\nname = \"p\"\ncontroller = { front = \"f\" }\n",
                 {"s.toml:5: object \"p\"'s controller: the front object \"f\" has no volume"}},
        BadScene{"twoControllers",
                 "[[object]]\nname = \"p\"\ncontroller = {}\n"
                 "[[object]]\nname = \"q\"\ncontroller = {}\n",
                 {"s.toml:6: object \"q\"'s controller: the scene already has a first-person "
                  "controller"}},
        BadScene{"missingParent",
                 "[[object]]\nname = \"a\"\nparent = \"nobody\"\n",
                 {"s.toml:3: object \"a\": no object named \"nobody\" for its parent"}},
        BadScene{"ownParent",
                 "[[object]]\nname = \"a\"\nparent = \"a\"\n",
                 {"s.toml:3: object \"a\": an object cannot be its own parent"}},
        BadScene{"ownAnimatorMissing",
                 "[[object]]\nname = \"a\"\n[[script]]\nclass = \"scOwn\"\nobject = \"a\"\n",
                 {"s.toml:3: scOwn.self needs an animator on object \"a\", which the script sits "
                  "on"}},
        BadScene{"severalAtOnce",
                 "[[object]]\nname = \"a\"\nactive = \"yes\"\n"
                 "[[object]]\nname = \"a\"\n"
                 "[[object]]\nname = \"b\"\nvolume = { shape = \"box\", size = [0, 1, 1] }\n"
                 "[[script]]\nclass = \"scNope\"\nobject = \"a\"\n"
                 "[[script]]\nclass = \"scDoor\"\nobject = \"b\"\n",
                 {"s.toml:4: duplicate object name \"a\"",
                  "s.toml:3: object \"a\": \"active\" must be true or false",
                  "s.toml:8: object \"b\"'s volume: \"size\" holds 0, each must be from 0.001 to "
                  "10000",
                  "s.toml:10: unknown script class \"scNope\"",
                  "s.toml:12: scDoor.door is not wired: no object named \"door\" (add the "
                  "object, or name one in the script's wire table)"}}),
    [](const auto& param) { return std::string(param.param.name); });

// A text with nothing in it and one with just a comment are both valid scenes with no objects.
// Neither adds anything, so loading both into the same scene is harmless here.
TEST_F(SceneFile, EmptySceneIsGood) {
    EXPECT_THAT(load(""), IsEmpty());
    EXPECT_THAT(load("# nothing yet\n"), IsEmpty());
    EXPECT_TRUE(scene.objects().empty());
}

// The value is missing after the third line's equals sign. The test fixes the count, the file name
// and the line but not the wording, so the parser may phrase the error as it likes. The count is
// asserted first because problems[0] would be out of range on an empty list.
TEST_F(SceneFile, SyntaxErrorIsReportedWithItsLine) {
    const auto problems = load("[[object]]\nname = \"a\"\nactive = \n");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems[0], StartsWith("s.toml:3: "));
}

// A clip with a text for its length has one problem, not a second "missing" one.
TEST_F(SceneFile, ClipLengthOfTheWrongTypeIsOneProblem) {
    // ElementsAre with one entry is what shows there is no second problem: a key that is present
    // with the wrong type must not also count as absent.
    EXPECT_THAT(load("[[object]]\nname = \"a\"\nclip = { length = \"long\" }\n"),
                ElementsAre("s.toml:3: object \"a\"'s clip: \"length\" must be a number"));
}

// The parents run a to c, c to b and b back to a. One problem is expected for the whole loop, at
// the parent line of the first object in the file, not one for each member. After the cut, asking
// each object whether it is active in the hierarchy must return, which it could not do if the loop
// were still closed.
TEST_F(SceneFile, ParentLoopIsReportedAndCut) {
    EXPECT_THAT(load("[[object]]\nname = \"a\"\nparent = \"c\"\n"
                     "[[object]]\nname = \"b\"\nparent = \"a\"\n"
                     "[[object]]\nname = \"c\"\nparent = \"b\"\n"),
                ElementsAre("s.toml:3: object \"a\": its parents form a loop"));
    // Each walk up the parents ends.
    for (const char* n : {"a", "b", "c"}) EXPECT_TRUE(scene.find(n)->activeInHierarchy()) << n;
}

// 64 parents deep is the most a scene may go: deeper chains are said and cut, every 65th
// object, so a chain of thousands loads in time linear in its length.
TEST_F(SceneFile, ParentChainsDeeperThan64AreReportedAndCut) {
    std::string text;
    // Far more than 65, so the cut has to happen again and again along the chain, and work that
    // grew with the square of the length would show as a slow test.
    const int kObjects = 20000;
    for (int i = 0; i < kObjects; ++i) {
        text += "[[object]]\nname = \"o" + std::to_string(i) + "\"\n";
        // The first object has no parent, so it takes two lines and the others three. The parent
        // line of object i is therefore 3i + 2, and for o65 that is 3 * 65 + 2 = 197, the line
        // expected below.
        if (i > 0) text += "parent = \"o" + std::to_string(i - 1) + "\"\n";
    }
    const std::vector<std::string> problems = load(text);
    // The cuts fall on o65, o130, o195 and so on, each starting a new chain of depth 0. With 20000
    // objects the last index is 19999, and 19999 / 65 rounds down to 307 cuts, the last at o19955.
    ASSERT_EQ(problems.size(), static_cast<std::size_t>((kObjects - 1) / 65));
    EXPECT_EQ(problems[0], "s.toml:197: object \"o65\": its parents go more than 64 deep");
    // Measured on the finished scene rather than taken from the problem list, so it shows the
    // links were really cut. After the cuts no walk is longer than 64 steps, which keeps this loop
    // short.
    std::size_t deepest = 0;
    for (int i = 0; i < kObjects; ++i) {
        std::size_t depth = 0;
        for (const Object* p = scene.find("o" + std::to_string(i))->parent(); p; p = p->parent())
            ++depth;
        deepest = std::max(deepest, depth);
    }
    // Equality checks both sides of the limit: 65 would mean a cut came too late, and less than 64
    // that chains within the limit were cut as well. o64, with o0 at its top, is the first to
    // reach 64.
    EXPECT_EQ(deepest, 64u);
}

// A whole number written with a fraction is a mistake of the file, not a depth of 1 or 2 probes.
TEST_F(SceneFile, FractionForAWholeNumberIsReported) {
    const auto problems = load("[[object]]\nname = \"a\"\ncamera = { depth = 1.5, position = [0, "
                               "0, 0], target = [0, 0, 1] }\nprobes = 2.5\n");
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_THAT(problems[0],
                ::testing::AllOf(StartsWith("s.toml:3: "), ::testing::HasSubstr("depth")));
    EXPECT_THAT(problems[1],
                ::testing::AllOf(StartsWith("s.toml:4: "), ::testing::HasSubstr("probes")));
}

// The first table starts right after the opening bracket, so there is no blank line at the top.
// Most objects are named after the fields of scWired and are found without a wire entry. Both
// "letter" and "bagLetter" exist, so the wire table has to win over the field's own name. The
// buttons and scWired come before scPlain in the text, so references to scripts further down must
// work too.
constexpr std::string_view kGoodScene = R"([[object]]
name = "door"
position = [1.0, 2, -3.5]
yaw = 90
active = false
[[object]]
name = "panel"
[[object]]
name = "camMain"
parent = "panel"
camera = { depth = 2, position = [0, 0, 0], target = [0, 0, 1] }
[[object]]
name = "auStep"
clip = { length = 0.45, loop = true }
[[object]]
name = "anim"
animator = { bools = ["isWalk", "isTalk"], triggers = ["isJump"] }
[[object]]
name = "title"
label = { text = "Village" }
[[object]]
name = "nameField"
input = { text = "Mia" }
[[object]]
name = "front"
volume = { shape = "cylinder", size = [0.5, 1.8, 0.5] }
[[object]]
name = "player"
position = [0, 1, 0]
controller = { front = "front", walk_speed = 3, run_speed = 6.5 }
collider = { shape = "capsule", size = [1, 2, 1] }
[[object]]
name = "letter"
[[object]]
name = "bagLetter"
[[object]]
name = "secret"
[[object]]
name = "saveButton"
button = { on_click = "scPlain.go" }
[[object]]
name = "laterButton"
button = { on_click = "scPlain.later" }
[[script]]
class = "scWired"
object = "player"
wire = { fps = "player", letter = "bagLetter" }
[[script]]
class = "scPlain"
object = "panel"
)";

// Checks each field against the object or component looked up by name. Loading is asserted first,
// since a failed load would make the pointers followed below meaningless.
TEST_F(SceneFile, GoodSceneBuildsObjectsAndWiresEveryField) {
    ASSERT_THAT(load(kGoodScene), IsEmpty());
    auto* w = scene.script<ScWired>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(&w->gameObject(), scene.find("player"));
    EXPECT_EQ(w->door, scene.find("door"));
    EXPECT_EQ(w->camMain, scene.find("camMain"));
    // Component fields hold the component itself and not the object that carries it. Object
    // fields, and the camera field above, hold the object.
    EXPECT_EQ(w->auStep, scene.find("auStep")->clip());
    EXPECT_EQ(w->anim, scene.find("anim")->animator());
    EXPECT_EQ(w->title, scene.find("title")->label());
    EXPECT_EQ(w->nameField, scene.find("nameField")->input());
    EXPECT_EQ(w->fps, scene.find("player")->controller());
    EXPECT_EQ(w->fps, scene.player());
    EXPECT_EQ(w->letter, scene.find("bagLetter")) << "the wire table names another object";
    EXPECT_EQ(w->plain, scene.script<ScPlain>());
    EXPECT_EQ(w->secret, nullptr) << "private fields are never wired";
    // The equalities above would also hold if both sides were null, so the plain object pointers
    // are checked once more on their own.
    for (auto* p : {w->door, w->camMain, w->letter}) EXPECT_NE(p, nullptr);
}

// Looks at what the loader built from each component table, with the units turned from those of
// the file into those of the engine.
TEST_F(SceneFile, GoodSceneGivesObjectsTheirComponents) {
    ASSERT_THAT(load(kGoodScene), IsEmpty());
    Object& door = *scene.find("door");
    EXPECT_EQ(door.position(), (Vec3{1, 2, -3.5}));
    // The file says 90 and the object holds radians, so the expected value is pi / 2. The
    // comparison allows a tiny error because the conversion is done in floating point.
    EXPECT_NEAR(door.yaw(), std::numbers::pi / 2, 1e-12) << "degrees in the file";
    EXPECT_FALSE(door.activeSelf());
    EXPECT_EQ(scene.find("camMain")->parent(), scene.find("panel"));
    EXPECT_EQ(scene.find("camMain")->camera()->depth, 2);
    // Seconds in the file become whole millionths of a second in the clip: 0.45 * 1000000 =
    // 450000.
    EXPECT_EQ(scene.find("auStep")->clip()->length(), 450'000);
    Animator& anim = *scene.find("anim")->animator();
    EXPECT_TRUE(anim.hasBool("isWalk"));
    EXPECT_TRUE(anim.hasBool("isTalk"));
    EXPECT_TRUE(anim.hasTrigger("isJump"));
    // Bools and triggers are kept apart: "isJump" was listed under triggers, so asking for a bool
    // of that name must fail.
    EXPECT_FALSE(anim.hasBool("isJump"));
    EXPECT_EQ(scene.find("title")->label()->text(), "Village");
    EXPECT_EQ(scene.find("nameField")->input()->text(), "Mia");
    const Volume& front = *scene.find("front")->volume();
    EXPECT_EQ(front.shape, ShapeKind::Cylinder);
    // The volume and collider keys both end up in the object's one volume, and this flag tells
    // them apart: true for the volume key here, false for the player's collider below. One slot
    // for both fits the rule that an object may not have both keys.
    EXPECT_TRUE(front.trigger);
    EXPECT_EQ(front.size, (Vec3{0.5, 1.8, 0.5}));
    const Volume& body = *scene.find("player")->volume();
    EXPECT_EQ(body.shape, ShapeKind::Capsule);
    EXPECT_FALSE(body.trigger);
    // Despite its name, frontVolume gives the object that carries the volume, so it is compared
    // with the object found by name.
    EXPECT_EQ(scene.find("player")->controller()->frontVolume(), scene.find("front"));
    // Asking for a component that the file did not give returns null, not an empty default.
    EXPECT_EQ(scene.find("door")->camera(), nullptr);
    EXPECT_EQ(scene.find("door")->clip(), nullptr);
}

// Follows a button from its text in the file to the call. Loading leaves the text in binding, the
// script in target and a callable in operation, and pressing is imitated by passing the target to
// the operation.
TEST_F(SceneFile, ButtonsCallTheirBoundOperations) {
    ASSERT_THAT(load(kGoodScene), IsEmpty());
    auto* plain = scene.script<ScPlain>();
    Button& save = *scene.find("saveButton")->button();
    EXPECT_EQ(save.binding, "scPlain.go");
    EXPECT_EQ(save.target, plain);
    save.operation(*save.target);
    EXPECT_EQ(plain->goes, 1);
    Button& later = *scene.find("laterButton")->button();
    later.operation(*later.target); // starts the sequence on its script
    // Still 1 from the first button: the sequence has started but waits at its first co_await, and
    // this test does not advance the clock. The running count below shows that it was started and
    // not lost.
    EXPECT_EQ(plain->goes, 1);
    EXPECT_EQ(scene.scheduler().runningCount(), 1u);
}

// The wire table names the object "host", and the field receives the scPlain script on it. The
// other objects are there because each public reference of scWired must be satisfied, or the load
// would report them too. Empty tables are enough for the animator, label, input and controller.
TEST_F(SceneFile, ScriptLinkCanBeWiredToTheScriptOnANamedObject) {
    ASSERT_THAT(load("[[object]]\nname = \"host\"\n"
                     "[[object]]\nname = \"door\"\n[[object]]\nname = \"camMain\"\n"
                     "camera = { position = [0, 0, 0], target = [0, 0, 1] }\n[[object]]\nname = "
                     "\"auStep\"\nclip = { length = 1 }\n"
                     "[[object]]\nname = \"anim\"\nanimator = {}\n"
                     "[[object]]\nname = \"title\"\nlabel = {}\n"
                     "[[object]]\nname = \"nameField\"\ninput = {}\n"
                     "[[object]]\nname = \"fps\"\ncontroller = {}\n"
                     "[[object]]\nname = \"letter\"\n"
                     "[[script]]\nclass = \"scPlain\"\nobject = \"host\"\n"
                     "[[script]]\nclass = \"scWired\"\nobject = \"door\"\n"
                     "wire = { plain = \"host\" }\n"),
                IsEmpty());
    EXPECT_EQ(scene.script<ScWired>()->plain, scene.script<ScPlain>());
}

TEST_F(SceneFile, ScriptLinkToAnObjectWithoutThatScriptIsReported) {
    EXPECT_THAT(load("[[object]]\nname = \"door\"\n[[object]]\nname = \"camMain\"\n"
                     "camera = { position = [0, 0, 0], target = [0, 0, 1] }\n[[object]]\nname = "
                     "\"auStep\"\nclip = { length = 1 }\n"
                     "[[object]]\nname = \"anim\"\nanimator = {}\n"
                     "[[object]]\nname = \"title\"\nlabel = {}\n"
                     "[[object]]\nname = \"nameField\"\ninput = {}\n"
                     "[[object]]\nname = \"fps\"\ncontroller = {}\n"
                     "[[object]]\nname = \"letter\"\n"
                     "[[script]]\nclass = \"scWired\"\nobject = \"door\"\n"
                     "wire = { plain = \"letter\" }\n"),
                ElementsAre("s.toml:26: scWired.plain is not wired: the scene has no script "
                            "scPlain on object \"letter\""));
}

// The animator of the script's own object must reach the field.
TEST_F(SceneFile, OwnAnimatorFieldIsWired) {
    ASSERT_THAT(load("[[object]]\nname = \"a\"\nanimator = { bools = [\"isWalk\"] }\n"
                     "[[script]]\nclass = \"scOwn\"\nobject = \"a\"\n"),
                IsEmpty());
    EXPECT_EQ(scene.script<ScOwn>()->self, scene.find("a")->animator());
}

// One object line with a bad number and a part of the message it must give. The message is matched
// in part, so most entries leave out the limits and a few spell them out.
struct NumberCase {
    const char* name;
    const char* line; // the object's third line
    const char* problem;
};

// TOML has inf and nan, and integers far beyond what a field holds: each number of the scene is
// checked for what it sets, so none reaches the physics, the clock or an int.
TEST_F(SceneFile, NumbersOutOfTheirRangeAreRefusedWithTheirLine) {
    // Some values are chosen for how they would slip through a narrowing to 32 bits. 4294967296 is
    // 2^32 and would become 0, and 4294967396 would become 100, a believable rect position, so the
    // range must be checked on the wide number first. 3.4e38 still fits a float, so being finite
    // is not enough either. Messages say "is" for a single number and "holds" for one inside a
    // list.
    const NumberCase cases[] = {
        {"nanPosition", "position = [nan, 0, 0]", "\"position\" holds nan, each must be from"},
        {"farPosition", "position = [0, 1e9, 0]", "\"position\" holds 1e+09"},
        {"infYaw", "yaw = inf", "\"yaw\" is inf, it must be from -3600 to 3600"},
        {"negInfYaw", "yaw = -inf", "\"yaw\" is -inf"},
        {"nanClip", "clip = { length = nan }", "\"length\" is nan"},
        {"longClip", "clip = { length = 1e300 }", "\"length\" is 1e+300"},
        {"deepCamera",
         "camera = { depth = 9223372036854775807, position = [0, 0, 0], target = [0, 0, 1] }",
         "\"depth\" is 9223372036854775807"},
        {"manyProbes", "probes = 4294967296", "\"probes\" is 4294967296"},
        {"infSize", "volume = { shape = \"box\", size = [1, inf, 1] }", "\"size\" holds inf"},
        {"nanSize", "collider = { shape = \"box\", size = [nan, 1, 1] }", "\"size\" holds nan"},
        {"zeroGravity", "controller = { gravity = 0 }",
         "\"gravity\" is 0, it must be greater than 0"},
        {"infSpeed", "controller = { walk_speed = inf }", "\"walk_speed\" is inf"},
        {"hugeRun", "controller = { run_speed = 1e20 }", "\"run_speed\" is 1e+20"},
        {"nanJump", "controller = { jump_speed = nan }", "\"jump_speed\" is nan"},
        {"zeroLook", "controller = { x_sensitivity = 0 }", "\"x_sensitivity\" is 0"},
        {"hugeLook", "controller = { y_sensitivity = 3.4e38 }", "\"y_sensitivity\" is 3.4e+38"},
        {"infFront", "controller = { front_distance = inf }", "\"front_distance\" is inf"},
        {"wrappingRect", "ui = { kind = \"image\", rect = [4294967396, 0, 10, 10] }",
         "\"rect\" must be four whole"},
        {"nanLook", "look = { offset = [0, nan, 0] }", "\"offset\" holds nan"},
        {"farCamera", "camera = { position = [0, 0, 1e300], target = [0, 0, 0] }",
         "\"position\" holds 1e+300"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each text makes an object named "a", so each case gets its own scene and does not meet
        // what an earlier case left behind.
        Scene fresh{h.rt(), 0};
        const std::string text = std::string("[[object]]\nname = \"a\"\n") + c.line + "\n";
        std::vector<std::string> problems = loadSceneText(text, "s.toml", fresh, h.registry);
        // One bad number must give one problem, with no second complaint that the key is missing.
        // This also guards problems[0], and as an assertion it ends the whole test at the first
        // case that fails.
        ASSERT_THAT(problems, SizeIs(1));
        EXPECT_THAT(problems[0], StartsWith("s.toml:3: "));
        EXPECT_THAT(problems[0], HasSubstr(c.problem));
    }
}

TEST_F(SceneFile, InputTheTomlLibraryCannotTakeSafelyIsRefusedBeforeParsing) {
    std::string longKey = "a";
    // Builds one dotted key with 50000 dots, far over the limit of 128. It is used both as a key
    // and as a table header, since either place can hold a dotted name.
    for (int i = 0; i < 50'000; ++i) longKey += ".a";
    // 100 open brackets, well past 32, and none of them is closed. The nesting problem must be the
    // one reported, not a syntax error about the missing ends.
    std::string deep(100, '[');
    // Each pair is a text and the start of its problem. Several cases put harmless lines first, so
    // the line number must be counted properly and cannot simply be 1.
    const std::pair<std::string, std::string> cases[] = {
        {"[[object]]\nname = \"x\"\n" + longKey + " = 1\n", "s.toml:3: more than 128 dots"},
        {"[" + longKey + "]\n", "s.toml:1: more than 128 dots"},
        {"# a comment\nv = " + deep + "\n", "s.toml:2: values nested more than 32 deep"},
        // U+03C4 where the library looks for white space between tokens.
        {"[[object]]\nname = \"p\"\nposition = \xcf\x84[0, 0, 0]\n",
         "s.toml:3: a character that is not ASCII outside a text or a comment"},
    };
    // The fixture's scene can be shared here, because these texts are refused before they are
    // parsed and so add no objects.
    for (const auto& [text, problem] : cases) {
        SCOPED_TRACE(problem);
        std::vector<std::string> problems = load(text);
        ASSERT_THAT(problems, SizeIs(1));
        EXPECT_THAT(problems[0], StartsWith(problem));
    }
    // Dots, brackets and other letters inside texts and comments are no keys.
    EXPECT_THAT(load("[[object]]\nname = \"" + std::string(500, '.') + "\" # " +
                     std::string(500, '.') + "\n"),
                IsEmpty());
    // The counterpart of the last case above: the two bytes refused between tokens are allowed in
    // a comment, and letters outside ASCII are allowed in an object's name.
    EXPECT_THAT(load("# Pir \xcf\x84\n[[object]]\nname = \"\xd9\xbe\xdb\x8c\xd8\xb1\"\n"),
                IsEmpty());
}

// The good case for the values table. A whole number such as 55 is accepted for a float field,
// though the reverse, 1.5 for an integer, is refused. Two names are just enough for the minimum of
// the list.
TEST_F(SceneFile, ScriptValuesAreSetFromTheScene) {
    ASSERT_THAT(
        load("[[object]]\nname = \"a\"\n[[script]]\nclass = \"scTuned\"\nobject = \"a\"\n"
             "values = { laps = 3, limit = 55, title = \"Run\", names = [\"x\", \"y\"] }\n"),
        IsEmpty());
    const ScTuned& t = *scene.script<ScTuned>();
    EXPECT_EQ(t.laps, 3);
    EXPECT_EQ(t.limit, 55.0f);
    EXPECT_EQ(t.title, "Run");
    EXPECT_THAT(t.names, ElementsAre("x", "y"));
}

// One values line and the single problem it must give. The line is placed as the sixth of the
// scene, and an empty one leaves the script without a values table.
struct BadValues {
    const char* name;
    const char* values;
    const char* problem;
};
// GoogleTest finds this by the type of its argument, so it must stay in the same namespace as
// BadValues. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const BadValues& c, std::ostream* os) {
    *os << c.name;
}

class SceneFileBadValues : public SceneFile, public ::testing::WithParamInterface<BadValues> {};

// Exactly one problem is expected, so the cases about other fields also give a valid names list.
// Without it the "at least 2 texts" problem would come on top.
TEST_P(SceneFileBadValues, AreReportedWithTheirLine) {
    const std::string text = std::string("[[object]]\nname = \"a\"\n[[script]]\nclass = "
                                         "\"scTuned\"\nobject = \"a\"\n") +
                             GetParam().values + "\n";
    EXPECT_THAT(load(text), ElementsAre(GetParam().problem));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneFileBadValues,
    ::testing::Values(
        BadValues{"TooFewTexts", "values = { names = [\"x\"] }",
                  "s.toml:6: scTuned.names needs at least 2 texts, but the scene gives 1 (list "
                  "them in the script's values table)"},
        BadValues{"ListMissing", "",
                  "s.toml:3: scTuned.names needs at least 2 texts, but the scene gives 0 (list "
                  "them in the script's values table)"},
        BadValues{"TextForANumber", "values = { laps = \"three\", names = [\"x\", \"y\"] }",
                  "s.toml:6: bad value \"three\" for scTuned.laps, which holds an integer"},
        BadValues{"FractionForAnInteger", "values = { laps = 1.5, names = [\"x\", \"y\"] }",
                  "s.toml:6: bad value 1.5 for scTuned.laps, which holds an integer"},
        BadValues{"NotANumber", "values = { limit = nan, names = [\"x\", \"y\"] }",
                  "s.toml:6: bad value nan for scTuned.limit, which holds a number"},
        BadValues{"PrivateField", "values = { secret = 1, names = [\"x\", \"y\"] }",
                  "s.toml:6: script scTuned has no public value field \"secret\""},
        BadValues{"NumberInTheList", "values = { names = [\"x\", 2, \"y\"] }",
                  "s.toml:6: scTuned.names holds texts only"}),
    [](const auto& p) { return std::string(p.param.name); });

// Scene files that once crashed the loader, kept with the fuzz targets.
TEST_F(SceneFile, FilesThatOnceCrashedAreRefusedWithTheirLine) {
    // Each file in the directory is a case, so a new one is covered by adding it there, with no
    // change to the code. The order of the entries is not specified, hence the trace with the file
    // name.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(VILLAGE_SOURCE) /
                                                             "fuzz/regressions/scene")) {
        SCOPED_TRACE(e.path().filename().string());
        // Binary mode passes the bytes on unchanged, with no translation of line ends, since odd
        // bytes may be the very point of such a file.
        std::ifstream in(e.path(), std::ios::binary);
        // This iterator reads raw characters and keeps white space, which istream_iterator would
        // skip. Lost line breaks would change both the content and the line numbers.
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        Scene fresh{h.rt(), 0};
        std::vector<std::string> problems = loadSceneText(text, "s.toml", fresh, h.registry);
        // The files differ in what is wrong with them, so the test asks for at least one problem
        // and a proper prefix, not for a count or a message. Getting this far without a crash is
        // the other half of the check.
        ASSERT_THAT(problems, Not(IsEmpty()));
        EXPECT_THAT(problems[0], StartsWith("s.toml:"));
    }
}

} // namespace
} // namespace village::test
