// The readers of 0 A.D.'s mesh and animation files and the skinning of a figure from them:
// small files written here, whole and cut short, and one vertex moved by a bone by hand.

#include "desktop/art/skin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace village::art {
namespace {

class Writer {
public:
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    void f32(float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        u32(u);
    }
    void text(const char* s) { b.insert(b.end(), s, s + std::strlen(s)); }
    void bone(V3 t, Quat r) {
        for (float f : {t.x, t.y, t.z, r.x, r.y, r.z, r.w}) f32(f);
    }
    std::vector<unsigned char> b;
};

// One bone at (0, 1, 0), two vertices weighted to it, a face, a prop point "head" on it.
std::vector<unsigned char> pmd(std::uint8_t bone = 0) {
    Writer w;
    w.text("PSMD");
    w.u32(4);
    w.u32(0);
    w.u32(3); // vertices
    w.u32(1); // texture coordinate sets
    for (int i = 0; i < 3; ++i) {
        for (float f : {0.0f, 2.0f + static_cast<float>(i), 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.25f})
            w.f32(f);
        w.b.insert(w.b.end(), {bone, 0xff, 0xff, 0xff});
        for (float f : {1.0f, 0.0f, 0.0f, 0.0f}) w.f32(f);
    }
    w.u32(1); // faces
    w.b.insert(w.b.end(), {0, 0, 1, 0, 2, 0});
    w.u32(1); // bones
    w.bone({0, 1, 0}, {0, 0, 0, 1});
    w.u32(1); // prop points
    w.u32(4);
    w.text("head");
    w.bone({0, 0.5f, 0}, {0, 0, 0, 1});
    w.b.push_back(0);
    return w.b;
}

std::vector<unsigned char> psa() {
    Writer w;
    w.text("PSSA");
    w.u32(1);
    w.u32(0);
    w.u32(0);           // no name
    w.f32(1000.0f / 2); // two frames a second
    w.u32(1);
    w.u32(2);
    w.bone({0, 1, 0}, {0, 0, 0, 1});
    w.bone({2, 1, 0}, {0, 0, 0, 1});
    return w.b;
}

TEST(ArtSkin, AMeshAndItsBonesReadAsWritten) {
    std::string error;
    const auto bytes = pmd();
    const auto m = readPmd(bytes, error);
    ASSERT_TRUE(m) << error;
    ASSERT_EQ(m->vertices.size(), 3u);
    EXPECT_FLOAT_EQ(m->vertices[2].pos.y, 4.0f);
    EXPECT_FLOAT_EQ(m->vertices[0].u, 0.5f);
    EXPECT_EQ(m->indices, (std::vector<std::uint16_t>{0, 1, 2}));
    ASSERT_EQ(m->rest.size(), 1u);
    ASSERT_TRUE(m->prop("head"));
    EXPECT_FLOAT_EQ(m->prop("head")->at.t.y, 0.5f);
    EXPECT_FALSE(m->prop("helmet"));
}

TEST(ArtSkin, DamagedFilesAreToldNotRead) {
    const auto whole = pmd();
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        std::string error;
        const std::vector<unsigned char> part(whole.begin(), whole.begin() + cut);
        EXPECT_FALSE(readPmd(part, error)) << "cut at " << cut;
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    const auto badBone = pmd(7);
    EXPECT_FALSE(readPmd(badBone, error));
    EXPECT_EQ(error, "a vertex names bone 7 of 1");
    const auto clip = psa();
    for (std::size_t cut = 0; cut < clip.size(); ++cut) {
        const std::vector<unsigned char> part(clip.begin(), clip.begin() + cut);
        EXPECT_FALSE(readPsa(part, error)) << "cut at " << cut;
    }
}

TEST(ArtSkin, AVertexMovesWithItsBone) {
    std::string error;
    const auto bytes = pmd();
    const Pmd m = *readPmd(bytes, error);
    std::vector<V3> pos(3), normal(3);
    // At rest nothing moves.
    skin(m, m.rest, pos, normal);
    EXPECT_FLOAT_EQ(pos[0].y, 2.0f);
    // The bone turned 90° about z where it stands: the vertex 1 m above it goes to -x.
    const float h = std::sqrt(0.5f);
    const std::vector<BoneState> turned{{{0, 1, 0}, {0, 0, h, h}}};
    skin(m, turned, pos, normal);
    EXPECT_NEAR(pos[0].x, -1.0f, 1e-5f);
    EXPECT_NEAR(pos[0].y, 1.0f, 1e-5f);
    EXPECT_NEAR(normal[0].z, 1.0f, 1e-5f);
    // A prop carried on the bone goes round with it.
    const V3 head = apply(compose(turned[0], m.prop("head")->at), {0, 0, 0});
    EXPECT_NEAR(head.x, -0.5f, 1e-5f);
    EXPECT_NEAR(head.y, 1.0f, 1e-5f);
}

TEST(ArtSkin, AClipIsSampledBetweenItsFramesAndLoops) {
    std::string error;
    const auto bytes = psa();
    const auto clip = readPsa(bytes, error);
    ASSERT_TRUE(clip) << error;
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    std::vector<BoneState> pose(1);
    samplePose(*clip, 0.25f, false, pose);
    EXPECT_FLOAT_EQ(pose[0].t.x, 1.0f);
    samplePose(*clip, 9.0f, false, pose); // held at its end
    EXPECT_FLOAT_EQ(pose[0].t.x, 2.0f);
    samplePose(*clip, 0.75f, true, pose); // looped: a quarter of a second in again
    EXPECT_FLOAT_EQ(pose[0].t.x, 1.0f);
}

} // namespace
} // namespace village::art
