#include "desktop/world_view.h"

#include "desktop/ui_view.h"
#include "engine/controller.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace village {

using namespace irr;

namespace {
constexpr double kDeg = 180.0 / std::numbers::pi;
constexpr double kPitchLimit = 85.0 / kDeg; // as far as the player's controller looks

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

// The sun's light baked into the vertex colours: faces towards it bright, faces away darker.
void shade(scene::IMesh& mesh, video::SColor color) {
    const core::vector3df sun = core::vector3df(0.4f, 0.8f, -0.45f).normalize();
    for (u32 b = 0; b < mesh.getMeshBufferCount(); ++b) {
        scene::IMeshBuffer* buf = mesh.getMeshBuffer(b);
        if (buf->getVertexType() != video::EVT_STANDARD) continue;
        auto* v = static_cast<video::S3DVertex*>(buf->getVertices());
        for (u32 i = 0; i < buf->getVertexCount(); ++i) {
            core::vector3df normal = v[i].Normal;
            normal.normalize();
            const f32 light =
                std::min(1.0f, 0.55f + 0.45f * std::max(0.0f, normal.dotProduct(sun)));
            v[i].Color =
                video::SColor(255, static_cast<u32>(static_cast<f32>(color.getRed()) * light),
                              static_cast<u32>(static_cast<f32>(color.getGreen()) * light),
                              static_cast<u32>(static_cast<f32>(color.getBlue()) * light));
        }
    }
}

double ramp(double t, double length) {
    return std::clamp(t / length, 0.0, 1.0);
}

bool has(const std::string& name, const char* part) {
    return name.find(part) != std::string::npos;
}

// The far plane of each quality level: the presets choose how far the village is drawn.
f32 viewDistance(int quality) {
    return quality >= 5 ? 400.0f : quality >= 2 ? 160.0f : 70.0f;
}
} // namespace

WorldView::WorldView(IrrlichtDevice& device, Scene& scene)
    : device_(device), smgr_(*device.getSceneManager()), scene_(scene) {
    smgr_.setAmbientLight(video::SColorf(0.5f, 0.5f, 0.55f));
    scene::ILightSceneNode* sun = smgr_.addLightSceneNode();
    video::SLight& l = sun->getLightData();
    l.Type = video::ELT_DIRECTIONAL;
    l.DiffuseColor = video::SColorf(0.7f, 0.7f, 0.65f);
    sun->setRotation({50, 30, 0});
    stencil_ = device.getVideoDriver()->getDriverType() == video::EDT_OPENGL &&
               device.getVideoDriver()->queryFeature(video::EVDF_STENCIL_BUFFER);
    if (stencil_) {
        // Shadows fall from a light far off on the sun's side.
        l.CastShadows = false;
        scene::ILightSceneNode* caster =
            smgr_.addLightSceneNode(nullptr, {-120, 240, 135}, video::SColorf(0, 0, 0), 2000);
        caster->getLightData().CastShadows = true;
        smgr_.setShadowColor(video::SColor(90, 0, 0, 0));
    }
    camera_ = smgr_.addCameraSceneNode();
    camera_->setNearValue(0.3f);
    nodes_.reserve(scene.objects().size());
    walls_ = smgr_.createMetaTriangleSelector();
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
// `t` of the way from one pose to the next; a jump is drawn at once.
void interpolate(const Vec3& before, const Vec3& now, double yawBefore, double yawNow, double t,
                 Vec3& at, double& yaw) {
    const Vec3 d{now.x - before.x, now.y - before.y, now.z - before.z};
    if (t >= 1 || d.x * d.x + d.y * d.y + d.z * d.z > kJump * kJump) return;
    at = Vec3{before.x + d.x * t, before.y + d.y * t, before.z + d.z * t};
    yaw = lerpAngle(yawBefore, yawNow, t);
}
} // namespace

