/*
 * Reads the art catalogue art.txt once, loading parts, models and clips at construction but
 * keeping only file names for textures, which the driver loads when first asked for. What cannot
 * be read becomes a line in the problem list, and its name then looks up as absent. The mesh
 * builder takes a loaded model, works out its size-dependent vertices for the wanted size, fetches
 * its textures through the same library and bakes sunlight into the vertex colours. The folder has
 * to be found first, since every catalogue entry is a path relative to it.
 */
#include "desktop/art/library.h"

#include "engine/read_file.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace village::art {

using namespace irr;
namespace fs = std::filesystem;

namespace {
constexpr const char* kBuiltClips[] = {"sit",    "dance", "swing", "rise", "drive",
                                       "wobble", "dip",   "nod",   "hop",  "bob"};

// A view into the string's own storage, so the string must outlive every use of the span.
std::span<const unsigned char> bytesOf(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}
} // namespace

// The text after the last colon of sceneFile is cut off; without a colon the whole string is the
// path. When no candidate holds art.txt the first one is returned, and the constructor then names
// that path in its problem.
fs::path Library::find(const std::string& sceneFile) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Beside the scene files first (the install's share/village, or --assets), then the build's.
    const std::string file = sceneFile.substr(0, sceneFile.rfind(':'));
    std::vector<fs::path> where{fs::path(file).parent_path() / "art"};
    // ec still holds the result of read_symlink here; the loop below reuses it. An executable at
    // /opt/v/bin/game adds /opt/v/bin/art and /opt/v/share/village/art.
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
        // Blank lines and lines of a single word are passed over without a problem; n has already
        // counted them, so reported line numbers match the file.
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
            // A cut-out is entered under both kinds: as a texture so that it loads like any other,
            // and as a cutout so that isCutout() can tell it apart.
            if (kind == "cutout") files_["cutout " + name] = file;
            continue;
        }
        const std::optional<std::string> data = readWholeFile(folder_ / file);
        std::string error;
        if (!data) {
            problems_.push_back(where + ":1: cannot read the baked file; build again");
        } else if (kind == "part") {
            // A name listed twice keeps the later file that parses.
            if (auto m = readPmd(bytesOf(*data), error))
                parts_[name] = std::move(*m);
            else
                problems_.push_back(where + ":1: " + error + "; build again");
        } else if (kind == "model") {
            if (auto m = readModel(bytesOf(*data), error))
                models_[name] = std::move(*m);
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

// True for a built clip too, although clip() gives nullptr for it unless a file of that name was
// read; check for nullptr before using the result.
bool Library::hasClip(const std::string& name) const {
    return clips_.count(name) > 0 || builtClip(name);
}

// The driver owns the texture, so callers must not drop it.
video::ITexture* Library::texture(const std::string& name) {
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second;
    video::ITexture* t = nullptr;
    auto f = files_.find("texture " + name);
    if (f != files_.end()) {
        // The software renderer's own mipmaps of a cut-out picture come out white: its leaves
        // are drawn from the picture itself there.
        const bool mips = driver_.getTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS);
        // The flag belongs to the whole driver, so its value is saved above and put back after the
        // load; otherwise later textures would lose their mipmaps too.
        if (driver_.getDriverType() == video::EDT_BURNINGSVIDEO && isCutout(name))
            driver_.setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, false);
        t = driver_.getTexture((folder_ / f->second).string().c_str());
        driver_.setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, mips);
    }
    // A nullptr is remembered as well, so an unknown name or a failed load is not tried again.
    textures_[name] = t;
    return t;
}

// The maps are filled only in the constructor, so the pointer holds as long as the library does.
const Pmd* Library::part(const std::string& name) const {
    auto it = parts_.find(name);
    return it == parts_.end() ? nullptr : &it->second;
}

const Model* Library::model(const std::string& name) const {
    auto it = models_.find(name);
    return it == models_.end() ? nullptr : &it->second;
}

const Psa* Library::clip(const std::string& name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : &it->second;
}

