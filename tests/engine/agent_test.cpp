// Path-finding agents in a scene: the mesh built from the scene's colliders and its ground, the
// agent's object and body following it, and the loader's checks of agents and point lists.

#include "engine_fixture.h"

#include <cmath>

namespace village::test {
namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// Loads a small scene of a hut, waypoints and a walker from text, then either steps frames to
// watch the agent move or collects the loader's messages about a spoiled copy. The script declares
// a point list and an agent; loading fills both fields, and the tests steer the walker through
// them. Tests that run the scene go through the harness's load, which fails the test on a problem,
// while the problem tests load into a scene of their own and compare the messages.
class ScRoute final : public Script {
public:
    static constexpr std::string_view kClass = "scRoute";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override {
        // Both limits are enforced at load, so a test whose scene has loaded may index route[0]
        // and route[1] without checking for null or a short list.
        d.points("route", route, {.atLeast = 2, .onNavMesh = true});
        d.agent("walker", walker);
    }
    // Filled by loading in the order of the wire list: with ["east", "north"], route[0] is the
    // object at x = 6.
    std::vector<Object*> route;
    PathAgent* walker = nullptr;
};

// A hut of 4 x 4 m at the origin; the walker starts west of it, its route's points east of it.
std::string scene(std::string_view route, std::string_view walkerAt = "[-6, 0, 0]") {
    return std::string(R"([[object]]
name = "hut"
position = [0, 1.5, 0]
collider = { shape = "box", size = [4, 3, 4] }
[[object]]
name = "east"
position = [6, 0, 0]
[[object]]
name = "north"
position = [0, 0, 6]
[[object]]
name = "inHut"
position = [0, 0, 0]
[[object]]
name = "farAway"
position = [0, 6, 0]
[[object]]
name = "roof"
position = [0, 3, 0]
[[object]]
name = "walker"
position = )") +
           std::string(walkerAt) + R"(
collider = { shape = "capsule", size = [0.8, 1.8, 0.8] }
agent = { speed = 2.0, stopping_distance = 0.4 }
[[script]]
class = "scRoute"
object = "walker"
wire = { route = )" +
           std::string(route) + R"( }
)";
}

class Agents : public ::testing::Test {
protected:
    // The class has to be registered before a load, since the scene text names it only by the
    // string "scRoute".
    Agents() { h.registry.add<ScRoute>(); }
    std::vector<std::string> problems(const std::string& text) {
        // A local scene keeps a refused file out of the harness's own scene, and the problems come
        // back as a list instead of failing the test. The text is passed in directly; "s.toml" is
        // the label its messages begin with.
        Scene s{h.rt(), 0};
        return loadSceneText(text, "s.toml", s, h.registry);
    }
    Harness h;
};

TEST_F(Agents, WalkerGoesRoundTheHutWithItsBody) {
    ASSERT_TRUE(h.load(scene(R"(["east", "north"])")));
    ScRoute& r = *h.scene().script<ScRoute>();
    ASSERT_EQ(r.route.size(), 2u);
    ASSERT_NE(r.walker, nullptr);
    EXPECT_EQ(r.walker->stoppingDistance(), 0.4);
    // NaN stands for "no path", both before a destination is set and when it cannot be reached.
    EXPECT_TRUE(std::isnan(r.walker->remainingDistance()));
    r.walker->setDestination(r.route[0]->position());
    h.frames(1);
    const double first = r.walker->remainingDistance();
    // The straight line from x = -6 to x = 6 is 12 m, so a longer path proves a detour.
    EXPECT_GT(first, 12.0); // round the hut, not through it
    Object& w = h.object("walker");
    // The negated test keeps looping on NaN, where a plain "> 0.4" would be false and end the loop
    // at once. At 20 ms a frame, 500 frames are 10 s, enough for 20 m at 2 m/s.
    for (int i = 0; i < 500 && !(r.walker->remainingDistance() <= 0.4); ++i) {
        h.frames(1);
        // Never inside the hut's walls.
        EXPECT_FALSE(std::abs(w.position().x) < 2.2 && std::abs(w.position().z) < 2.2);
    }
    EXPECT_LE(r.walker->remainingDistance(), 0.4);
    // The walker halts up to 0.4 m short of the point, its stopping distance, so the tolerance has
    // to be wider than that.
    EXPECT_NEAR(w.position().x, 6, 0.5);
    // The body stands on the feet, half its height up.
    const Vec3 body = h.scene().physics().position(w.body());
    EXPECT_NEAR(body.x, w.position().x, 1e-4);
    EXPECT_NEAR(body.y, w.position().y + 0.9, 1e-4);
}