void WorldView::pose(const Object& o, double t, Vec3& at, double& yaw) const {
    at = o.position(), yaw = o.yaw();
    if (const FirstPersonController* p = scene_.player(); p && &p->body() == &o) {
        interpolate(playerBefore_, playerNow_, playerYawBefore_, playerYawNow_, t, at, yaw);
        return;
    }
    for (const Node& n : nodes_)
        if (n.object == &o) return interpolate(n.before, n.now, n.yawBefore, n.yawNow, t, at, yaw);
}

WorldView::~WorldView() {
    if (walls_) walls_->drop();
    smgr_.clear();
}

scene::IMeshSceneNode* WorldView::addShape(Node& n, LookShape shape, core::vector3df size,
                                           core::vector3df at, video::SColor color) {
    const scene::IGeometryCreator* g = smgr_.getGeometryCreator();
    scene::IMesh* mesh = nullptr;
    core::vector3df place = at;
    switch (shape) {
    case LookShape::Box:
    case LookShape::Person:
    case LookShape::None: // never drawn; build() leaves such an object out
        mesh = g->createCubeMesh(size);
        break;
    case LookShape::Sphere:
        mesh = g->createSphereMesh(size.X / 2, 16, 16);
        break;
    case LookShape::Capsule:
    case LookShape::Cylinder:
        mesh = g->createCylinderMesh(size.X / 2, size.Y, 16, color, true);
        place.Y -= size.Y / 2; // Irrlicht's cylinder stands on its base
        break;
    case LookShape::Cone:
        mesh = g->createConeMesh(size.X / 2, size.Y, 16, color, color);
        place.Y -= size.Y / 2;
        break;
    case LookShape::Plane:
        mesh = g->createPlaneMesh({size.X, size.Z}, {1, 1});
        break;
    }
    shade(*mesh, color);
    scene::IMeshSceneNode* node = smgr_.addMeshSceneNode(mesh, n.root, -1, place);
    mesh->drop();
    video::SMaterial& m = node->getMaterial(0);
    m.Lighting = false; // shaded once here: the same picture on every driver
    m.BackfaceCulling = shape != LookShape::Plane;
    n.meshes.push_back(node);
    return node;
}

void WorldView::build(Object& o) {
    const Look* look = o.look();
    const Volume* v = o.volume();
    // Trigger volumes are invisible; a solid collider without a look is drawn as it is; the
    // player is the camera.
    if (!look && (!v || v->trigger || o.controller())) return;
    if (look && look->shape == LookShape::None) return;
    Node n;
    n.object = &o;
    n.root = smgr_.addEmptySceneNode();
    if (look) {
        n.offset = v3(look->offset);
        if (!look->anim.empty())
            if (Object* a = scene_.find(look->anim)) n.animator = a->animator();
    }
    if (!n.animator) n.animator = o.animator();
    if (n.animator) n.motions.resize(n.animator->triggerCount());

    if (look && !look->mesh.empty()) {
        scene::IAnimatedMesh* mesh = smgr_.getMesh(look->mesh.c_str());
        if (!mesh) {
            problems_.push_back(look->where + ": the mesh file \"" + look->mesh +
                                "\" does not load");
        } else {
            scene::IMeshSceneNode* node = smgr_.addMeshSceneNode(mesh->getMesh(0), n.root);
            node->setScale(v3(look->size));
            n.meshes.push_back(node);
        }
    } else if (look && look->shape == LookShape::Person) {
        // A body, a head and the name tag, the object's position at the body's middle.
        const core::vector3df s = v3(look->size);
        const video::SColor c = rgb(look->color);
        addShape(n, LookShape::Cylinder, {s.X, s.Y * 0.72f, s.X}, {0, -s.Y * 0.14f, 0}, c);
        addShape(n, LookShape::Sphere, {s.Y * 0.24f, 0, 0}, {0, s.Y * 0.36f, 0},
                 video::SColor(255, 230, 190, 150));
        // The tag is drawn as 2D text over the picture (drawTags): a billboard's text comes
        // out garbled in the software renderer.
        if (!look->tag.empty()) n.tag = {wide(look->tag), {0, s.Y * 0.5f + 0.35f, 0}};
    } else if (look) {
        addShape(n, look->shape, v3(look->size), {}, rgb(look->color));
    } else {
        // A wall of a race map takes its ground's colour, darker: each map reads as one.
        video::SColor wall(255, 150, 140, 120);
        if (const Object* p = o.parent(); p && p->look()) {
            const video::SColor c = rgb(p->look()->color);
            wall =
                video::SColor(255, c.getRed() * 3 / 4, c.getGreen() * 3 / 4, c.getBlue() * 3 / 4);
        }
        const core::vector3df s = v3(v->size);
        switch (v->shape) {
        case ShapeKind::Box:
            addShape(n, LookShape::Box, s, {}, wall);
            break;
        case ShapeKind::Sphere:
            addShape(n, LookShape::Sphere, s, {}, wall);
            break;
        case ShapeKind::Capsule:
        case ShapeKind::Cylinder:
            addShape(n, LookShape::Cylinder, s, {}, wall);
            break;
        }
    }
    // What a solid collider's meshes fill hides the name tags behind it.
    if (v && !v->trigger && !o.controller() && (!look || look->shape != LookShape::Person))
        for (scene::IMeshSceneNode* m : n.meshes) {
            scene::ITriangleSelector* sel = smgr_.createTriangleSelectorFromBoundingBox(m);
            walls_->addTriangleSelector(sel);
            sel->drop();
        }
    nodes_.push_back(std::move(n));
}