void shade(scene::IMeshBuffer& buf, video::SColor tint) {
    const core::vector3df sun = core::vector3df(0.4f, 0.8f, -0.45f).normalize();
    // Only standard vertices have the S3DVertex layout the cast below relies on; other buffers
    // stay as they are.
    if (buf.getVertexType() != video::EVT_STANDARD) return;
    auto* v = static_cast<video::S3DVertex*>(buf.getVertices());
    for (u32 i = 0; i < buf.getVertexCount(); ++i) {
        core::vector3df normal = v[i].Normal;
        normal.normalize();
        // A face turned to the sun reaches 1.1 and is capped at 1; one turned away keeps 0.6.
        const f32 light = std::min(1.0f, 0.6f + 0.5f * std::max(0.0f, normal.dotProduct(sun)));
        const video::SColor c = v[i].Color; // the model's own colour of the part
        // Red 200 with tint 128 in light 0.6 gives 60. The result replaces the colour, so a second
        // call on the same buffer darkens it again. Alpha becomes 255 whatever it was.
        v[i].Color = video::SColor(
            255, static_cast<u32>(static_cast<f32>(c.getRed() * tint.getRed()) / 255 * light),
            static_cast<u32>(static_cast<f32>(c.getGreen() * tint.getGreen()) / 255 * light),
            static_cast<u32>(static_cast<f32>(c.getBlue() * tint.getBlue()) / 255 * light));
    }
}

// ---- Generated models -------------------------------------------------------------------------
scene::SMesh* buildModel(Library& lib, const std::string& name, core::vector3df size,
                         const std::string& texture, video::SColor tint) {
    const Model* model = lib.model(name);
    if (!model) return nullptr;
    // The model's formulas take half sizes: a size of 4, 3, 2 is evaluated at 2, 1.5, 1.
    const std::array<float, 3> h{size.X / 2, size.Y / 2, size.Z / 2};
    auto at = [&](const std::array<Affine, 3>& p) {
        return core::vector3df(p[0].at(h), p[1].at(h), p[2].at(h));
    };
    auto* mesh = new scene::SMesh();
    for (const ModelBuffer& src : model->buffers) {
        const std::size_t count = src.vertices.size();
        // As many copies as the size takes, and no more than 16-bit corners can count.
        const int copies =
            std::min<int>(src.copies(h), count ? static_cast<int>(65536 / count) : 0);
        // With 24 vertices at most 2730 copies fit, 65520 vertices in all. A buffer with no
        // vertices, or more than 65536, gets no copies and is left out.
        if (copies <= 0) continue;
        auto* buf = new scene::SMeshBuffer();
        buf->Vertices.reallocate(static_cast<u32>(count * static_cast<std::size_t>(copies)));
        buf->Indices.reallocate(
            static_cast<u32>(src.indices.size() * static_cast<std::size_t>(copies)));
        for (int i = 0; i < copies; ++i) {
            const core::vector3df shift =
                core::vector3df(src.step[0], src.step[1], src.step[2]) * static_cast<f32>(i);
            // Taken before this copy's vertices are added, so its indices start at its own first
            // corner: with 24 vertices, copy 2 has base 48 and index 5 becomes 53.
            const auto base = static_cast<u16>(buf->Vertices.size());
            for (const ModelVertex& v : src.vertices) {
                const core::vector3df pos =
                    (v.hasAlt && v.when.at(h) < 0 ? at(v.alt) : at(v.pos)) + shift;
                // SColor wants alpha first, while the model's colour keeps it last.
                buf->Vertices.push_back(
                    video::S3DVertex(pos, {v.normal[0], v.normal[1], v.normal[2]},
                                     video::SColor(v.color[3], v.color[0], v.color[1], v.color[2]),
                                     {v.uv[0].at(h), v.uv[1].at(h)}));
            }
            for (std::uint16_t k : src.indices) buf->Indices.push_back(static_cast<u16>(base + k));
        }
        const std::string& tex = src.lookTexture && !texture.empty() ? texture : src.texture;
        video::SMaterial& m = buf->Material;
        m.Lighting = false;
        m.setTexture(0, lib.texture(tex));
        if (lib.isCutout(tex)) m.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF;
        // Cut-outs are drawn from both sides, whatever the model says.
        m.BackfaceCulling = !(src.twoSided || lib.isCutout(tex));
        // Needs the vertices in place, as it multiplies the colours they already have.
        shade(*buf, tint);
        buf->recalculateBoundingBox();
        // The mesh takes its own reference, so the drop after it leaves the mesh as the buffer's
        // only owner.
        mesh->addMeshBuffer(buf);
        buf->drop();
    }
    // Joins the buffers' boxes, so each must be up to date by now.
    mesh->recalculateBoundingBox();
    mesh->setHardwareMappingHint(scene::EHM_STATIC);
    // The caller owns the mesh and must drop it. It may hold no buffers if all were left out.
    return mesh;
}

} // namespace village::art
