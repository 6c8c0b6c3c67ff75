#pragma once
// 0 A.D.'s own mesh (PMD) and animation (PSA) files and the skinning of a figure from them, in the
// files' frame (y up; the view turns them into the village's). No Irrlicht here: the readers and
// the pose are tested on their own.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace village::art {

struct V3 {
    float x = 0, y = 0, z = 0;
};
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};
// A bone where it stands in the model: its rotation, then its translation.
struct BoneState {
    V3 t;
    Quat r;
};

struct PmdVertex {
    V3 pos, normal;
    float u = 0, v = 0;
    std::uint8_t bones[4] = {0xff, 0xff, 0xff, 0xff};
    float weights[4] = {0, 0, 0, 0};
};
// A place to carry another model (a head, a cap), relative to its bone (0xff: the model).
struct PropPoint {
    std::string name;
    BoneState at;
    std::uint8_t bone = 0xff;
};
struct Pmd {
    std::vector<PmdVertex> vertices;
    std::vector<std::uint16_t> indices; // three a triangle
    std::vector<BoneState> rest;        // the bones of the pose the vertices are in
    std::vector<PropPoint> props;
    const PropPoint* prop(const std::string& name) const;
};
struct Psa {
    float frameSeconds = 1.0f / 30;
    std::uint32_t bones = 0, frames = 0;
    std::vector<BoneState> states; // frame after frame, every bone in each
    float length() const { return frameSeconds * static_cast<float>(frames > 1 ? frames - 1 : 1); }
};

// nullopt with `error` set for a file that is not one, cut short, or out of its own bounds.
std::optional<Pmd> readPmd(std::span<const unsigned char> bytes, std::string& error);
std::optional<Psa> readPsa(std::span<const unsigned char> bytes, std::string& error);

V3 rotate(const Quat& q, V3 v);
Quat mul(const Quat& a, const Quat& b);
BoneState compose(const BoneState& parent, const BoneState& local);
V3 apply(const BoneState& b, V3 v);

// The bones at `seconds` into a clip, looping or held at its end; `out` has the clip's bones.
void samplePose(const Psa& clip, float seconds, bool loop, std::span<BoneState> out);
// The mesh's vertices moved with the bones from its rest pose to `pose` (same count as rest);
// `pos` and `normal` are the size of the mesh's vertices.
void skin(const Pmd& mesh, std::span<const BoneState> pose, std::span<V3> pos,
          std::span<V3> normal);

} // namespace village::art