// Stencil shadows at quality 5, cast from the sun's side by the solid shapes; only where the
// window has a stencil buffer (OpenGL), made once and then shown or hidden.
void WorldView::shadow(Node& n, scene::IMeshSceneNode& m, bool on) {
    if (!stencil_ || !n.object->look()) return;
    scene::ISceneNode* cast = nullptr;
    for (scene::ISceneNode* child : m.getChildren())
        if (child->getType() == scene::ESNT_SHADOW_VOLUME) cast = child;
    if (!cast && on && n.object->look()->shape != LookShape::Plane)
        cast = m.addShadowVolumeSceneNode(nullptr, -1, true, 1000.0f);
    if (cast) cast->setVisible(on);
}

void WorldView::animate(Node& n, double t, core::vector3df& pos, core::vector3df& rot) {
    const Animator& a = *n.animator;
    for (std::size_t i = 0; i < a.boolCount(); ++i) {
        if (!a.boolValue(i)) continue;
        const std::string& name = a.boolName(i);
        if (has(name, "Run"))
            pos.Y += static_cast<f32>(0.08 * std::fabs(std::sin(t * 12)));
        else if (has(name, "Walk"))
            pos.Y += static_cast<f32>(0.05 * std::fabs(std::sin(t * 7)));
        else if (has(name, "Talk"))
            rot.X += static_cast<f32>(6 * std::sin(t * 6)); // a nod
    }
    for (std::size_t i = 0; i < a.triggerCount(); ++i) {
        Motion& m = n.motions[i];
        const std::string& name = a.triggerName(i);
        if (a.triggerFires(i) != m.fires) {
            if (m.fires != 0 || a.triggerFires(i) > 0) m.since = t;
            m.fires = a.triggerFires(i);
        }
        const double dt = t - m.since;
        if (has(name, "Dor") || has(name, "dor")) {
            rot.Y += static_cast<f32>(m.fires > 0 ? 95 * ramp(dt, 0.8) : 0); // swings open, stays
        } else if (name == "goup") {
            pos.Y += static_cast<f32>(m.fires > 0 ? 2.5 * ramp(dt, 2.0) : 0);
        } else if (name == "isGo" || name == "move") {
            if (m.fires > 0) { // drives off along its facing, faster and faster
                const double d = std::min(0.5 * 3.0 * dt * dt, 300.0);
                pos += turned({0, 0, static_cast<f32>(d)}, n.object->yaw());
            }
        } else if (dt < 2.0) {
            if (has(name, "ance")) {
                rot.Y += static_cast<f32>(360 * ramp(dt, 2.0));
            } else if (name == "isUp" || name == "isDn") {
                rot.Z += static_cast<f32>(4 * std::sin(dt * 10) * (1 - ramp(dt, 2.0)));
            } else if (has(name, "Tek")) {
                pos.Y -= static_cast<f32>(0.3 * std::sin(std::numbers::pi * ramp(dt, 0.6)));
            } else if (has(name, "Talk")) {
                rot.X += static_cast<f32>(8 * std::sin(std::numbers::pi * ramp(dt, 1.0)));
            } else {
                pos.Y += static_cast<f32>(0.2 * std::sin(std::numbers::pi * ramp(dt, 0.5)));
            }
        }
    }
}

