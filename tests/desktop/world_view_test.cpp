// The village as the desktop draws it, on Irrlicht's null driver (no window): the static looks
// merged into a mesh per material draw the same objects and triangles as one node each, in
// fewer draw calls, and an object the story hides or shows leaves or joins the merged picture;
// the people face the way they stand, their outsides outward.

#include "app/game_scripts.h"
#include "desktop/world_view.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/scene_file.h"
#include "engine/trace.h"
#include "tests/support/null_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace village {
namespace {

using namespace irr;

class WorldViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device_);
        scene_ = std::make_unique<Scene>(rt_, 0);
        ASSERT_TRUE(
            loadSceneFile(std::string(VILLAGE_ASSETS) + "/scene0.toml", *scene_, scripts_).empty());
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
    test::NullDevice device_;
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

// A figure drawn inside out looks right from the front (the far side's inner face reads as a
// face), so both are measured: the nose or beard leads the head the way the person faces, and
// the head's triangles are front faces from outside (Irrlicht's front: (b-a)x(c-a)).
TEST_F(WorldViewTest, PeopleFaceTheWayTheyStandWithTheirOutsidesOutward) {
    WorldView view(*device_, *scene_);
    ASSERT_TRUE(view.problems().empty());
    for (const char* who : {"sayadTrig", "farmanTrig"}) {
        Object& person = object(who);
        const Vec3 at = person.position();
        const core::vector3df facing(static_cast<f32>(std::sin(person.yaw())), 0,
                                     static_cast<f32>(std::cos(person.yaw())));
        scene::ICameraSceneNode* cam = device_->getSceneManager()->getActiveCamera();
        if (!cam) cam = device_->getSceneManager()->addCameraSceneNode();
        const core::vector3df head(static_cast<f32>(at.x), 1.7f, static_cast<f32>(at.z));
        cam->setPosition(head + facing * 3);
        cam->setTarget(head);
        cam->updateAbsolutePosition();
        view.sync(0.5, 1, 1, {}); // in view: skinned, its props carried

        // The figure's node: a mesh streamed every frame, standing where the person stands.
        scene::IMeshSceneNode* figure = nullptr;
        for (scene::ISceneNode* n : device_->getSceneManager()->getRootSceneNode()->getChildren())
            if (n->getType() == scene::ESNT_MESH) {
                auto* m = static_cast<scene::IMeshSceneNode*>(n);
                const core::vector3df p = m->getPosition();
                if (m->getMesh()->getMeshBufferCount() >= 2 &&
                    m->getMesh()->getMeshBuffer(0)->getHardwareMappingHint_Vertex() ==
                        scene::EHM_STREAM &&
                    std::hypot(p.X - at.x, p.Z - at.z) < 0.2)
                    figure = m;
            }
        ASSERT_NE(figure, nullptr) << who;
        figure->updateAbsolutePosition();
        const core::matrix4& world = figure->getAbsoluteTransformation();
        const scene::IMeshBuffer& headBuf = *figure->getMesh()->getMeshBuffer(1); // the head
        const auto* v = static_cast<const video::S3DVertex*>(headBuf.getVertices());
        std::vector<core::vector3df> p(headBuf.getVertexCount());
        core::vector3df centre;
        for (u32 i = 0; i < headBuf.getVertexCount(); ++i) {
            world.transformVect(p[i], v[i].Pos);
            centre += p[i] / static_cast<f32>(p.size());
        }
        // The tip of the nose or beard: of the head, the farthest from the figure's upright.
        const core::vector3df axis = figure->getPosition();
        core::vector3df tip = p[0];
        auto out = [&](const core::vector3df& q) { return std::hypot(q.X - axis.X, q.Z - axis.Z); };
        for (const core::vector3df& q : p)
            if (out(q) > out(tip)) tip = q;
        EXPECT_GT((tip - axis).dotProduct(facing), 0) << who << " looks away from where he faces";

        const u16* idx = headBuf.getIndices();
        u32 outward = 0, triangles = headBuf.getIndexCount() / 3;
        for (u32 t = 0; t < triangles; ++t) {
            const core::vector3df &a = p[idx[3 * t]], &b = p[idx[3 * t + 1]],
                                  &c = p[idx[3 * t + 2]];
            if ((b - a).crossProduct(c - a).dotProduct((a + b + c) / 3 - centre) > 0) ++outward;
        }
        EXPECT_GT(outward * 4, triangles * 3) << who << "'s head is drawn inside out";
    }
}

} // namespace
} // namespace village
