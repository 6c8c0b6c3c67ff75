// The village as the desktop draws it, on Irrlicht's null driver (no window): the static looks
// merged into a mesh per material draw the same objects and triangles as one node each, in
// fewer draw calls, and an object the story hides or shows leaves or joins the merged picture.

#include "app/game_scripts.h"
#include "desktop/world_view.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/scene_file.h"
#include "engine/trace.h"

#include <gtest/gtest.h>

#include <memory>

namespace village {
namespace {

using namespace irr;

class WorldViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = createDevice(video::EDT_NULL, core::dimension2du(1280, 720));
        ASSERT_NE(device_, nullptr);
        device_->getLogger()->setLogLevel(ELL_ERROR);
        scene_ = std::make_unique<Scene>(rt_, 0);
        ASSERT_TRUE(
            loadSceneFile(std::string(VILLAGE_ASSETS) + "/scene0.toml", *scene_, scripts_).empty());
    }
    void TearDown() override {
        if (device_) device_->drop();
    }

    // What a picture from high above the village draws, everything in view, at Low.
    WorldView::Counts fromAbove(WorldView& view) {
        view.sync(0, 1, 1, {});
        scene::ICameraSceneNode* cam = device_->getSceneManager()->getActiveCamera();
        cam->setPosition({10, 400, -1});
        cam->setTarget({10, 0, 0});
        cam->setFarValue(2000);
        cam->updateAbsolutePosition();
        device_->getSceneManager()->drawAll(); // the view's frustum, as a picture takes it
        return view.counts();
    }

    Object& object(const char* name) {
        Object* o = scene_->find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }

    const ScriptRegistry scripts_ = gameScripts();
    std::unique_ptr<PrefStore> store_ = makeMemoryStore();
    Trace trace_;
    Runtime rt_{scripts_, *store_, trace_, RuntimeConfig{}};
    std::unique_ptr<Scene> scene_;
    IrrlichtDevice* device_ = nullptr;
};

TEST_F(WorldViewTest, MergedLooksDrawTheSameObjectsInFewerCallsAndFollowWhatTheStoryHides) {
    struct Pictures {
        WorldView::Counts all, oneTaken, oneShown;
    };
    auto pictures = [&](bool merge) {
        object("achar").setActive(true);
        object("naame").setActive(false);
        WorldView view(*device_, *scene_, merge);
        EXPECT_TRUE(view.problems().empty());
        Pictures p;
        p.all = fromAbove(view);
        object("achar").setActive(false); // the wrench on its crate, taken
        p.oneTaken = fromAbove(view);
        object("naame").setActive(true); // the letter on its crate, put out
        p.oneShown = fromAbove(view);
        return p;
    };
    const Pictures alone = pictures(false), merged = pictures(true);
    for (auto [a, m] :
         {std::pair{alone.all, merged.all}, std::pair{alone.oneTaken, merged.oneTaken},
          std::pair{alone.oneShown, merged.oneShown}}) {
        EXPECT_EQ(m.nodes, a.nodes);
        EXPECT_EQ(m.triangles, a.triangles);
        EXPECT_LT(m.calls * 2, a.calls); // well under half as many
    }
    EXPECT_EQ(alone.oneTaken.nodes, alone.all.nodes - 1);
    EXPECT_LT(alone.oneTaken.triangles, alone.all.triangles);
    EXPECT_EQ(alone.oneShown.nodes, alone.all.nodes);
    EXPECT_GT(alone.oneShown.triangles, alone.oneTaken.triangles);
}

} // namespace
} // namespace village
