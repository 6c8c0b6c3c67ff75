#include "desktop/world_view.h"

#include "desktop/ui_view.h"
#include "engine/controller.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace village {

using namespace irr;

namespace {
constexpr double kDeg = 180.0 / std::numbers::pi;
constexpr double kPitchLimit = 85.0 / kDeg; // as far as the player's controller looks
constexpr float kBlend = 0.25f;             // seconds a figure takes from one clip into the next

core::vector3df v3(Vec3 v) {
    return {static_cast<f32>(v.x), static_cast<f32>(v.y), static_cast<f32>(v.z)};
}

// A vector in an object's own frame (yaw 0 faces +z) turned into the world's.
core::vector3df turned(core::vector3df v, double yaw) {
    const double c = std::cos(yaw), s = std::sin(yaw);
    return {static_cast<f32>(v.X * c + v.Z * s), v.Y, static_cast<f32>(-v.X * s + v.Z * c)};
}

video::SColor rgb(std::uint32_t c) {
    return video::SColor(255, (c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff);
}

double ramp(double t, double length) {
    return std::clamp(t / length, 0.0, 1.0);
}

// The far plane of each quality level: the presets choose how far the village is drawn.
f32 viewDistance(int quality) {
    return quality >= 5 ? 400.0f : quality >= 2 ? 220.0f : 120.0f;
}

const video::SColor kHaze(255, 196, 208, 216);

// The files' frame is right-handed, Irrlicht's left-handed, and their figures face -z where the
// village's objects face +z at yaw 0: mirrored in z, which does both. Front faces keep the
// files' winding, as the mirror turns it round for Irrlicht's left hand.
core::vector3df fromArt(art::V3 v) {
    return {v.x, v.y, -v.z};
}
} // namespace

// A villager: the body skinned from the clips its animator plays, the props carried on its
// attach points, each a buffer of one mesh, and a soft shadow under it.
struct WorldView::Figure {
    const art::Pmd* body = nullptr;
    struct Prop {
        const art::Pmd* mesh;
        const art::PropPoint* point;
    };
    std::vector<Prop> props;
    scene::SMesh* mesh = nullptr;
    std::vector<video::SColor> tints; // per buffer
    std::vector<art::BoneState> pose, from;
    std::vector<art::V3> pos, normal; // scratch, the size of the largest part
    f32 scale = 1;
    std::string clip, prevClip;
    double clipStart = 0, prevStart = 0, blendStart = -1e9;
    bool oneShot = false;
    double lastSkin = -1;
};

WorldView::WorldView(IrrlichtDevice& device, Scene& scene, bool merge)
    : device_(device), smgr_(*device.getSceneManager()), scene_(scene), merge_(merge) {
    std::string first;
    for (Object& o : scene.objects())
        if (o.look() && first.empty()) first = o.look()->where;
    art_ = std::make_unique<art::Library>(*device.getVideoDriver(), art::Library::find(first));
    problems_ = art_->problems();
    if (!problems_.empty()) return;

    smgr_.setAmbientLight(video::SColorf(0.5f, 0.5f, 0.55f));
    scene::ILightSceneNode* sun = smgr_.addLightSceneNode();
    video::SLight& l = sun->getLightData();
    l.Type = video::ELT_DIRECTIONAL;
    l.DiffuseColor = video::SColorf(0.7f, 0.7f, 0.65f);
    sun->setRotation({50, 30, 0});
    stencil_ = device.getVideoDriver()->getDriverType() == video::EDT_OPENGL &&
               device.getVideoDriver()->queryFeature(video::EVDF_STENCIL_BUFFER);
    if (stencil_) {
        // Shadows fall from a light far off on the sun's side, low enough (some 38 degrees up) that
        // the houses' shadows reach out across the ground.
        l.CastShadows = false;
        scene::ILightSceneNode* caster =
            smgr_.addLightSceneNode(nullptr, {-360, 420, 405}, video::SColorf(0, 0, 0), 2000);
        caster->getLightData().CastShadows = true;
        smgr_.setShadowColor(video::SColor(110, 0, 0, 0));
    }
    // The sky: a box of a clear desert day round the eyes (Irrlicht clamps its faces at their
    // edges, so no seam shows).
    video::ITexture* face[6];
    int faces = 0;
    for (const char* n : {"skyTop", "skyBottom", "skyLeft", "skyRight", "skyFront", "skyBack"})
        faces += (face[faces] = art_->texture(n)) != nullptr;
    if (faces == 6) {
        scene::ISceneNode* sky =
            smgr_.addSkyBoxSceneNode(face[0], face[1], face[2], face[3], face[4], face[5]);
        sky->setMaterialFlag(video::EMF_FOG_ENABLE, false);
    }
    camera_ = smgr_.addCameraSceneNode();
    camera_->setNearValue(0.3f);
    nodes_.reserve(scene.objects().size());
    for (Object& o : scene.objects()) build(o);
    capture();
    capture(); // no way behind the first frame
}

namespace {
// Further than this in one frame is a jump (a teleport, a cut), drawn at once.
constexpr double kJump = 1.5;

double lerpAngle(double from, double to, double t) {
    double d = std::remainder(to - from, 2 * std::numbers::pi);
    return from + d * t;
}
} // namespace

void WorldView::capture() {
    for (Node& n : nodes_) {
        n.before = n.now, n.yawBefore = n.yawNow;
        n.now = n.object->position(), n.yawNow = n.object->yaw();
    }
    playerBefore_ = playerNow_, playerYawBefore_ = playerYawNow_;
    if (FirstPersonController* p = scene_.player()) {
        playerNow_ = p->body().position();
        playerYawNow_ = p->body().yaw();
    }
}

namespace {
// A pose `t` of the way (0-1) from the frame before to the last one; a jump (a teleport, a
// scene's first frame) is shown where it lands.
void interpolate(Vec3 before, Vec3 now, double yawBefore, double yawNow, double t, Vec3& at,
                 double& yaw) {
    const Vec3 d{now.x - before.x, now.y - before.y, now.z - before.z};
    if (t >= 1 || d.x * d.x + d.y * d.y + d.z * d.z > kJump * kJump) return;
    at = Vec3{before.x + d.x * t, before.y + d.y * t, before.z + d.z * t};
    yaw = lerpAngle(yawBefore, yawNow, t);
}
} // namespace

void WorldView::pose(const Node& n, double t, Vec3& at, double& yaw) const {
    at = n.object->position(), yaw = n.object->yaw();
    interpolate(n.before, n.now, n.yawBefore, n.yawNow, t, at, yaw);
}

void WorldView::pose(const Object& o, double t, Vec3& at, double& yaw) const {
    at = o.position(), yaw = o.yaw();
    if (const FirstPersonController* p = scene_.player(); p && &p->body() == &o) {
        interpolate(playerBefore_, playerNow_, playerYawBefore_, playerYawNow_, t, at, yaw);
        return;
    }
    for (const Node& n : nodes_) // a camera's followed object: one search a picture
        if (n.object == &o) return pose(n, t, at, yaw);
}

WorldView::~WorldView() {
    smgr_.clear();
}

scene::SMesh* WorldView::primitive(LookShape shape, core::vector3df size, video::SColor color) {
    const scene::IGeometryCreator* g = smgr_.getGeometryCreator();
    scene::IMesh* made = nullptr;
    core::vector3df shift;
    switch (shape) {
    case LookShape::Sphere:
        made = g->createSphereMesh(size.X / 2, 16, 16);
        break;
    case LookShape::Capsule:
    case LookShape::Cylinder:
        made = g->createCylinderMesh(size.X / 2, size.Y, 16, color, true);
        shift.Y = -size.Y / 2; // Irrlicht's cylinder stands on its base
        break;
    case LookShape::Cone:
        made = g->createConeMesh(size.X / 2, size.Y, 16, color, color);
        shift.Y = -size.Y / 2;
        break;
    case LookShape::Plane:
        made = g->createPlaneMesh({size.X, size.Z}, {1, 1});
        break;
    default:
        made = g->createCubeMesh(size);
        break;
    }
    // Into a mesh of our own, so that every look is one node with its own buffers.
    auto* mesh = new scene::SMesh();
    for (u32 b = 0; b < made->getMeshBufferCount(); ++b) {
        scene::IMeshBuffer* src = made->getMeshBuffer(b);
        if (src->getVertexType() != video::EVT_STANDARD) continue;
        auto* buf = new scene::SMeshBuffer();
        buf->append(src->getVertices(), src->getVertexCount(), src->getIndices(),
                    src->getIndexCount());
        auto* v = static_cast<video::S3DVertex*>(buf->getVertices());
        for (u32 i = 0; i < buf->getVertexCount(); ++i) {
            v[i].Pos += shift;
            v[i].Color = video::SColor(255, 255, 255, 255);
        }
        art::shade(*buf, color);
        buf->Material.Lighting = false;
        buf->Material.BackfaceCulling = shape != LookShape::Plane;
        buf->recalculateBoundingBox();
        mesh->addMeshBuffer(buf);
        buf->drop();
    }
    made->drop();
    mesh->recalculateBoundingBox();
    return mesh;
}

// Every name a look gives is in the art, every clip known, every prop's point on the body.
bool WorldView::checkLook(const Look& l) {
    const std::size_t before = problems_.size();
    const bool figure = !l.model.empty() && art_->hasPart(l.model);
    if (!l.model.empty() && !figure && !art_->hasModel(l.model))
        problems_.push_back(l.where + ": no model \"" + l.model + "\" in the art");
    if (!l.texture.empty() && !art_->hasTexture(l.texture))
        problems_.push_back(l.where + ": no texture \"" + l.texture + "\" in the art");
    for (const LookProp& p : l.props) {
        // A generated model carries another on its top: an item on a crate.
        // The land is planted: trees of the art along its edges and in its fields.
        if (!figure && l.model == "land") {
            if (p.point != "edge" && p.point != "field")
                problems_.push_back(l.where + ": the model \"land\" has no attach point \"" +
                                    p.point + "\" (edge, field)");
            if (!art_->hasPart(p.model) || !art_->part(p.model)->rest.empty())
                problems_.push_back(l.where + ": no tree \"" + p.model + "\" in the art");
            if (!p.texture.empty() && !art_->hasTexture(p.texture))
                problems_.push_back(l.where + ": no texture \"" + p.texture + "\" in the art");
            continue;
        }
        if (!figure && art_->hasModel(l.model)) {
            if (p.point != "top")
                problems_.push_back(l.where + ": the model \"" + l.model +
                                    "\" has no attach point \"" + p.point + "\" (top)");
            if (!art_->hasModel(p.model))
                problems_.push_back(l.where + ": no prop model \"" + p.model + "\" in the art");
            continue;
        }
        if (!art_->hasPart(p.model))
            problems_.push_back(l.where + ": no prop model \"" + p.model + "\" in the art");
        if (!p.texture.empty() && !art_->hasTexture(p.texture))
            problems_.push_back(l.where + ": no texture \"" + p.texture + "\" in the art");
        if (!figure || !art_->part(l.model)->prop(p.point))
            problems_.push_back(l.where + ": the model \"" + l.model + "\" has no attach point \"" +
                                p.point + "\"");
    }
    for (const LookAnim& a : l.anims)
        if (!art_->hasClip(a.clip))
            problems_.push_back(l.where + ": no clip \"" + a.clip + "\" in the art (for \"" +
                                a.from + "\")");
    return problems_.size() == before;
}

// Trees planted on the land, all of a kind in one mesh: a row along the long edges, or groves
// in the fields north of the houses and south of the row house. The same places every time.
void WorldView::plant(Node& n, const LookProp& p, core::vector3df size) {
    const art::Pmd& tree = *art_->part(p.model);
    std::vector<core::vector3df> at;
    std::uint32_t seed = 12345;
    auto rnd = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<f32>(seed >> 8) / static_cast<f32>(1u << 24);
    };
    const f32 hx = size.X / 2, hz = size.Z / 2;
    if (p.point == "edge") {
        for (f32 x = -hx + 4; x < hx - 4; x += 12.0f + 5.0f * rnd())
            for (f32 side : {-1.0f, 1.0f}) at.push_back({x, 0, side * (hz - 3 - 2 * rnd())});
    } else {
        for (int i = 0; i < 32; ++i) {
            const f32 x = -hx + 6 + rnd() * (size.X - 12);
            const bool north = i % 2 == 0;
            const f32 z = north ? 27 + rnd() * (hz - 33) : -(22 + rnd() * (hz - 28));
            // The way out through the end gate (at the village's x = 0) stays clear.
            if (!north && std::fabs(x + static_cast<f32>(n.object->position().x)) < 12) continue;
            at.push_back({x, 0, z});
        }
    }
    // A mesh for each stretch of 40 m on each side, so what is behind the eyes is not drawn.
    constexpr f32 kStretch = 40;
    const int stretches = static_cast<int>(size.X / kStretch) + 1;
    std::vector<scene::SMeshBuffer*> bufs(static_cast<std::size_t>(stretches) * 2, nullptr);
    for (const core::vector3df& a : at) {
        const f32 scale = 0.45f + 0.2f * rnd(), turn = rnd() * 6.2832f;
        const f32 c = std::cos(turn), sn = std::sin(turn);
        const int k = std::clamp(static_cast<int>((a.X + hx) / kStretch), 0, stretches - 1) * 2 +
                      (a.Z > 0 ? 1 : 0);
        scene::SMeshBuffer*& buf = bufs[static_cast<std::size_t>(k)];
        if (!buf) buf = new scene::SMeshBuffer();
        const u32 base = buf->Vertices.size();
        if (base + tree.vertices.size() > 65535) continue;
        for (const art::PmdVertex& pv : tree.vertices) {
            const core::vector3df v = fromArt(pv.pos) * scale, nn = fromArt(pv.normal);
            buf->Vertices.push_back(
                video::S3DVertex({a.X + v.X * c + v.Z * sn, v.Y, a.Z - v.X * sn + v.Z * c},
                                 {nn.X * c + nn.Z * sn, nn.Y, -nn.X * sn + nn.Z * c},
                                 video::SColor(255, 255, 255, 255), {pv.u, 1 - pv.v}));
        }
        for (std::size_t i = 0; i + 2 < tree.indices.size(); i += 3)
            for (std::size_t j : {i, i + 2, i + 1})
                buf->Indices.push_back(static_cast<u16>(base + tree.indices[j]));
    }
    for (scene::SMeshBuffer* buf : bufs) {
        if (!buf) continue;
        video::SMaterial& m = buf->Material;
        m.Lighting = false;
        m.setTexture(0, art_->texture(p.texture.empty() ? p.model : p.texture));
        m.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF;
        m.BackfaceCulling = false;
        art::shade(*buf, rgb(p.color));
        buf->recalculateBoundingBox();
        auto* mesh = new scene::SMesh();
        mesh->addMeshBuffer(buf);
        buf->drop();
        mesh->recalculateBoundingBox();
        mesh->setHardwareMappingHint(scene::EHM_STATIC);
        n.trees.push_back(smgr_.addMeshSceneNode(mesh));
        n.trees.back()->setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
        mesh->drop();
    }
}

