// The village's layout: every object the front trigger knows can be stood at and touched alone,
// every place volume can be stood in, and all of it can be reached on foot from the start.

#include "app/spot.h"
#include "game_fixture.h"
#include "player/scFrontTest.h"

#include <deque>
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
    for (const auto& n : kFrontNames) EXPECT_EQ(touching(front(), object(n)), n == GetParam()) << n;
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

// The ground plan as a grid: a cell is free when a standing person fits there, that is no
// collider above step height comes within the body's radius.
class GroundPlan {
public:
    static constexpr double kCell = 0.25, kMinX = -80, kMaxX = 100, kMinZ = -45, kMaxZ = 35;
    static constexpr double kRadius = 0.3, kStep = 0.35, kHeight = 1.8;

    explicit GroundPlan(Scene& scene) : nx_(cells(kMaxX - kMinX)), nz_(cells(kMaxZ - kMinZ)) {
        free_.assign(nx_ * nz_, true);
        for (Object& o : scene.objects()) {
            const Volume* v = o.volume();
            if (!v || v->trigger || o.controller() || o.gone() || !o.activeInHierarchy()) continue;
            const Vec3 c = o.position();
            if (c.y + v->size.y / 2 <= kStep || c.y - v->size.y / 2 >= kHeight) continue;
            for (std::size_t i = 0; i < nx_; ++i)
                for (std::size_t k = 0; k < nz_; ++k)
                    if (blocks(o, *v, centre(i, k))) free_[i * nz_ + k] = false;
        }
    }

    // Cells reachable on foot from the given point.
    std::vector<bool> reachableFrom(Vec3 p) const {
        std::vector<bool> seen(free_.size(), false);
        std::deque<std::size_t> todo;
        const std::size_t start = index(p);
        if (!free_[start]) return seen;
        seen[start] = true;
        todo.push_back(start);
        while (!todo.empty()) {
            const std::size_t c = todo.front();
            todo.pop_front();
            const std::size_t i = c / nz_, k = c % nz_;
            const std::size_t next[4] = {i > 0 ? c - nz_ : c, i + 1 < nx_ ? c + nz_ : c,
                                         k > 0 ? c - 1 : c, k + 1 < nz_ ? c + 1 : c};
            for (std::size_t n : next)
                if (free_[n] && !seen[n]) {
                    seen[n] = true;
                    todo.push_back(n);
                }
        }
        return seen;
    }
    std::size_t index(Vec3 p) const {
        return static_cast<std::size_t>((p.x - kMinX) / kCell) * nz_ +
               static_cast<std::size_t>((p.z - kMinZ) / kCell);
    }

private:
    static std::size_t cells(double span) { return static_cast<std::size_t>(span / kCell); }
    Vec3 centre(std::size_t i, std::size_t k) const {
        return {kMinX + (static_cast<double>(i) + 0.5) * kCell, 0,
                kMinZ + (static_cast<double>(k) + 0.5) * kCell};
    }
    static bool blocks(const Object& o, const Volume& v, Vec3 p) {
        const Vec3 d = p - o.position();
        if (v.shape != ShapeKind::Box) return std::hypot(d.x, d.z) < v.size.x / 2 + kRadius;
        // Into the box's own frame: local z along its facing.
        const double c = std::cos(o.yaw()), s = std::sin(o.yaw());
        const double lx = d.x * c - d.z * s, lz = d.x * s + d.z * c;
        const double ex = std::max(0.0, std::abs(lx) - v.size.x / 2);
        const double ez = std::max(0.0, std::abs(lz) - v.size.z / 2);
        return std::hypot(ex, ez) < kRadius;
    }
    std::size_t nx_, nz_;
    std::vector<bool> free_;
};

TEST_F(Village, EveryPlaceCanBeReachedOnFootFromTheStart) {
    for (const auto& n : kFrontNames) object(n).show();
    const GroundPlan plan(scene());
    const auto reach = plan.reachableFrom(body().position());
    std::vector<std::string> names = kFrontNames;
    names.insert(names.end(), kPlaceVolumes.begin(), kPlaceVolumes.end());
    names.insert(names.end(), {"trigStartVoice", "gateTrig", "trigLkp", "camWall", "pointLaderdn",
                               "startPint", "playerHomeTrig", "pointSayadHome"});
    for (const auto& n : names) {
        Object& o = object(n);
        Vec3 feet = o.position();
        double yaw = 0;
        if (o.volume()) spotFacing(*scene().player(), o, feet, yaw);
        if (feet.y > GroundPlan::kStep) continue; // up on the roof: the ladder takes the player
        EXPECT_TRUE(reach[plan.index(feet)]) << n << " cannot be reached on foot";
    }
}

} // namespace
} // namespace village::testing
