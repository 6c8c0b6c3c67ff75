#include "desktop/art/library.h"

#include "engine/read_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

namespace village::art {

using namespace irr;
namespace fs = std::filesystem;

namespace {
constexpr const char* kBuiltClips[] = {"sit",    "dance", "swing", "rise", "drive",
                                       "wobble", "dip",   "nod",   "hop",  "bob"};

std::span<const unsigned char> bytesOf(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}
} // namespace

fs::path Library::find(const std::string& sceneFile) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Beside the scene files first (the install's share/village, or --assets), then the build's.
    const std::string file = sceneFile.substr(0, sceneFile.rfind(':'));
    std::vector<fs::path> where{fs::path(file).parent_path() / "art"};
    if (!ec) {
        where.push_back(exe.parent_path() / "art");
        where.push_back(exe.parent_path().parent_path() / "share" / "village" / "art");
    }
    for (const fs::path& p : where)
        if (fs::exists(p / "art.txt", ec)) return p;
    return where.empty() ? fs::path("art") : where.front();
}

Library::Library(video::IVideoDriver& driver, fs::path folder)
    : driver_(driver), folder_(std::move(folder)) {
    std::ifstream in(folder_ / "art.txt");
    if (!in) {
        problems_.push_back((folder_ / "art.txt").string() +
                            ":1: no art catalogue: the build bakes it (art_bake)");
        return;
    }
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        std::istringstream ls(line);
        std::string kind, name, file;
        if (!(ls >> kind >> name)) continue;
        if (kind == "key") continue;
        if (!(ls >> file)) {
            problems_.push_back((folder_ / "art.txt").string() + ":" + std::to_string(n) +
                                ": a line without its file");
            continue;
        }
        const std::string where = (folder_ / file).string();
        if (kind == "texture" || kind == "cutout") {
            files_["texture " + name] = file;
            if (kind == "cutout") files_["cutout " + name] = file;
            continue;
        }
        const std::optional<std::string> data = readWholeFile(folder_ / file);
        std::string error;
        if (!data) {
            problems_.push_back(where + ":1: cannot read the baked file; build again");
        } else if (kind == "part") {
            if (auto m = readPmd(bytesOf(*data), error))
                parts_[name] = std::move(*m);
            else
                problems_.push_back(where + ":1: " + error + "; build again");
        } else if (kind == "clip") {
            if (auto c = readPsa(bytesOf(*data), error))
                clips_[name] = std::move(*c);
            else
                problems_.push_back(where + ":1: " + error + "; build again");
        }
    }
}

bool Library::isCutout(const std::string& name) const {
    return files_.count("cutout " + name) > 0;
}

bool Library::builtClip(const std::string& name) {
    return std::find(std::begin(kBuiltClips), std::end(kBuiltClips), name) != std::end(kBuiltClips);
}

bool Library::hasClip(const std::string& name) const {
    return clips_.count(name) > 0 || builtClip(name);
}

video::ITexture* Library::texture(const std::string& name) {
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second;
    video::ITexture* t = nullptr;
    auto f = files_.find("texture " + name);
    if (f != files_.end()) t = driver_.getTexture((folder_ / f->second).string().c_str());
    textures_[name] = t;
    return t;
}

const Pmd* Library::part(const std::string& name) const {
    auto it = parts_.find(name);
    return it == parts_.end() ? nullptr : &it->second;
}

const Psa* Library::clip(const std::string& name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : &it->second;
}

void shade(scene::IMeshBuffer& buf, video::SColor tint) {
    const core::vector3df sun = core::vector3df(0.4f, 0.8f, -0.45f).normalize();
    if (buf.getVertexType() != video::EVT_STANDARD) return;
    auto* v = static_cast<video::S3DVertex*>(buf.getVertices());
    for (u32 i = 0; i < buf.getVertexCount(); ++i) {
        core::vector3df normal = v[i].Normal;
        normal.normalize();
        const f32 light = std::min(1.0f, 0.6f + 0.5f * std::max(0.0f, normal.dotProduct(sun)));
        const video::SColor c = v[i].Color; // the model's own colour of the part
        v[i].Color = video::SColor(
            255, static_cast<u32>(static_cast<f32>(c.getRed() * tint.getRed()) / 255 * light),
            static_cast<u32>(static_cast<f32>(c.getGreen() * tint.getGreen()) / 255 * light),
            static_cast<u32>(static_cast<f32>(c.getBlue() * tint.getBlue()) / 255 * light));
    }
}