void WorldView::build(Object& o) {
    const Look* look = o.look();
    const Volume* v = o.volume();
    // Trigger volumes are invisible; a solid collider without a look is drawn as a wall; the
    // player is the camera.
    if (!look && (!v || v->trigger || o.controller())) return;
    if (look && look->shape == LookShape::None) return;
    if (look && !checkLook(*look)) return;
    Node n;
    n.object = &o;
    n.look = look;
    scene::SMesh* mesh = nullptr;
    if (look) {
        n.offset = v3(look->offset);
        if (!look->anim.empty())
            if (Object* a = scene_.find(look->anim)) n.animator = a->animator();
        if (!look->with.empty()) n.with = scene_.find(look->with);
        if (!look->unless.empty()) n.unless = scene_.find(look->unless);
    }
    if (!n.animator) n.animator = o.animator();
    if (n.animator) n.motions.resize(n.animator->triggerCount());

    if (look && !look->mesh.empty()) {
        scene::IAnimatedMesh* file = smgr_.getMesh(look->mesh.c_str());
        if (!file) {
            problems_.push_back(look->where + ": the mesh file \"" + look->mesh +
                                "\" does not load");
            return;
        }
        n.node = smgr_.addMeshSceneNode(file->getMesh(0));
        n.node->setScale(v3(look->size));
    } else if (look && !look->model.empty() && art_->hasPart(look->model)) {
        const art::Pmd& body = *art_->part(look->model);
        auto f = std::make_unique<Figure>();
        f->body = &body;
        mesh = new scene::SMesh();
        auto addPart = [&](const art::Pmd& part, const std::string& tex, std::uint32_t tint) {
            auto* buf = new scene::SMeshBuffer();
            for (const art::PmdVertex& pv : part.vertices)
                buf->Vertices.push_back(video::S3DVertex(fromArt(pv.pos), fromArt(pv.normal),
                                                         video::SColor(255, 255, 255, 255),
                                                         {pv.u, 1 - pv.v})); // rows bottom up
            for (const std::uint16_t i : part.indices) buf->Indices.push_back(i);
            buf->Material.Lighting = false;
            if (!tex.empty()) buf->Material.setTexture(0, art_->texture(tex));
            buf->recalculateBoundingBox();
            mesh->addMeshBuffer(buf);
            buf->drop();
            f->tints.push_back(rgb(tint));
            f->pos.resize(std::max(f->pos.size(), part.vertices.size()));
            f->normal.resize(f->pos.size());
        };
        addPart(body, look->texture, look->color);
        for (const LookProp& p : look->props) {
            const art::Pmd& part = *art_->part(p.model);
            f->props.push_back({&part, body.prop(p.point)});
            addPart(part, p.texture, p.color);
        }
        f->pose = body.rest;
        f->from = body.rest;
        // The figure as tall as its look: the head's attach point is at about nine tenths.
        f32 top = 0;
        for (const art::PmdVertex& pv : body.vertices) top = std::max(top, pv.pos.y);
        if (const art::PropPoint* head = body.prop("head"); head && head->bone != 0xff)
            top = std::max(top, art::compose(body.rest[head->bone], head->at).t.y + 0.45f);
        f->scale = top > 0 ? static_cast<f32>(look->size.y) / top : 1.0f;
        if (body.rest.empty()) { // a tree: still, its leaves cut out
            for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
                video::SMaterial& m = mesh->getMeshBuffer(b)->getMaterial();
                m.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF;
                m.BackfaceCulling = false;
                art::shade(*mesh->getMeshBuffer(b), f->tints[b]);
            }
        } else {
            n.figure = std::move(f);
        }
        mesh->recalculateBoundingBox();
        n.node = smgr_.addMeshSceneNode(mesh);
        n.node->setScale({n.figure ? n.figure->scale : f->scale,
                          n.figure ? n.figure->scale : f->scale,
                          n.figure ? n.figure->scale : f->scale});
        if (n.figure) {
            n.figure->mesh = mesh;
            mesh->setHardwareMappingHint(scene::EHM_STREAM);
        }
        // The soft shadow under the feet; the software renderer blends it white, so it has none.
        if (n.figure && smgr_.getVideoDriver()->getDriverType() != video::EDT_BURNINGSVIDEO) {
            const scene::IGeometryCreator* g = smgr_.getGeometryCreator();
            scene::IMesh* quad = g->createPlaneMesh({1.1f, 1.1f});
            scene::IMeshSceneNode* blob =
                smgr_.addMeshSceneNode(quad, n.node, -1, {0, 0.03f / n.figure->scale, 0});
            blob->setScale(core::vector3df(1 / n.figure->scale));
            quad->drop();
            video::SMaterial& m = blob->getMaterial(0);
            m.setTexture(0, art_->texture("blob"));
            m.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
            m.Lighting = false;
            m.ZWriteEnable = false;
            blob->setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
        }
        if (!look->tag.empty()) { // above the head, lower for one who sits
            bool sits = false;
            for (const LookAnim& a : look->anims)
                sits = sits || (a.from == "idle" && a.clip == "sit");
            const f32 head = static_cast<f32>(look->size.y) * (sits ? 0.5f : 1.0f);
            n.tag = {wide(look->tag), {0, head + 0.2f, 0}};
        }
    } else if (look && !look->model.empty()) {
        const core::vector3df s = v3(look->size);
        mesh = art::buildModel(*art_, look->model, s, look->texture, rgb(look->color));
        for (const LookProp& p : look->props) {
            if (look->model == "land") {
                plant(n, p, s);
                continue;
            }
            scene::SMesh* top =
                art::buildModel(*art_, p.model, {0.4f, 0.3f, 0.4f}, p.texture, rgb(p.color));
            const f32 base = top->getBoundingBox().MinEdge.Y;
            for (u32 b = 0; b < top->getMeshBufferCount(); ++b) {
                auto* buf = static_cast<scene::SMeshBuffer*>(top->getMeshBuffer(b));
                for (u32 i = 0; i < buf->Vertices.size(); ++i)
                    buf->Vertices[i].Pos.Y += s.Y / 2 - base;
                buf->recalculateBoundingBox();
                mesh->addMeshBuffer(buf);
            }
            top->drop();
        }
        mesh->recalculateBoundingBox();
        if (look->model == "door") n.offset -= core::vector3df(s.X / 2, 0, 0); // on its hinge
        n.caster = look->model == "house" && !n.animator;
        n.node = smgr_.addMeshSceneNode(mesh);
        n.block = 0;
    } else if (look && look->shape == LookShape::Person) {
        // A body and a head, the object's position at the body's middle.
        const core::vector3df s = v3(look->size);
        mesh = primitive(LookShape::Cylinder, {s.X, s.Y * 0.72f, s.X}, rgb(look->color));
        n.node = smgr_.addMeshSceneNode(mesh);
        n.node->setPosition({0, -s.Y * 0.14f, 0});
        if (!look->tag.empty()) n.tag = {wide(look->tag), {0, s.Y * 0.5f + 0.35f, 0}};
    } else if (look && look->shape == LookShape::Box && !look->texture.empty()) {
        mesh = art::buildModel(*art_, "box", v3(look->size), look->texture, rgb(look->color));
        n.node = smgr_.addMeshSceneNode(mesh);
        n.block = 0;
    } else if (look) {
        mesh = primitive(look->shape, v3(look->size), rgb(look->color));
        n.node = smgr_.addMeshSceneNode(mesh);
        n.block = 0;
    } else {
        // A wall: mud brick, or on a race map in its ground's colour, so each map reads as one.
        video::SColor tint(255, 255, 255, 255);
        if (const Object* p = o.parent(); p && p->look()) {
            const video::SColor c = rgb(p->look()->color);
            tint = video::SColor(255, 128 + c.getRed() / 2, 128 + c.getGreen() / 2,
                                 128 + c.getBlue() / 2);
        }
        mesh = art::buildModel(*art_, "box", v3(v->size), "mudbrick", tint);
        n.node = smgr_.addMeshSceneNode(mesh);
        n.block = 0;
    }
    if (mesh) mesh->drop();
    // What never moves by itself joins the merged mesh of its square of the village.
    const bool still =
        !n.animator && !n.with && !n.unless && n.trees.empty() && (!look || look->quality <= 1);
    if (n.block == 0 && merge_ && still) {
        constexpr double kSquare = 40; // metres
        const Vec3 at = o.position();
        const int bx = static_cast<int>(std::floor(at.x / kSquare)),
                  bz = static_cast<int>(std::floor(at.z / kSquare));
        n.block = -1;
        for (std::size_t i = 0; i < blockAt_.size() && n.block < 0; ++i)
            if (blockAt_[i] == std::pair{bx, bz}) n.block = static_cast<int>(i);
        if (n.block < 0) {
            n.block = static_cast<int>(blocks_.size());
            blocks_.emplace_back();
            blockAt_.emplace_back(bx, bz);
        }
        blocks_[static_cast<std::size_t>(n.block)].members.push_back(nodes_.size());
    } else {
        n.block = -1;
    }
    if (n.node) n.node->setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
    if (n.caster && stencil_) { // made once while the scene loads, shown at Good
        // The shadow is cast by one welded box of the house's size: closed, eight corners.
        // A little inside the walls, so the volume's faces do not fight with them for depth.
        const core::vector3df h = v3(look->size) / 2 - core::vector3df(0.03f, 0.03f, 0.03f);
        auto* buf = new scene::SMeshBuffer();
        for (int i = 0; i < 8; ++i)
            buf->Vertices.push_back(video::S3DVertex(i & 1 ? h.X : -h.X, i & 2 ? h.Y : -h.Y,
                                                     i & 4 ? h.Z : -h.Z, 0, 0, 0,
                                                     video::SColor(255, 0, 0, 0), 0, 0));
        for (int i : {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 4, 2, 2, 4, 6,
                      1, 3, 5, 3, 7, 5, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7})
            buf->Indices.push_back(static_cast<u16>(i));
        buf->recalculateBoundingBox();
        auto* box = new scene::SMesh();
        box->addMeshBuffer(buf);
        buf->drop();
        box->recalculateBoundingBox();
        scene::IShadowVolumeSceneNode* s = n.node->addShadowVolumeSceneNode(box, -1, true, 40.0f);
        box->drop();
        s->setVisible(false);
    }
    // A solid collider's box hides the name tags behind it, and so does a door while it is
    // closed (it turns with its node); people and their bodies do not.
    const bool solid = v && !v->trigger && !o.controller() && !n.figure &&
                       (!look || look->shape != LookShape::Person);
    if (n.node && (solid || (look && look->model == "door"))) {
        n.solid = true;
        solids_.push_back(nodes_.size());
    }
    nodes_.push_back(std::move(n));
}