void WorldView::sync(double t, int quality, double between, Turn turn) {
    if (quality != quality_) {
        quality_ = quality;
        camera_->setFarValue(viewDistance(quality));
        const bool good = quality >= 5;
        for (Node& n : nodes_)
            for (scene::IMeshSceneNode* m : n.meshes) {
                m->setMaterialFlag(video::EMF_ANTI_ALIASING, good);
                shadow(n, *m, good);
            }
    }
    for (Node& n : nodes_) {
        Object& o = *n.object;
        bool shown = !o.gone() && o.activeInHierarchy();
        if (o.name() == "Grees") shown = shown && quality >= 2; // grass only above Low
        n.root->setVisible(shown);
        if (!shown) continue;
        Vec3 at = o.position();
        double yaw = o.yaw();
        interpolate(n.before, n.now, n.yawBefore, n.yawNow, between, at, yaw);
        core::vector3df pos = v3(at) + turned(n.offset, yaw);
        core::vector3df rot{0, static_cast<f32>(yaw * kDeg), 0};
        if (n.animator) animate(n, t, pos, rot);
        n.root->setPosition(pos);
        n.root->setRotation(rot);
        if (o.probes() != n.probes) { // a reflection probe gives the surface a sheen
            n.probes = o.probes();
            for (scene::IMeshSceneNode* m : n.meshes)
                for (u32 i = 0; i < m->getMaterialCount(); ++i) {
                    video::SMaterial& mat = m->getMaterial(i);
                    mat.EmissiveColor =
                        n.probes > 0 ? video::SColor(255, 70, 70, 80) : video::SColor(255, 0, 0, 0);
                    mat.SpecularColor = video::SColor(255, 255, 255, 255);
                    mat.Shininess = n.probes > 0 ? 40.0f : 0.0f;
                }
        }
    }
    if (Object* cam = scene_.screenCamera()) placeCamera(*cam, between, turn);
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

} // namespace village

namespace village {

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

bool WorldView::hidden(core::vector3df eye, core::vector3df head, f32 far) const {
    core::line3df ray(eye, head);
    core::vector3df hit;
    core::triangle3df triangle;
    scene::ISceneNode* node = nullptr;
    if (!smgr_.getSceneCollisionManager()->getCollisionPoint(ray, walls_, hit, triangle, node))
        return false;
    return hit.getDistanceFrom(eye) < far - 0.5f; // the person's own edge does not count
}

void WorldView::drawTags(gui::IGUIFont& font) {
    video::IVideoDriver& driver = *device_.getVideoDriver();
    scene::ISceneCollisionManager& hits = *smgr_.getSceneCollisionManager();
    const core::vector3df eye = camera_->getAbsolutePosition();
    core::vector3df ahead = camera_->getTarget() - eye;
    ahead.normalize();
    const core::dimension2du screen = driver.getScreenSize();
    for (Node& n : nodes_) {
        if (n.tag.text.empty() || !n.root->isVisible()) continue;
        core::vector3df head = n.tag.at;
        n.root->getAbsoluteTransformation().transformVect(head);
        const core::vector3df to = head - eye;
        const f32 far = to.getLength();
        // Only the people in front of the eyes and near enough to read.
        if (far > 30.0f || to.dotProduct(ahead) < 0.2f * far) continue;
        if (hidden(eye, head, far)) continue; // behind a wall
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