// ---- Generated models -------------------------------------------------------------------------
namespace {
using V = core::vector3df;
const video::SColor kWhite(255, 255, 255, 255);

// Buffers by texture; every face's texture coordinates in metres over `tile`, or stretched
// once over the face when tile is 0.
class Builder {
public:
    explicit Builder(Library& lib) : lib_(lib) {}

    scene::SMeshBuffer& buffer(const std::string& texture) {
        for (auto& [name, b] : buffers_)
            if (name == texture) return *b;
        auto* b = new scene::SMeshBuffer();
        video::SMaterial& m = b->Material;
        m.Lighting = false;
        m.setTexture(0, lib_.texture(texture));
        if (lib_.isCutout(texture)) {
            m.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF;
            m.BackfaceCulling = false;
        }
        buffers_.emplace_back(texture, b);
        return *b;
    }

    void quad(const std::string& tex, V a, V b, V c, V d, f32 tile, video::SColor col = kWhite) {
        scene::SMeshBuffer& buf = buffer(tex);
        V n = (b - a).crossProduct(d - a);
        n.normalize();
        const f32 w = (b - a).getLength(), h = (d - a).getLength();
        const f32 su = tile > 0 ? w / tile : 1, sv = tile > 0 ? h / tile : 1;
        const u16 base = static_cast<u16>(buf.Vertices.size());
        buf.Vertices.push_back(video::S3DVertex(a, n, col, {0, sv}));
        buf.Vertices.push_back(video::S3DVertex(b, n, col, {su, sv}));
        buf.Vertices.push_back(video::S3DVertex(c, n, col, {su, 0}));
        buf.Vertices.push_back(video::S3DVertex(d, n, col, {0, 0}));
        for (int i : {0, 2, 1, 0, 3, 2}) buf.Indices.push_back(static_cast<u16>(base + i));
    }

    // A closed box between two corners.
    void box(const std::string& tex, V lo, V hi, f32 tile, video::SColor col = kWhite,
             bool bottom = true) {
        const V p[8] = {{lo.X, lo.Y, lo.Z}, {hi.X, lo.Y, lo.Z}, {hi.X, hi.Y, lo.Z},
                        {lo.X, hi.Y, lo.Z}, {lo.X, lo.Y, hi.Z}, {hi.X, lo.Y, hi.Z},
                        {hi.X, hi.Y, hi.Z}, {lo.X, hi.Y, hi.Z}};
        quad(tex, p[0], p[1], p[2], p[3], tile, col); // south (-z)
        quad(tex, p[5], p[4], p[7], p[6], tile, col); // north
        quad(tex, p[4], p[0], p[3], p[7], tile, col); // west
        quad(tex, p[1], p[5], p[6], p[2], tile, col); // east
        quad(tex, p[3], p[2], p[6], p[7], tile, col); // top
        if (bottom) quad(tex, p[4], p[5], p[1], p[0], tile, col);
    }

    // A closed cylinder along y (or along x with `sideways`), centred at `c`.
    void cylinder(const std::string& tex, V c, f32 r, f32 h, int sides, video::SColor col,
                  bool sideways = false) {
        scene::SMeshBuffer& buf = buffer(tex);
        auto place = [&](f32 x, f32 y, f32 z) {
            return sideways ? V(c.X + y, c.Y + x, c.Z + z) : V(c.X + x, c.Y + y, c.Z + z);
        };
        auto dir = [&](f32 x, f32 y, f32 z) { return sideways ? V(y, x, z) : V(x, y, z); };
        for (int i = 0; i < sides; ++i) {
            const f32 a0 =
                2 * std::numbers::pi_v<f32> * static_cast<f32>(i) / static_cast<f32>(sides);
            const f32 a1 =
                2 * std::numbers::pi_v<f32> * static_cast<f32>(i + 1) / static_cast<f32>(sides);
            const u16 base = static_cast<u16>(buf.Vertices.size());
            const f32 x0 = std::cos(a0) * r, z0 = std::sin(a0) * r, x1 = std::cos(a1) * r,
                      z1 = std::sin(a1) * r;
            const f32 u0 = static_cast<f32>(i) / static_cast<f32>(sides),
                      u1 = static_cast<f32>(i + 1) / static_cast<f32>(sides);
            buf.Vertices.push_back({place(x0, -h / 2, z0), dir(x0, 0, z0), col, {u0, 1}});
            buf.Vertices.push_back({place(x1, -h / 2, z1), dir(x1, 0, z1), col, {u1, 1}});
            buf.Vertices.push_back({place(x1, h / 2, z1), dir(x1, 0, z1), col, {u1, 0}});
            buf.Vertices.push_back({place(x0, h / 2, z0), dir(x0, 0, z0), col, {u0, 0}});
            buf.Vertices.push_back({place(0, h / 2, 0), dir(0, 1, 0), col, {0.5f, 0.5f}});
            buf.Vertices.push_back({place(0, -h / 2, 0), dir(0, -1, 0), col, {0.5f, 0.5f}});
            for (int k : {0, 2, 1, 0, 3, 2, 3, 4, 2, 0, 1, 5})
                buf.Indices.push_back(static_cast<u16>(base + k));
            if (sideways) { // the turn to x mirrors the winding
                const u32 n = buf.Indices.size();
                for (u32 k = n - 12; k < n; k += 3)
                    std::swap(buf.Indices[k + 1], buf.Indices[k + 2]);
            }
        }
    }