void WorldView::animate(Node& n, double t, core::vector3df& pos, core::vector3df& rot) {
    const Animator& a = *n.animator;
    for (std::size_t i = 0; i < a.triggerCount(); ++i) {
        Motion& m = n.motions[i];
        if (a.triggerFires(i) != m.fires) {
            if (m.fires != 0 || a.triggerFires(i) > 0) m.since = t;
            m.fires = a.triggerFires(i);
        }
    }
    if (n.figure) return; // a figure's clips move its bones
    const double swing = n.look ? n.look->swing : 95.0;
    for (const LookAnim& la : n.look->anims) {
        double dt = -1;
        bool on = false, fired = false;
        for (std::size_t i = 0; i < a.triggerCount(); ++i)
            if (a.triggerName(i) == la.from) {
                dt = t - n.motions[i].since;
                fired = n.motions[i].fires > 0;
            }
        for (std::size_t i = 0; i < a.boolCount(); ++i)
            if (a.boolName(i) == la.from) on = a.boolValue(i);
        const std::string& c = la.clip;
        if (on) { // while the flag is on
            if (c == "bob")
                pos.Y += static_cast<f32>(0.05 * std::fabs(std::sin(t * 7)));
            else if (c == "nod")
                rot.X += static_cast<f32>(6 * std::sin(t * 6));
            continue;
        }
        if (!fired) continue;
        if (c == "swing") {
            rot.Y += static_cast<f32>(swing * ramp(dt, 0.8)); // swings open, stays
        } else if (c == "rise") {
            pos.Y += static_cast<f32>(2.5 * ramp(dt, 2.0));
        } else if (c == "drive") { // drives off along its facing, faster and faster
            const double d =
                std::min(0.5 * 1.5 * dt * dt, 300.0); // seen going for most of the shot
            pos += turned({0, 0, static_cast<f32>(d)}, n.object->yaw());
        } else if (dt < 2.0) {
            if (c == "wobble")
                rot.Z += static_cast<f32>(4 * std::sin(dt * 10) * (1 - ramp(dt, 2.0)));
            else if (c == "dip")
                pos.Y -= static_cast<f32>(0.3 * std::sin(std::numbers::pi * ramp(dt, 0.6)));
            else if (c == "nod")
                rot.X += static_cast<f32>(8 * std::sin(std::numbers::pi * ramp(dt, 1.0)));
            else if (c == "hop")
                pos.Y += static_cast<f32>(0.2 * std::sin(std::numbers::pi * ramp(dt, 0.5)));
        }
    }
}

