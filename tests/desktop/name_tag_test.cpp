// The people's name tags: hidden while a wall or a closed door stands between the eyes and the
// head, shown again from where the person is seen, and always whole on the screen.

#include "desktop/world_view.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/null_device.h"

#include <gtest/gtest.h>

#include <map>

namespace village::test {
namespace {

using namespace irr;

// The player looks north (+z) from the square. A wall stands 5 m ahead of the square; a door
// 5 m ahead of the west spot, between two wall pieces.
constexpr const char* kScene = R"(
[[object]]
name = "RigidBodyFPSController"
position = [0, 0, 0]
controller = { walk_speed = 4.0 }
collider = { shape = "capsule", size = [0.6, 1.8, 0.6] }

[[object]]
name = "camMain"
camera = { depth = 0, follow = "RigidBodyFPSController", offset = [0, 1.6, 0] }

[[object]]
name = "wall"
position = [0, 1.5, 5]
collider = { shape = "box", size = [4, 3, 0.3] }

[[object]]
name = "pir"
position = [0, 0.925, 10]
look = { shape = "person", size = [0.7, 1.85, 0.7], tag = "Pir" }
collider = { shape = "box", size = [0.8, 1.85, 0.8] }

[[object]]
name = "wallWest"
position = [-22.7, 1.5, 5]
collider = { shape = "box", size = [4, 3, 0.3] }

[[object]]
name = "wallEast"
position = [-17.3, 1.5, 5]
collider = { shape = "box", size = [4, 3, 0.3] }

[[object]]
name = "door"
look = { model = "door", texture = "door", size = [1.4, 2.2, 0.12], color = "#ffffff", swing = 95, anims = { isDor = "swing" } }
position = [-20, 1.1, 5]
yaw = 180
volume = { shape = "box", size = [1.4, 2.2, 0.3] }
animator = { triggers = ["isDor"] }

[[object]]
name = "hasan"
position = [-20, 0.925, 10]
look = { shape = "person", size = [0.7, 1.85, 0.7], tag = "Hasan" }
)";

// A font that draws nothing and notes where each text would go.
class NotingFont final : public gui::IGUIFont {
public:
    void draw(const core::stringw& text, const core::rect<s32>& at, video::SColor, bool, bool,
              const core::rect<s32>*) override {
        drawn[text.c_str()] = at;
    }
    core::dimension2d<u32> getDimension(const wchar_t* text) const override {
        return {static_cast<u32>(10 * std::wcslen(text)), 16};
    }
    s32 getCharacterFromPos(const wchar_t*, s32) const override { return -1; }
    void setKerningWidth(s32) override {}
    void setKerningHeight(s32) override {}
    s32 getKerningWidth(const wchar_t*, const wchar_t*) const override { return 0; }
    s32 getKerningHeight() const override { return 0; }
    void setInvisibleCharacters(const wchar_t*) override {}

    std::map<std::wstring, core::recti> drawn;
};

class NameTags : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.load(kScene));
        ASSERT_TRUE(device);
        world = std::make_unique<WorldView>(*device, h.scene());
        ASSERT_TRUE(world->problems().empty()) << world->problems().front();
    }
    // The tags of a picture drawn with the player at `x`, `z`, turned `yaw` degrees from north.
    std::map<std::wstring, core::recti> tagsFrom(double x, double z, double yaw = 0) {
        Object& body = h.object("RigidBodyFPSController");
        body.setPosition({x, 0, z});
        body.setYaw(yaw * 3.14159265358979 / 180);
        world->capture();
        world->capture();
        world->sync(seconds, 0, 1, {});
        device->getSceneManager()->drawAll();
        NotingFont font;
        world->drawTags(font);
        for (const auto& [text, at] : font.drawn) { // whole on the screen
            EXPECT_GE(at.UpperLeftCorner.X, 0) << "x " << x << " yaw " << yaw;
            EXPECT_GE(at.UpperLeftCorner.Y, 0);
            EXPECT_LE(at.LowerRightCorner.X, 1280) << "x " << x << " yaw " << yaw;
            EXPECT_LE(at.LowerRightCorner.Y, 720);
        }
        return font.drawn;
    }

    Harness h;
    NullDevice device;
    std::unique_ptr<WorldView> world;
    double seconds = 0;
};

TEST_F(NameTags, AreHiddenBehindAWallAndShownWhereThePersonIsSeen) {
    EXPECT_FALSE(tagsFrom(0, 0).contains(L"Pir")) << "the wall stands between";
    EXPECT_TRUE(tagsFrom(6, 0, -20).contains(L"Pir")) << "seen past the wall's end";
    EXPECT_TRUE(tagsFrom(0, 7).contains(L"Pir")) << "on his side of the wall";
    h.object("wall").hide();
    EXPECT_TRUE(tagsFrom(0, 0).contains(L"Pir")) << "a wall taken down hides nothing";
}

TEST_F(NameTags, AClosedDoorHidesAndAnOpenOneDoesNot) {
    EXPECT_FALSE(tagsFrom(-20, 0).contains(L"Hasan"));
    h.object("door").animator()->fire("isDor");
    world->sync(seconds, 0, 1, {}); // the swing starts
    seconds = 1;
    EXPECT_TRUE(tagsFrom(-20, 0).contains(L"Hasan"));
}

TEST_F(NameTags, StayWholeOnTheScreenAtItsEdges) {
    h.object("wall").hide();
    // Pir 10 m ahead, at the right edge of the view, then at the left: his tag is pushed in.
    for (const double yaw : {-50.0, 50.0}) {
        const auto tags = tagsFrom(0, 0, yaw);
        ASSERT_TRUE(tags.contains(L"Pir")) << yaw;
        const core::recti at = tags.at(L"Pir");
        EXPECT_TRUE(yaw < 0 ? at.LowerRightCorner.X > 1200 : at.UpperLeftCorner.X < 80) << yaw;
    }
}

} // namespace
} // namespace village::test