    scene::SMesh* done(video::SColor tint) {
        auto* mesh = new scene::SMesh();
        for (auto& [name, b] : buffers_) {
            shade(*b, tint);
            b->recalculateBoundingBox();
            mesh->addMeshBuffer(b);
            b->drop();
        }
        buffers_.clear();
        mesh->recalculateBoundingBox();
        mesh->setHardwareMappingHint(scene::EHM_STATIC);
        return mesh;
    }

private:
    Library& lib_;
    std::vector<std::pair<std::string, scene::SMeshBuffer*>> buffers_;
};

video::SColor rgb(u32 r, u32 g, u32 b) {
    return video::SColor(255, r, g, b);
}

constexpr const char* kModels[] = {
    "box",     "house",   "door",     "land",     "ladder", "tap",   "car",    "cart",
    "fuelCan", "battery", "lamp",     "lampPost", "tyre",   "jack",  "wrench", "valveWheel",
    "letter",  "block",   "mapBoard", "machine",  "crate",  "grass", "plank"};
} // namespace

bool isModel(const std::string& name) {
    return std::find(std::begin(kModels), std::end(kModels), name) != std::end(kModels);
}

scene::SMesh* buildModel(Library& lib, const std::string& name, V s, const std::string& texture,
                         video::SColor tint) {
    Builder b(lib);
    const V h = s / 2;
    const std::string tex = texture.empty() ? "plaster" : texture;
    if (name == "box" || name == "plank") {
        b.box(texture.empty() ? "wood" : texture, -h, h, 2.0f);
    } else if (name == "grass") {
        b.box(texture.empty() ? "grass" : texture, -h, h, 1.0f);
    } else if (name == "house") {
        // Walls, a flat roof a little over them with a low parapet, beam ends under its edge.
        b.box(tex, -h, {h.X, h.Y - 0.05f, h.Z}, 2.5f); // closed: it casts a shadow
        b.box("roof", {-h.X - 0.15f, h.Y - 0.05f, -h.Z - 0.15f},
              {h.X + 0.15f, h.Y + 0.15f, h.Z + 0.15f}, 3.0f);
        b.box(tex, {-h.X - 0.15f, h.Y + 0.15f, -h.Z - 0.15f},
              {h.X + 0.15f, h.Y + 0.4f, -h.Z + 0.05f}, 2.5f);
        for (f32 x = -h.X + 0.5f; x < h.X - 0.2f; x += 0.9f)
            for (f32 side : {-1.0f, 1.0f})
                b.box("wood", {x - 0.08f, h.Y - 0.35f, side * h.Z - 0.25f},
                      {x + 0.08f, h.Y - 0.2f, side * h.Z + 0.25f}, 1.0f, rgb(200, 170, 140));
    } else if (name == "door") {
        // Drawn from its hinge (the object's frame at x = 0) to its free edge at +x.
        b.box(texture.empty() ? "door" : texture, {0, -h.Y, -h.Z}, {s.X, h.Y, h.Z}, 0);
    } else if (name == "land") {
        // The ground, and hills all round it that rise to 14 m some 30 m beyond its edge.
        b.quad(texture.empty() ? "ground" : texture, {-h.X, 0, -h.Z}, {h.X, 0, -h.Z}, {h.X, 0, h.Z},
               {-h.X, 0, h.Z}, 6.0f);
        // Hills from the ground's edge out: the ring's inner edge a little under the ground.
        scene::SMeshBuffer& hills = b.buffer("hills");
        hills.Material.BackfaceCulling = false;
        const int around = 64, rings = 5;
        for (int r = 0; r <= rings; ++r)
            for (int i = 0; i <= around; ++i) {
                const f32 a = 2 * std::numbers::pi_v<f32> * static_cast<f32>(i) / around;
                const f32 t = static_cast<f32>(r) / rings;
                const f32 bump = 0.55f + 0.45f * std::sin(a * 7.0f + 1.3f) * std::cos(a * 3.0f);
                const f32 ex = h.X + t * 26.0f, ez = h.Z + t * 26.0f; // short of the race ground
                const f32 c = std::cos(a), sn = std::sin(a);
                const f32 k = 1.0f / std::max(std::fabs(c) / ex, std::fabs(sn) / ez);
                const f32 y = r == 0 ? -0.3f : (5.0f + 16.0f * bump) * std::sin(t * 1.8f);
                const V p(c * k, y, sn * k);
                hills.Vertices.push_back(video::S3DVertex(p, V(-c, 1.2f, -sn), kWhite,
                                                          {static_cast<f32>(i) * 3.0f, t * 8.0f}));
            }
        for (int r = 0; r < rings; ++r)
            for (int i = 0; i < around; ++i) {
                const u16 a = static_cast<u16>(r * (around + 1) + i);
                const u16 c = static_cast<u16>(a + around + 1);
                for (u16 k : {a, c, static_cast<u16>(a + 1), static_cast<u16>(a + 1), c,
                              static_cast<u16>(c + 1)})
                    hills.Indices.push_back(k);
            }
    } else if (name == "ladder") {
        for (f32 x : {-h.X + 0.04f, h.X - 0.04f})
            b.box("wood", {x - 0.04f, -h.Y, -0.04f}, {x + 0.04f, h.Y, 0.04f}, 1);
        for (f32 y = -h.Y + 0.3f; y < h.Y; y += 0.35f)
            b.box("wood", {-h.X, y - 0.025f, -0.025f}, {h.X, y + 0.025f, 0.025f}, 1);
    } else if (name == "tap") {
        b.box("stone", {-h.X, -h.Y, -h.Z}, {h.X, h.Y, h.Z}, 1.0f);
        b.box("metal", {-h.X + 0.1f, h.Y - 0.05f, -h.Z + 0.08f},
              {h.X - 0.1f, h.Y + 0.01f, h.Z - 0.08f}, 1, rgb(90, 120, 160));
    } else if (name == "car") {
        const video::SColor dark = rgb(40, 40, 44);
        b.box("paint", {-h.X, -h.Y + 0.35f, -h.Z}, {h.X, h.Y * 0.25f, h.Z}, 0);
        b.box("paint", {-h.X + 0.1f, h.Y * 0.25f, -h.Z * 0.55f}, {h.X - 0.1f, h.Y, h.Z * 0.35f}, 0);
        b.box("metal", {-h.X + 0.12f, h.Y * 0.35f, -h.Z * 0.56f},
              {h.X - 0.12f, h.Y * 0.9f, h.Z * 0.36f}, 0, dark);
        for (f32 x : {-h.X + 0.1f, h.X - 0.1f})
            for (f32 z : {-h.Z * 0.65f, h.Z * 0.65f})
                b.cylinder("metal", {x, -h.Y + 0.35f, z}, 0.35f, 0.22f, 12, dark, true);
        b.box("metal", {-h.X * 0.8f, -h.Y + 0.45f, h.Z}, {h.X * 0.8f, -h.Y + 0.6f, h.Z + 0.05f}, 0,
              rgb(160, 160, 160));
    } else if (name == "cart") {
        b.box("wood", {-h.X, -h.Y + 0.35f, -h.Z}, {h.X, -h.Y + 0.5f, h.Z}, 1.0f);
        for (f32 x : {-h.X, h.X - 0.08f})
            b.box("wood", {x, -h.Y + 0.5f, -h.Z}, {x + 0.08f, h.Y, h.Z}, 1.0f);
        for (f32 x : {-h.X - 0.05f, h.X + 0.05f})
            b.cylinder("wood", {x, -h.Y + 0.35f, 0}, 0.35f, 0.08f, 12, rgb(120, 90, 60), true);
        for (f32 x : {-0.4f, 0.4f})
            b.box("wood", {x - 0.04f, -h.Y + 0.4f, h.Z}, {x + 0.04f, -h.Y + 0.46f, h.Z + 1.2f},
                  1.0f);
    } else if (name == "fuelCan") {
        b.box("paint", {-0.15f, -0.2f, -0.1f}, {0.15f, 0.2f, 0.1f}, 0);
        b.box("metal", {-0.05f, 0.2f, -0.03f}, {0.05f, 0.27f, 0.03f}, 0);
        b.box("metal", {-0.12f, 0.2f, -0.02f}, {0.0f, 0.25f, 0.02f}, 0, rgb(60, 60, 60));
    } else if (name == "battery") {
        b.box("paint", {-0.15f, -0.11f, -0.09f}, {0.15f, 0.11f, 0.09f}, 0);
        for (f32 x : {-0.09f, 0.09f})
            b.cylinder("metal", {x, 0.13f, 0}, 0.025f, 0.04f, 8,
                       x < 0 ? rgb(200, 40, 40) : rgb(60, 60, 60));
    } else if (name == "lamp") {
        b.cylinder("glow", {0, 0, 0}, h.X, s.Y, 12, kWhite);
        b.box("metal", {-h.X * 1.3f, h.Y, -h.X * 1.3f}, {h.X * 1.3f, h.Y + 0.06f, h.X * 1.3f}, 0,
              rgb(50, 50, 50));
    } else if (name == "lampPost") {
        b.cylinder("metal", {0, 0, 0}, std::max(h.X, 0.05f), s.Y, 8, rgb(70, 70, 70));
        b.box("metal", {-0.05f, h.Y - 0.05f, -0.05f}, {0.05f, h.Y, 0.05f}, 0, rgb(50, 50, 50));
    } else if (name == "tyre") {
        b.cylinder("metal", {0, 0, 0}, 0.35f, 0.22f, 14, rgb(35, 35, 35), true);
        b.cylinder("metal", {0, 0, 0}, 0.18f, 0.24f, 10, rgb(150, 150, 150), true);
    } else if (name == "jack") {
        b.box("paint", {-0.2f, -0.08f, -0.1f}, {0.2f, 0.0f, 0.1f}, 0);
        b.box("metal", {-0.04f, 0.0f, -0.04f}, {0.04f, 0.25f, 0.04f}, 0);
        b.box("metal", {-0.1f, 0.25f, -0.06f}, {0.1f, 0.28f, 0.06f}, 0);
    } else if (name == "wrench") {
        b.box("metal", {-0.22f, -0.015f, -0.025f}, {0.18f, 0.015f, 0.025f}, 0);
        b.box("metal", {0.18f, -0.015f, -0.06f}, {0.24f, 0.015f, 0.06f}, 0);
    } else if (name == "valveWheel") {
        b.cylinder("metal", {0, 0, 0}, 0.02f, 0.12f, 6, rgb(80, 80, 80));
        for (int i = 0; i < 8; ++i) {
            const f32 a = static_cast<f32>(i) * std::numbers::pi_v<f32> / 4;
            const V c(std::cos(a) * 0.16f, 0, std::sin(a) * 0.16f);
            b.box("paint", c - V(0.035f, 0.015f, 0.035f), c + V(0.035f, 0.015f, 0.035f), 0);
        }
        b.box("paint", {-0.16f, -0.01f, -0.012f}, {0.16f, 0.01f, 0.012f}, 0);
        b.box("paint", {-0.012f, -0.01f, -0.16f}, {0.012f, 0.01f, 0.16f}, 0);
    } else if (name == "letter") {
        b.box("paper", {-0.12f, -0.004f, -0.17f}, {0.12f, 0.004f, 0.17f}, 0);
    } else if (name == "block" || name == "crate") {
        b.box(name == "block" ? "wood" : "wood", -h, h, 0);
    } else if (name == "mapBoard") { // its face towards its front (+z), on two legs
        b.box("map", {-h.X, -h.Y * 0.1f, -h.Z}, {h.X, h.Y, h.Z}, 0);
        for (f32 x : {-h.X * 0.8f, h.X * 0.8f})
            b.box("wood", {x - 0.05f, -h.Y, -0.05f}, {x + 0.05f, -h.Y * 0.1f, 0.05f}, 1);
    } else if (name == "machine") {
        b.box("metal", {-h.X, -h.Y, -h.Z}, {h.X, h.Y * 0.3f, h.Z}, 1, rgb(120, 110, 90));
        b.cylinder("metal", {0, h.Y * 0.6f, 0}, h.X * 0.4f, h.Y * 0.6f, 12, rgb(90, 90, 90));
    } else {
        return nullptr;
    }
    return b.done(tint);
}

} // namespace village::art