namespace {
// Sitting on the ground, built from the standing pose where the art has no clip for it: each
// leg (the bones off the middle below its hip) turned forward about the hip to lie along the
// ground, the figure lowered until the hips rest on it.
void sitPose(const art::Pmd& body, std::vector<art::BoneState>& pose) {
    pose = body.rest;
    if (pose.empty()) return;
    f32 top = 0;
    for (const art::BoneState& b : pose) top = std::max(top, b.t.y);
    // The hips: the highest bones off the middle in the band where a biped's thighs start.
    f32 hip = 0;
    for (const art::BoneState& b : pose) {
        const f32 side = std::fabs(b.t.x);
        if (side > 0.04f * top && side < 0.14f * top && b.t.y > 0.5f * top && b.t.y < 0.66f * top)
            hip = std::max(hip, b.t.y);
    }
    if (hip <= 0) return;
    const f32 s = std::sin(std::numbers::pi_v<f32> / 4), c = std::cos(std::numbers::pi_v<f32> / 4);
    const art::Quat forward{s, 0, 0, c}; // 90° about x, the feet going forward (-z)
    for (art::BoneState& b : pose) {
        const f32 side = std::fabs(b.t.x);
        if (b.t.y > hip + 0.01f * top || side < 0.04f * top || side > 0.14f * top) continue;
        const art::V3 p = art::rotate(forward, {0, b.t.y - hip, b.t.z});
        b.t = {b.t.x, p.y + hip, p.z};
        b.r = art::mul(forward, b.r);
    }
    const f32 down = hip - 0.04f * top;
    for (art::BoneState& b : pose) b.t.y -= down;
}
} // namespace

