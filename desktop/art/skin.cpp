/*
 * Reads meshes and animation clips from bytes, and moves a mesh's vertices with its bones. The
 * readers check counts against the file's size before they allocate, and bone and vertex numbers
 * before they return, so later code can index by them. samplePose blends two frames of a clip into
 * a set of bones, and skin carries the vertices from the rest pose to such a set. The bones given
 * to skin must stand in the model's frame, as the rest bones do; compose brings a bone there from
 * its parent's frame.
 */
#include "desktop/art/skin.h"

#include "desktop/art/byte_reader.h"

#include <cmath>
#include <cstring>

namespace village::art {

namespace {
class Reader : public ByteReader {
public:
    using ByteReader::ByteReader;
    V3 v3() {
        V3 v;
        v.x = f32(), v.y = f32(), v.z = f32();
        return v;
    }
    BoneState bone() {
        BoneState s;
        s.t = v3();
        s.r.x = f32(), s.r.y = f32(), s.r.z = f32(), s.r.w = f32();
        return s;
    }
};

bool magic(Reader& r, const char* m) {
    char got[4] = {};
    return r.take(got, 4) && std::memcmp(got, m, 4) == 0;
}
} // namespace

// The first of several points with the same name wins. The pointer leads into props, so it holds
// until that vector changes or goes.
const PropPoint* Pmd::prop(const std::string& name) const {
    for (const PropPoint& p : props)
        if (p.name == name) return &p;
    return nullptr;
}

std::optional<Pmd> readPmd(std::span<const unsigned char> bytes, std::string& error) {
    Reader r(bytes);
    if (!magic(r, "PSMD")) {
        error = "not a PMD mesh";
        return std::nullopt;
    }
    const std::uint32_t version = r.u32();
    r.u32(); // the size of the rest
    if (version < 3 || version > 4) {
        error = "PMD version " + std::to_string(version) + " (3 or 4 are read)";
        return std::nullopt;
    }
    Pmd m;
    const std::uint32_t nv = r.u32();
    // Version 3 has no such count in the file and always one set.
    const std::uint32_t uvs = version == 4 ? r.u32() : 1; // texture coordinate sets a vertex
    // Dividing the file's size avoids a product that could overflow, and comes before the resize
    // so that a false count cannot ask for huge memory. With one set a vertex takes 52 bytes, so
    // 5200 bytes allow at most 100 vertices.
    if (uvs > 8 || nv > bytes.size() / (44 + 8 * std::size_t{uvs})) {
        error = "the PMD mesh is cut short";
        return std::nullopt;
    }
    m.vertices.resize(nv);
    for (PmdVertex& v : m.vertices) {
        v.pos = r.v3();
        v.normal = r.v3();
        // All sets are read to keep the reader in step, but the first alone is kept.
        for (std::uint32_t i = 0; i < uvs; ++i) {
            const float u = r.f32(), w = r.f32();
            if (i == 0) v.u = u, v.v = w;
        }
        r.take(v.bones, 4);
        for (float& w : v.weights) w = r.f32();
    }
    const std::uint32_t nf = r.count(6);
    m.indices.resize(static_cast<std::size_t>(nf) * 3);
    for (std::uint16_t& i : m.indices) {
        unsigned char c[2] = {};
        r.take(c, 2);
        i = static_cast<std::uint16_t>(c[0] | (c[1] << 8));
        if (i >= nv) {
            error = "a face names vertex " + std::to_string(i) + " of " + std::to_string(nv);
            return std::nullopt;
        }
    }
    const std::uint32_t nb = r.count(28);
    m.rest.resize(nb);
    for (BoneState& b : m.rest) b = r.bone();
    // Vertices come before the bones in the file, so their bone numbers can be checked only now
    // that nb is known. 0xff marks an unused slot and passes.
    for (PmdVertex& v : m.vertices)
        for (int k = 0; k < 4; ++k)
            if (nb == 0) {
                v.bones[k] = 0xff; // a still mesh: what its bones say means nothing
            } else if (v.bones[k] != 0xff && v.bones[k] >= nb) {
                error = "a vertex names bone " + std::to_string(v.bones[k]) + " of " +
                        std::to_string(nb);
                return std::nullopt;
            }
    // 33 is a prop point with an empty name: 4 for the length, 28 for its place, 1 for the bone.
    const std::uint32_t np = r.count(33);
    for (std::uint32_t i = 0; i < np && r.ok(); ++i) {
        PropPoint p;
        const std::uint32_t len = r.count(1);
        p.name.resize(len);
        r.take(p.name.data(), len);
        p.at = r.bone();
        r.take(&p.bone, 1);
        if (p.bone != 0xff && p.bone >= nb) {
            error = "prop point \"" + p.name + "\" names bone " + std::to_string(p.bone);
            return std::nullopt;
        }
        m.props.push_back(std::move(p));
    }
    if (!r.ok()) {
        error = "the PMD mesh is cut short";
        return std::nullopt;
    }
    return m;
}

std::optional<Psa> readPsa(std::span<const unsigned char> bytes, std::string& error) {
    Reader r(bytes);
    if (!magic(r, "PSSA")) {
        error = "not a PSA animation";
        return std::nullopt;
    }
    if (const std::uint32_t version = r.u32(); version != 1) {
        error = "PSA version " + std::to_string(version) + " (1 is read)";
        return std::nullopt;
    }
    r.u32();
    // The name is read just to move past it; the clip does not keep it.
    const std::uint32_t nameLen = r.count(1);
    std::string name(nameLen, ' ');
    r.take(name.data(), nameLen);
    Psa a;
    const float frameMs = r.f32();
    a.bones = r.u32();
    a.frames = r.u32();
    // samplePose relies on these bounds: it divides by the frame's length and takes 1 from the
    // unsigned frame count, which would wrap at 0.
    if (!r.ok() || frameMs <= 0 || a.bones == 0 || a.frames == 0 || a.bones > 1024 ||
        a.frames > 100000) {
        error = "the PSA animation's header is out of bounds";
        return std::nullopt;
    }
    a.frameSeconds = frameMs / 1000.0f;
    const std::size_t n = static_cast<std::size_t>(a.bones) * a.frames;
    if (n > bytes.size() / 28) {
        error = "the PSA animation is cut short";
        return std::nullopt;
    }
    a.states.resize(n);
    for (BoneState& b : a.states) b = r.bone();
    if (!r.ok()) {
        error = "the PSA animation is cut short";
        return std::nullopt;
    }
    return a;
}

// Needs a unit quaternion. A quarter turn about z, (0, 0, 0.707, 0.707), takes (1, 0, 0) to (0, 1,
// 0): c is (0, 0.707, 0) and cc is (-0.5, 0, 0).
V3 rotate(const Quat& q, V3 v) {
    // v + 2w(q×v) + 2q×(q×v)
    const V3 u{q.x, q.y, q.z};
    auto cross = [](V3 a, V3 b) {
        return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    const V3 c = cross(u, v);
    const V3 cc = cross(u, c);
    return {v.x + 2 * (q.w * c.x + cc.x), v.y + 2 * (q.w * c.y + cc.y),
            v.z + 2 * (q.w * c.z + cc.z)};
}

// The product turns by b first, then by a; swapping them gives another rotation in general.
Quat mul(const Quat& a, const Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

V3 apply(const BoneState& b, V3 v) {
    const V3 r = rotate(b.r, v);
    return {r.x + b.t.x, r.y + b.t.y, r.z + b.t.z};
}

// Applying the result equals applying local, then parent. In a chain the parent must be composed
// before its children.
BoneState compose(const BoneState& parent, const BoneState& local) {
    return {apply(parent, local.t), mul(parent.r, local.r)};
}

// Time becomes a fractional frame number, and the frames on either side are blended. If out and
// the clip differ in bones, the smaller count is filled and the rest of out stays as it was.
void samplePose(const Psa& clip, float seconds, bool loop, std::span<BoneState> out) {
    // The number of steps between frames. A loop wraps here, so the last frame stands for the same
    // moment as the first: with 31 frames, 31.5 becomes 1.5.
    const float frames = static_cast<float>(clip.frames - 1);
    float f = seconds / clip.frameSeconds;
    if (frames <= 0)
        f = 0;
    else if (loop)
        f = std::fmod(f, frames), f = f < 0 ? f + frames : f;
    else
        f = std::fmin(std::fmax(f, 0.0f), frames);
    const std::uint32_t a = static_cast<std::uint32_t>(f);
    // On the last frame b stays at a, which keeps the lookup inside states. Otherwise 2.25 blends
    // frames 2 and 3 with t = 0.25.
    const std::uint32_t b = a + 1 < clip.frames ? a + 1 : a;
    const float t = f - static_cast<float>(a);
    const std::size_t n = out.size() < clip.bones ? out.size() : clip.bones;
    for (std::size_t i = 0; i < n; ++i) {
        const BoneState& p = clip.states[a * clip.bones + i];
        const BoneState& q = clip.states[b * clip.bones + i];
        BoneState& o = out[i];
        o.t = {p.t.x + (q.t.x - p.t.x) * t, p.t.y + (q.t.y - p.t.y) * t,
               p.t.z + (q.t.z - p.t.z) * t};
        // The shorter way round, then normalised.
        const float dot = p.r.x * q.r.x + p.r.y * q.r.y + p.r.z * q.r.z + p.r.w * q.r.w;
        // q and -q are the same rotation; flipping the sign when the dot is negative avoids
        // blending the long way round.
        const float s = dot < 0 ? -1.0f : 1.0f;
        Quat r{p.r.x + (s * q.r.x - p.r.x) * t, p.r.y + (s * q.r.y - p.r.y) * t,
               p.r.z + (s * q.r.z - p.r.z) * t, p.r.w + (s * q.r.w - p.r.w) * t};
        const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
        if (len > 0) r.x /= len, r.y /= len, r.z /= len, r.w /= len;
        o.r = r;
    }
}

// Each vertex is carried by up to four bones and the results are averaged by weight. normal must
// be at least as long as the part of pos that is filled.
void skin(const Pmd& mesh, std::span<const BoneState> pose, std::span<V3> pos,
          std::span<V3> normal) {
    for (std::size_t i = 0; i < mesh.vertices.size() && i < pos.size(); ++i) {
        const PmdVertex& v = mesh.vertices[i];
        V3 p{}, n{};
        float total = 0;
        for (int k = 0; k < 4; ++k) {
            const std::uint8_t b = v.bones[k];
            if (b == 0xff || b >= pose.size() || b >= mesh.rest.size()) continue;
            const float w = v.weights[k];
            const BoneState& rest = mesh.rest[b];
            // For a unit quaternion the conjugate is the inverse, so this undoes the rest
            // rotation.
            const Quat inv{-rest.r.x, -rest.r.y, -rest.r.z, rest.r.w};
            // Into the bone's own frame at rest, out again where the bone is now.
            const V3 local =
                rotate(inv, {v.pos.x - rest.t.x, v.pos.y - rest.t.y, v.pos.z - rest.t.z});
            const V3 moved = apply(pose[b], local);
            // A normal is a direction, so it is turned but not shifted.
            const V3 nn = rotate(pose[b].r, rotate(inv, v.normal));
            p.x += w * moved.x, p.y += w * moved.y, p.z += w * moved.z;
            n.x += w * nn.x, n.y += w * nn.y, n.z += w * nn.z;
            total += w;
        }
        // With no usable bone or weight the vertex stays where it is at rest, which also avoids
        // dividing by zero.
        if (total <= 0) {
            pos[i] = v.pos;
            normal[i] = v.normal;
        } else {
            // Skipped bones can leave the weights short of 1; dividing makes up for it. One bone
            // of weight 0.5 at x = 4 sums to 2, and 2 / 0.5 is 4 again.
            pos[i] = {p.x / total, p.y / total, p.z / total};
            normal[i] = n;
        }
    }
}

} // namespace village::art
