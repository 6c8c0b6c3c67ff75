// The village's layout: every object the front trigger knows can be stood at and touched alone,
// every place volume can be stood in, and all of it can be reached on foot from the start.

#include "app/spot.h"
#include "game_fixture.h"
#include "ground_plan.h"
#include "player/scFrontTest.h"

#include <cmath>
#include <numbers>

namespace village::testing {
namespace {

// Every name the front trigger acts on.
const std::vector<std::string> kFrontNames{
    "pirTrig",       "babagoliTrig", "farmanTrig",    "halvaTrig",
    "hasanTrig",     "sayadTrig",    "naame",         "kalon",
    "usePlaceKalon", "achar",        "falake",        "usePlaceFalake",
    "kalon2",        "usePlaceGas",  "usePlaceLader", "usePlaceLader2",
    "jak",           "Bluk",         "usePlaceBluk",  "tirGari",
    "usePlaceJak",   "carFixTir",    "boxBk",         "usePlaceBattery",
    "houseEndTrig",  "map",          "zumi",          "dorM",
    "dorS",          "dorH",         "dorB",          "dorG",
    "dorE1",         "dorE2",        "dorE3",         "secValu1",
    "secValu2",      "kalamZumi",    "demoDanceTrig", "arrowEndPoint"};

const std::vector<std::string> kPlaceVolumes{"trigNameTake", "trigUpfalake", "trigJak", "trigMap",
                                             "trigSec"};

class Village : public GameTest {
protected:
    // Puts the player at the spot for the target, the way `goto` does, and lets physics run.
    Vec3 standAt(Object& target) {
        target.show(); // some objects only appear as the story goes on
        Vec3 feet;
        double yaw = 0;
        EXPECT_TRUE(spotFacing(*scene().player(), target, feet, yaw)) << target.name();
        body().setYaw(yaw);
        body().setPosition(feet);
        frames(3);
        return feet;
    }
    bool touching(Object& a, Object& b) {
        return scene().physics().overlapping(a.body(), b.body());
    }
};

class FrontSpot : public Village, public ::testing::WithParamInterface<std::string> {};

TEST_P(FrontSpot, FrontTriggerTouchesThisObjectAlone) {
    for (const auto& n : kFrontNames) object(n).show();
    Object& target = object(GetParam());
    const Vec3 feet = standAt(target);
    // The dance spot answers at once: the dance hides it at its first step.
    const bool dance = GetParam() == "demoDanceTrig";
    if (dance) {
        EXPECT_TRUE(object("camDance").activeSelf());
    }
    for (const auto& n : kFrontNames)
        EXPECT_EQ(touching(front(), object(n)), n == GetParam() && !dance) << n;
    if (const auto code = frontCodeFor(GetParam())) {
        EXPECT_EQ(script<scFrontTest>().trigNumber, *code);
    }
    // Nothing solid pushes the player away from the spot.
    frames(10);
    EXPECT_LT(distance(body().position(), feet), 0.05) << "pushed from the spot";
}

INSTANTIATE_TEST_SUITE_P(Names, FrontSpot, ::testing::ValuesIn(kFrontNames),
                         [](const auto& p) { return p.param; });

class PlaceSpot : public Village, public ::testing::WithParamInterface<std::string> {};

TEST_P(PlaceSpot, PlayerStandsInsideThePlaceVolume) {
    Object& volume = object(GetParam());
    standAt(volume);
    EXPECT_TRUE(touching(body(), volume));
}

INSTANTIATE_TEST_SUITE_P(Volumes, PlaceSpot, ::testing::ValuesIn(kPlaceVolumes),
                         [](const auto& p) { return p.param; });

TEST_F(Village, EveryPlaceCanBeReachedOnFootFromTheStart) {
    for (const auto& n : kFrontNames) object(n).show();
    const GroundPlan plan(scene(), GroundPlan::kVillage);
    const auto reach = plan.reachableFrom(body().position());
    std::vector<std::string> names = kFrontNames;
    std::erase(names, "arrowEndPoint"); // the race ground is walled off: only a race leads there
    names.insert(names.end(), kPlaceVolumes.begin(), kPlaceVolumes.end());
    names.insert(names.end(), {"trigStartVoice", "gateTrig", "trigLkp", "camWall", "pointLaderdn",
                               "playerHomeTrig", "pointSayadHome"});
    for (const auto& n : names) {
        Object& o = object(n);
        Vec3 feet = o.position();
        double yaw = 0;
        if (o.volume()) spotFacing(*scene().player(), o, feet, yaw);
        if (feet.y > GroundPlan::kStep) continue; // up on the roof: the ladder takes the player
        EXPECT_TRUE(reach[plan.index(feet)]) << n << " cannot be reached on foot";
    }
}

// The map board turns its face, not its edge, to the camera that reads it and to the place the
// player stands in to read it.
TEST_F(Village, MapBoardFacesItsViewerAndItsReadingPlace) {
    Object& board = object("map");
    const Vec3 size = board.volume()->size;
    EXPECT_GT(size.x, 4 * size.z) << "a board: wide across its facing, thin along it";
    const Vec3 out{std::sin(board.yaw()), 0, std::cos(board.yaw())};
    const Vec3 across{out.z, 0, -out.x};
    const Camera& cam = *object("camMap").camera();
    for (const auto& [what, at] :
         {std::pair{"camMap", *cam.position}, {"trigMap", object("trigMap").position()}}) {
        const Vec3 d = at - board.position();
        EXPECT_GT(dot(d, out), size.z / 2) << what << " stands before the board's face";
        EXPECT_LT(std::abs(dot(d, across)), size.x / 2) << what << " stands across from it";
    }
    const Vec3 look = *cam.target - *cam.position;
    EXPECT_LT(dot(look, out) / length(look), -0.95) << "camMap looks straight at the face";
}

// The race overview shows the whole course, from the start behind the south wall to the
// finish line, on the narrowest window (4:3) at the desktop's 72 degree view and within the
// Low view distance of 70 m.
TEST_F(Village, RaceOverviewSeesTheWholeCourse) {
    const Camera& cam = *object("camOnlineDemo").camera();
    const Vec3 eye = *cam.position;
    const Vec3 ahead = (*cam.target - eye) * (1 / length(*cam.target - eye));
    Vec3 right{ahead.z, 0, -ahead.x};
    right = right * (1 / length(right));
    const Vec3 up{right.y * ahead.z - right.z * ahead.y, right.z * ahead.x - right.x * ahead.z,
                  right.x * ahead.y - right.y * ahead.x};
    const double tanHalf = std::tan(36 * std::numbers::pi / 180);
    const double west = object("raceWall_w").position().x, east = object("raceWall_e").position().x;
    const double south = object("raceWall_s").position().z;
    const double north = object("raceWall_n").position().z;
    std::vector<std::pair<std::string, Vec3>> points{
        {"startPint", object("startPint").position()},
        {"arrowEndPoint", object("arrowEndPoint").position()}};
    for (double x : {west, east})
        for (double z : {south, north})
            for (double y : {0.0, 3.0}) // the walls' foot and top
                points.push_back({"corner", {x, y, z}});
    for (const auto& [what, p] : points) {
        const Vec3 v = p - eye;
        const double depth = dot(v, ahead);
        EXPECT_GT(depth, 0) << what;
        EXPECT_LT(depth, 70) << what << " lies beyond the Low view distance";
        EXPECT_LT(std::abs(dot(v, up)) / depth, tanHalf) << what << " above or below the view";
        EXPECT_LT(std::abs(dot(v, right)) / depth, tanHalf * 4 / 3) << what << " beside the view";
    }
}

} // namespace
} // namespace village::testing