// The whole village drawn once at each quality level while the scene loads, everything shown
// and nothing culled, on a picture that is cleared before the first is shown: an OpenGL drawn
// by the processor compiles its code for each new kind of material the first time it is drawn
// (tens of milliseconds each), and each house builds its shadow volume when first drawn at
// Good. Both would otherwise fall on a frame of play: Good coming into force from the settings,
// the grass or the first tree coming into view.
void WorldView::prime() {
    video::IVideoDriver& d = *device_.getVideoDriver();
    if (d.getDriverType() != video::EDT_OPENGL) return;
    auto each = [&](auto&& f) {
        for (Node& n : nodes_) {
            f(n.node);
            for (scene::IMeshSceneNode* t : n.trees) f(t);
        }
    };
    each([](scene::ISceneNode* s) {
        s->setVisible(true);
        s->setAutomaticCulling(scene::EAC_OFF);
    });
    for (int level : {1, 2, 5}) {
        applyQuality(level);
        each([](scene::ISceneNode* s) { s->setVisible(true); }); // the trees too
        smgr_.drawAll();
    }
    each([](scene::ISceneNode* s) { s->setAutomaticCulling(scene::EAC_FRUSTUM_BOX); });
}

void WorldView::sync(double t, int quality, double between, Turn turn) {
    if (!problems_.empty()) return;
    if (quality_ < 0) prime();
    if (quality != quality_) applyQuality(quality);
    for (Node& n : nodes_) {
        Object& o = *n.object;
        bool shown = !o.gone() && o.activeInHierarchy();
        if (n.look) {
            shown = shown && quality >= n.look->quality;
            if (n.with) shown = shown && !n.with->gone() && n.with->activeInHierarchy();
            if (n.unless) shown = shown && (n.unless->gone() || !n.unless->activeInHierarchy());
        }
        n.shown = shown;
        if (!shown) {
            if (n.node->isVisible()) n.node->setVisible(false);
            if (n.merged) { // it went: out of its block for good
                n.evicted = true;
                blocks_[static_cast<std::size_t>(n.block)].dirty = true;
            }
            n.wanted = false;
            continue;
        }
        const Vec3 stands = o.position();
        if (stands.x != n.seenAt.x || stands.y != n.seenAt.y || stands.z != n.seenAt.z) {
            if (n.seenAt.x < 1e8) n.movedAt = t;
            n.seenAt = stands;
        }
        Vec3 at;
        double yaw = 0;
        pose(n, between, at, yaw); // drawn between the last two frames' poses
        core::vector3df pos = v3(at) + turned(n.offset, yaw);
        core::vector3df rot{0, static_cast<f32>(yaw * kDeg), 0};
        if (n.animator || n.figure) {
            if (n.animator) animate(n, t, pos, rot);
        }
        if (n.figure) {
            // The dance turns the whole figure slowly round as it goes.
            if (n.figure->clip == "dance") rot.Y += static_cast<f32>(std::fmod(t * 40, 360.0));
        }
        if (pos != n.lastPos || rot != n.lastRot) { // what did not move is left as it is
            n.node->setPosition(pos);
            n.node->setRotation(rot);
            if (n.solid) n.backKnown = n.node->getRelativeTransformation().getInverse(n.back);
            for (scene::IMeshSceneNode* tree : n.trees) tree->setPosition(pos);
            n.lastPos = pos, n.lastRot = rot;
        }
        if (n.block >= 0) {
            Block& b = blocks_[static_cast<std::size_t>(n.block)];
            if (n.merged && (pos != n.mergedPos || rot != n.mergedRot)) n.evicted = true;
            // A house casts its shadow at Good from its own node.
            n.wanted = !n.evicted && n.probes <= 0 && !(n.caster && stencil_ && quality >= 5);
            if (n.wanted != n.merged) b.dirty = true;
        }
        if (const bool alone = !n.merged || n.evicted; n.node->isVisible() != alone)
            n.node->setVisible(alone);
        if (n.figure) {
            Figure& f = *n.figure;
            // Which clip: a trigger's one-shot while it lasts, a flag's loop, going, or idle.
            std::string want = "idle";
            bool oneShot = false;
            double started = 0;
            const Animator* a = n.animator;
            for (const LookAnim& la : n.look->anims) {
                if (la.from == "idle") {
                    if (want == "idle") want = la.clip;
                    continue;
                }
                if (la.from == "moving") continue;
                if (!a) continue;
                for (std::size_t i = 0; i < a->triggerCount(); ++i)
                    if (a->triggerName(i) == la.from && n.motions[i].fires > 0) {
                        const art::Psa* c = art_->clip(la.clip);
                        const double len = c ? c->length() : 2.0;
                        if (t - n.motions[i].since < len) {
                            want = la.clip, oneShot = true, started = n.motions[i].since;
                        }
                    }
            }
            if (!oneShot) {
                bool found = false;
                for (const LookAnim& la : n.look->anims)
                    if (a && !found)
                        for (std::size_t i = 0; i < a->boolCount(); ++i)
                            if (a->boolName(i) == la.from && a->boolValue(i))
                                want = la.clip, found = true;
                if (!found && t - n.movedAt < 0.2)
                    for (const LookAnim& la : n.look->anims)
                        if (la.from == "moving") want = la.clip;
                if (want == "idle") { // no idle given: the art's own
                    for (const LookAnim& la : n.look->anims)
                        if (la.from == "idle") want = la.clip;
                }
            }
            if (want != f.clip || (oneShot && started != f.clipStart)) {
                f.prevClip = f.clip, f.prevStart = f.clipStart;
                f.from = f.pose;
                f.blendStart = t;
                f.clip = want;
                f.clipStart = oneShot ? started : t;
                f.oneShot = oneShot;
            }
            if (smgr_.isCulled(n.node)) continue; // off screen: no skinning
            const std::string& name = f.clip == "dance" ? std::string("cheer") : f.clip;
            if (f.clip == "sit") {
                sitPose(*f.body, f.pose);
            } else if (const art::Psa* c = art_->clip(name)) {
                art::samplePose(*c, static_cast<float>(t - f.clipStart), !f.oneShot, f.pose);
            } else {
                f.pose = f.body->rest;
            }
            const float w = static_cast<float>(ramp(t - f.blendStart, kBlend));
            if (w < 1)
                for (std::size_t i = 0; i < f.pose.size() && i < f.from.size(); ++i) {
                    art::BoneState& p = f.pose[i];
                    const art::BoneState& q = f.from[i];
                    p.t = {q.t.x + (p.t.x - q.t.x) * w, q.t.y + (p.t.y - q.t.y) * w,
                           q.t.z + (p.t.z - q.t.z) * w};
                    const float d = q.r.x * p.r.x + q.r.y * p.r.y + q.r.z * p.r.z + q.r.w * p.r.w;
                    const float sg = d < 0 ? -1.0f : 1.0f;
                    art::Quat r{q.r.x + (sg * p.r.x - q.r.x) * w, q.r.y + (sg * p.r.y - q.r.y) * w,
                                q.r.z + (sg * p.r.z - q.r.z) * w, q.r.w + (sg * p.r.w - q.r.w) * w};
                    const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
                    p.r = {r.x / len, r.y / len, r.z / len, r.w / len};
                }
            // Skin the body, carry the props, light them from the sun.
            const core::vector3df sun = core::vector3df(-0.4f, 0.8f, -0.45f).normalize();
            auto write = [&](u32 b, std::size_t count) {
                scene::IMeshBuffer* buf = f.mesh->getMeshBuffer(b);
                auto* v = static_cast<video::S3DVertex*>(buf->getVertices());
                const video::SColor tint = f.tints[b];
                for (std::size_t i = 0; i < count; ++i) {
                    v[i].Pos = fromArt(f.pos[i]);
                    core::vector3df nn = fromArt(f.normal[i]);
                    nn.normalize();
                    v[i].Normal = nn;
                    const f32 light =
                        std::min(1.0f, 0.62f + 0.5f * std::max(0.0f, nn.dotProduct(sun)));
                    v[i].Color = video::SColor(
                        255, static_cast<u32>(static_cast<f32>(tint.getRed()) * light),
                        static_cast<u32>(static_cast<f32>(tint.getGreen()) * light),
                        static_cast<u32>(static_cast<f32>(tint.getBlue()) * light));
                }
                buf->recalculateBoundingBox();
                buf->setDirty(scene::EBT_VERTEX);
            };
            art::skin(*f.body, f.pose, f.pos, f.normal);
            write(0, f.body->vertices.size());
            for (std::size_t p = 0; p < f.props.size(); ++p) {
                const Figure::Prop& pr = f.props[p];
                const art::BoneState carry =
                    pr.point->bone == 0xff ? pr.point->at
                                           : art::compose(f.pose[pr.point->bone], pr.point->at);
                for (std::size_t i = 0; i < pr.mesh->vertices.size(); ++i) {
                    f.pos[i] = art::apply(carry, pr.mesh->vertices[i].pos);
                    f.normal[i] = art::rotate(carry.r, pr.mesh->vertices[i].normal);
                }
                write(static_cast<u32>(p + 1), pr.mesh->vertices.size());
            }
        }
        if (o.probes() != n.probes) { // a reflection probe gives the surface a sheen
            n.probes = o.probes();
            for (u32 i = 0; i < n.node->getMaterialCount(); ++i) {
                video::SMaterial& mat = n.node->getMaterial(i);
                mat.EmissiveColor =
                    n.probes > 0 ? video::SColor(255, 70, 70, 80) : video::SColor(255, 0, 0, 0);
                mat.SpecularColor = video::SColor(255, 255, 255, 255);
                mat.Shininess = n.probes > 0 ? 40.0f : 0.0f;
            }
        }
    }
    for (Block& b : blocks_)
        if (b.dirty) remerge(b);
    if (Object* cam = scene_.screenCamera()) placeCamera(*cam, between, turn);
}