TEST_F(Agents, UnreachableDestinationLeavesTheWalkerStanding) {
    ASSERT_TRUE(h.load(scene(R"(["east", "north"])")));
    ScRoute& r = *h.scene().script<ScRoute>();
    const Vec3 start = h.object("walker").position();
    r.walker->setDestination(h.object("roof").position()); // on the mesh, out of reach
    // Two seconds at 2 m/s would carry a moving walker up to 4 m, far beyond the 0.05 m allowed
    // below.
    h.frames(100);
    EXPECT_TRUE(std::isnan(r.walker->remainingDistance()));
    EXPECT_LT(distance(h.object("walker").position(), start), 0.05);
}

struct BadRoute {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::string text;
    std::string problem;
};

class AgentProblems : public Agents, public ::testing::WithParamInterface<BadRoute> {};

TEST_P(AgentProblems, AreReportedWithTheirLines) {
    // The single matcher also fails on a second message, so each row may spoil only one thing.
    EXPECT_THAT(problems(GetParam().text), UnorderedElementsAre(GetParam().problem));
}

INSTANTIATE_TEST_SUITE_P(
    Files, AgentProblems,
    ::testing::Values(
        BadRoute{"onePoint", scene(R"(["east"])"),
                 "s.toml:28: scRoute.route needs at least 2 points, got 1"},
        BadRoute{"pointInsideTheHut", scene(R"(["east", "inHut"])"),
                 "s.toml:28: scRoute.route: point \"inHut\" at (0, 0, 0) is off the navigation "
                 "mesh (none within 1 m)"},
        BadRoute{"pointHighAboveTheHut", scene(R"(["farAway", "east"])"),
                 "s.toml:28: scRoute.route: point \"farAway\" at (0, 6, 0) is off the "
                 "navigation mesh (none within 1 m)"},
        BadRoute{"unknownPoint", scene(R"(["east", "west"])"),
                 "s.toml:28: scRoute.route: no object named \"west\""},
        BadRoute{"notAList", scene(R"("east")"),
                 "s.toml:28: scRoute.route is not wired: list its objects in the script's wire "
                 "table (route = [\"a\", \"b\"])"},
        BadRoute{"walkerInsideTheHut", scene(R"(["east", "north"])", "[0, 0, 0]"),
                 "s.toml:24: object \"walker\"'s agent stands off the navigation mesh"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Agents, BadAgentSettingsAreReported) {
    std::string text = scene(R"(["east", "north"])");
    const std::string good = "agent = { speed = 2.0, stopping_distance = 0.4 }";
    text.replace(text.find(good), good.size(),
                 "agent = { speed = 0, stopping_distance = -1, size = 2 }");
    EXPECT_THAT(problems(text),
                UnorderedElementsAre(
                    "s.toml:24: object \"walker\"'s agent: \"speed\" must be at least 0.001",
                    "s.toml:24: object \"walker\"'s agent: \"stopping_distance\" must be 0 or more",
                    "s.toml:24: unknown key \"size\" in object \"walker\"'s agent"));
}

// Values that pass a loose check yet give the navigation library nothing to work with, or
// a build that would need gigabytes: each is a problem of the file, said before anything is
// built, never an abort.
TEST_F(Agents, ValuesTheNavigationCannotUseAreProblemsOfTheFile) {
    const std::string good = "agent = { speed = 2.0, stopping_distance = 0.4 }";
    // The tiny values are positive, so a check for "above zero" would let them through: 1e-46 is a
    // valid double but rounds to 0 as a float, and 5e-324 is the smallest positive double, printed
    // as 4.94066e-324.
    const struct {
        const char* what;
        std::string from, to;
        const char* problem;
    } cases[] = {
        {"a radius of 1e-46", good, "agent = { speed = 2.0, radius = 1e-46 }",
         "s.toml:24: object \"walker\"'s agent: \"radius\" must be at least 0.001"},
        {"a collider of 5e-324", "size = [4, 3, 4]", "size = [4, 5e-324, 4]",
         "s.toml:4: object \"hut\"'s collider: \"size\" holds 4.94066e-324, each must be from "
         "0.001 to 10000"},
        {"a waypoint 90 km away", "position = [0, 0, 6]", "position = [0, 0, 90000]",
         "s.toml:24: navigation mesh: the walkable area is"},
        {"a collider of 10 km", "size = [4, 3, 4]", "size = [10000, 3, 4]",
         "s.toml:24: navigation mesh: the walkable area is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = scene(R"(["east", "north"])");
        // Only the first match is replaced, so each "from" has to pick out its object by itself,
        // as "position = [0, 0, 6]" does for "north".
        text.replace(text.find(c.from), c.from.size(), c.to);
        const std::vector<std::string> found = problems(text);
        // Leaves the test on an empty list, before found[0] would read past its end.
        ASSERT_FALSE(found.empty());
        EXPECT_THAT(found[0], HasSubstr(c.problem));
    }
}

} // namespace
} // namespace village::test