// The block's mesh made again from the members that stand still and are shown: their buffers
// in the world's frame, one buffer per material (as long as 16-bit indices reach). The others
// are drawn by their own nodes.
void WorldView::remerge(Block& b) {
    b.dirty = false;
    video::IVideoDriver& d = *device_.getVideoDriver();
    if (b.node) {
        const scene::IMesh* old = b.node->getMesh();
        for (u32 i = 0; i < old->getMeshBufferCount(); ++i)
            d.removeHardwareBuffer(old->getMeshBuffer(i));
        b.node->remove();
        b.node = nullptr;
    }
    auto* mesh = new scene::SMesh();
    for (std::size_t k : b.members) {
        Node& n = nodes_[k];
        n.merged = n.wanted;
        if (!n.merged) {
            if (n.node->isVisible() != n.shown) n.node->setVisible(n.shown);
            continue;
        }
        n.mergedPos = n.lastPos, n.mergedRot = n.lastRot;
        n.node->setVisible(false);
        n.node->updateAbsolutePosition();
        const core::matrix4& m = n.node->getAbsoluteTransformation();
        const scene::IMesh* own = n.node->getMesh();
        for (u32 i = 0; own && i < own->getMeshBufferCount(); ++i) {
            const scene::IMeshBuffer* src = own->getMeshBuffer(i);
            const video::SMaterial& mat = n.node->getMaterial(i);
            scene::SMeshBuffer* to = nullptr;
            for (u32 j = 0; j < mesh->getMeshBufferCount() && !to; ++j) {
                auto* c = static_cast<scene::SMeshBuffer*>(mesh->getMeshBuffer(j));
                if (c->Material == mat && c->Vertices.size() + src->getVertexCount() <= 65535)
                    to = c;
            }
            if (!to) {
                to = new scene::SMeshBuffer();
                to->Material = mat;
                mesh->addMeshBuffer(to);
                to->drop();
            }
            const auto* v = static_cast<const video::S3DVertex*>(src->getVertices());
            const u16 base = static_cast<u16>(to->Vertices.size());
            for (u32 j = 0; j < src->getVertexCount(); ++j) {
                video::S3DVertex w = v[j];
                m.transformVect(w.Pos);
                m.rotateVect(w.Normal);
                to->Vertices.push_back(w);
            }
            const u16* idx = src->getIndices();
            for (u32 j = 0; j < src->getIndexCount(); ++j)
                to->Indices.push_back(static_cast<u16>(base + idx[j]));
        }
    }
    for (u32 j = 0; j < mesh->getMeshBufferCount(); ++j)
        mesh->getMeshBuffer(j)->recalculateBoundingBox();
    mesh->recalculateBoundingBox();
    mesh->setHardwareMappingHint(scene::EHM_STATIC);
    if (mesh->getMeshBufferCount() > 0) {
        b.node = smgr_.addMeshSceneNode(mesh);
        b.node->setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
    }
    mesh->drop();
}

// Low: no shadows, no fog, bilinear; Medium: fog, trilinear, the figures' soft shadows; Good:
// the sun's shadows and smoothing too.
void WorldView::applyQuality(int quality) {
    quality_ = quality;
    for (Block& b : blocks_) b.dirty = true; // with the materials as they are now
    const f32 far = viewDistance(quality);
    camera_->setFarValue(far);
    const bool good = quality >= 5, fog = quality >= 2;
    device_.getVideoDriver()->setFog(kHaze, video::EFT_FOG_LINEAR, far * 0.35f, far * 0.95f, 0,
                                     false, false);
    for (Node& n : nodes_) {
        for (u32 i = 0; i < n.node->getMaterialCount(); ++i) {
            video::SMaterial& m = n.node->getMaterial(i);
            m.AntiAliasing = good ? video::EAAM_SIMPLE : video::EAAM_OFF;
            m.FogEnable = fog;
            for (u32 l = 0; l < video::MATERIAL_MAX_TEXTURES; ++l) {
                m.TextureLayer[l].BilinearFilter = !fog;
                m.TextureLayer[l].TrilinearFilter = fog;
                m.TextureLayer[l].AnisotropicFilter = 0;
            }
        }
        for (scene::IMeshSceneNode* t : n.trees) { // trees from Medium on
            t->setVisible(fog);
            t->getMaterial(0).FogEnable = fog;
            t->getMaterial(0).TextureLayer[0].TrilinearFilter = fog;
        }
        for (scene::ISceneNode* child : n.node->getChildren())
            if (child->getType() == scene::ESNT_SHADOW_VOLUME) {
                child->setVisible(good);
            } else {
                child->setMaterialFlag(video::EMF_FOG_ENABLE, fog);
                if (n.figure) child->setVisible(fog); // Low draws no shadows, soft ones neither
            }
    }
}

void WorldView::placeCamera(Object& cam, double between, Turn turn) {
    const Camera& c = *cam.camera();
    core::vector3df eye, target;
    if (c.position && c.target) {
        eye = v3(*c.position);
        target = v3(*c.target);
    } else {
        // Following an object, the player's eyes by default.
        Object* f = c.follow.empty() ? nullptr : scene_.find(c.follow);
        FirstPersonController* player = scene_.player();
        if (!f && player) f = &player->body();
        if (!f) return;
        const Vec3 off = c.follow.empty() ? Vec3{0, 1.6, 0} : c.offset;
        Vec3 at;
        double yaw = 0;
        pose(*f, between, at, yaw);
        double pitch = f->controller() ? f->controller()->pitch() : 0;
        if (f->controller()) { // the player's look, also what the simulation takes next
            yaw = f->yaw() + turn.yaw;
            pitch = std::clamp(pitch - turn.pitch, -kPitchLimit, kPitchLimit);
        }
        eye = v3(at) + turned(v3(off), yaw);
        if (c.target && !c.follow.empty())
            target = v3(at) + turned(v3(*c.target), yaw);
        else
            target = eye + core::vector3df(static_cast<f32>(std::sin(yaw) * std::cos(pitch)),
                                           static_cast<f32>(-std::sin(pitch)),
                                           static_cast<f32>(std::cos(yaw) * std::cos(pitch)));
    }
    camera_->setPosition(eye);
    camera_->setTarget(target);
    camera_->updateAbsolutePosition();
}

WorldView::Counts WorldView::counts() const {
    Counts c;
    auto add = [&](scene::IMeshSceneNode* node) {
        if (!node->isVisible() || smgr_.isCulled(node)) return false;
        const scene::IMesh* m = node->getMesh();
        for (u32 b = 0; m && b < m->getMeshBufferCount(); ++b, ++c.calls)
            c.triangles += static_cast<int>(m->getMeshBuffer(b)->getIndexCount() / 3);
        return true;
    };
    for (const Node& n : nodes_) {
        if (!add(n.node)) continue;
        ++c.nodes;
        for (scene::IMeshSceneNode* t : n.trees) add(t);
    }
    for (const Block& b : blocks_)
        if (b.node && add(b.node))
            for (std::size_t k : b.members) c.nodes += nodes_[k].merged ? 1 : 0;
    return c;
}

bool WorldView::project(Vec3 at, core::position2di& screen, double& metres) const {
    const core::vector3df eye = camera_->getAbsolutePosition();
    core::vector3df ahead = camera_->getTarget() - eye;
    ahead.normalize();
    const core::vector3df to = v3(at) - eye;
    metres = to.getLength();
    if (to.dotProduct(ahead) <= 0.05f * to.getLength()) return false;
    screen = smgr_.getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(v3(at), camera_);
    return true;
}

namespace {
// Where the segment from `a` to `b` first enters the box, as a share (0-1) of its length;
// none when it misses it.
std::optional<f32> entry(const core::aabbox3df& box, core::vector3df a, core::vector3df b) {
    f32 in = 0, out = 1;
    const f32 from[3] = {a.X, a.Y, a.Z}, d[3] = {b.X - a.X, b.Y - a.Y, b.Z - a.Z};
    const f32 lo[3] = {box.MinEdge.X, box.MinEdge.Y, box.MinEdge.Z};
    const f32 hi[3] = {box.MaxEdge.X, box.MaxEdge.Y, box.MaxEdge.Z};
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-9f) {
            if (from[i] < lo[i] || from[i] > hi[i]) return std::nullopt;
            continue;
        }
        f32 t0 = (lo[i] - from[i]) / d[i], t1 = (hi[i] - from[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        in = std::max(in, t0), out = std::min(out, t1);
        if (in > out) return std::nullopt;
    }
    return in;
}
} // namespace

bool WorldView::hidden(core::vector3df eye, core::vector3df head, f32 far) const {
    if (far < 1e-3f) return false;
    const f32 near = 1 - 0.5f / far; // the person's own edge does not count
    for (const std::size_t i : solids_) {
        // Asked of the object, not the node, which is put away while its square's merged mesh
        // draws it; in the frame it was last placed in.
        const Node& n = nodes_[i];
        if (!n.shown || !n.backKnown) continue; // a race map not in play, a wall taken down
        core::vector3df a = eye, b = head;
        n.back.transformVect(a);
        n.back.transformVect(b);
        if (const std::optional<f32> t = entry(n.node->getBoundingBox(), a, b); t && *t < near)
            return true;
    }
    return false;
}

void WorldView::drawTags(gui::IGUIFont& font) {
    video::IVideoDriver& driver = *device_.getVideoDriver();
    scene::ISceneCollisionManager& hits = *smgr_.getSceneCollisionManager();
    const core::vector3df eye = camera_->getAbsolutePosition();
    core::vector3df ahead = camera_->getTarget() - eye;
    ahead.normalize();
    const core::dimension2du screen = driver.getScreenSize();
    for (Node& n : nodes_) {
        if (n.tag.text.empty() || !n.node->isVisible()) continue;
        const core::vector3df head = n.lastPos - turned(n.offset, n.object->yaw()) +
                                     turned(n.offset + n.tag.at, n.object->yaw());
        const core::vector3df to = head - eye;
        const f32 far = to.getLength();
        // Only the people in front of the eyes and near enough to read.
        if (far > 30.0f || to.dotProduct(ahead) < 0.2f * far) continue;
        if (hidden(eye, head, far)) continue; // behind a wall or a closed door
        const core::position2di at = hits.getScreenCoordinatesFrom3DPosition(head, camera_);
        const core::dimension2du size = font.getDimension(n.tag.text.c_str());
        const s32 w = static_cast<s32>(size.Width), h = static_cast<s32>(size.Height);
        const s32 sw = static_cast<s32>(screen.Width), sh = static_cast<s32>(screen.Height);
        if (at.X < -w || at.Y < -h || at.X > sw + w || at.Y > sh + h) continue;
        // Kept whole on the screen, however near its edge the person stands.
        const s32 x = std::clamp(at.X - w / 2 - 4, 0, std::max(0, sw - w - 8));
        const s32 y = std::clamp(at.Y - h / 2 - 2, 0, std::max(0, sh - h - 4));
        const core::recti box(x, y, x + w + 8, y + h + 4);
        driver.draw2DRectangle(video::SColor(140, 0, 0, 0), box);
        font.draw(n.tag.text.c_str(), box, video::SColor(255, 255, 255, 255), true, true);
    }
}

} // namespace village
