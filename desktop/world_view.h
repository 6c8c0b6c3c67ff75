#pragma once
// The village drawn from the scene: one Irrlicht node per object that a player sees, made when
// the scene loads from its look (a model of the baked art, its textures, tints and props, the
// clips its animator's flags and triggers play), and mirrored from the objects after every frame
// (shown, position, facing, the clips, the quality level), and the camera on screen.

#include "engine/scene.h"

#include "desktop/art/library.h"
#include "desktop/irr.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace village {

class WorldView {
public:
    // `merge`: the static looks that stand together are drawn as one mesh per material (off
    // only to compare, in the tests).
    WorldView(irr::IrrlichtDevice& device, Scene& scene, bool merge = true);
    ~WorldView();
    WorldView(const WorldView&) = delete;
    WorldView& operator=(const WorldView&) = delete;

    // Looks whose art is not there, as "file:line: what"; the scene cannot be played with any.
    const std::vector<std::string>& problems() const { return problems_; }

    // After each simulation frame: where everything that moves stands now, the pose before it
    // kept, so drawn frames in between can show the way from one to the other.
    void capture();
    // A look the simulation has not taken yet, on top of the player's own (radians).
    struct Turn {
        double yaw = 0, pitch = 0;
    };
    // Before a picture: everything as the frames left it, `between` of the way (0-1) from the
    // frame before the last to the last. `seconds` is the game time.
    void sync(double seconds, int quality, double between, Turn turn);
    // Where a point of the world is on the picture drawn last, and how far from the eyes; false
    // when it is behind them.
    bool project(Vec3 at, irr::core::position2di& screen, double& metres) const;
    // The people's name tags over the picture drawn, each above its head.
    void drawTags(irr::gui::IGUIFont& font);

    // What the last picture drew of the village, for the benchmarks: objects on screen (each
    // object of a merged mesh on screen counts), their buffers (a draw call each) and triangles.
    struct Counts {
        int nodes = 0, calls = 0, triangles = 0;
    };
    Counts counts() const;

    struct Figure;

private:
    struct Motion {
        int fires = 0;
        double since = -1e9; // when the trigger last fired
    };
    struct Node {
        Object* object = nullptr;
        const Look* look = nullptr;
        Animator* animator = nullptr; // what moves it
        Object* with = nullptr;
        Object* unless = nullptr;
        irr::scene::IMeshSceneNode* node = nullptr;
        std::unique_ptr<Figure> figure;
        irr::core::vector3df offset; // from the object to the node, in the object's frame
        std::vector<Motion> motions; // per trigger of its animator
        irr::core::vector3df lastPos{1e9f, 0, 0}, lastRot;
        Vec3 seenAt{1e9, 0, 0};
        double movedAt = -1e9; // when the object last went somewhere
        int probes = -1;
        // The poses of the last two simulation frames.
        Vec3 before{}, now{};
        double yawBefore = 0, yawNow = 0;
        bool caster = false; // a closed static mesh that casts the sun's shadow at Good
        // Drawn as part of its block's merged mesh while it stands still and shown; one that
        // moved or went is drawn alone from then on.
        int block = -1;
        bool shown = false, merged = false, wanted = false, evicted = false;
        irr::core::vector3df mergedPos, mergedRot;
        // A solid that hides name tags: the world into its own frame, made again as it moves.
        bool solid = false, backKnown = false;
        irr::core::matrix4 back;
        std::vector<irr::scene::IMeshSceneNode*> trees; // planted on the land, from Medium on
        struct {
            std::wstring text;
            irr::core::vector3df at; // above the head, in the object's frame
        } tag;
    };

    void build(Object& o);
    void plant(Node& n, const LookProp& p, irr::core::vector3df size);
    bool checkLook(const Look& l);
    irr::scene::SMesh* primitive(LookShape shape, irr::core::vector3df size,
                                 irr::video::SColor color);
    void animate(Node& n, double t, irr::core::vector3df& pos, irr::core::vector3df& rot);
    void placeCamera(Object& cam, double between, Turn turn);
    // Is something solid (a wall, a closed door) shown between the eyes and that point?
    // `far` is how far the point is from the eyes.
    bool hidden(irr::core::vector3df eye, irr::core::vector3df head, irr::f32 far) const;
    // Where an object is drawn, `between` of the way from its pose before to its pose now.
    void pose(const Object& o, double between, Vec3& at, double& yaw) const;
    void pose(const Node& n, double between, Vec3& at, double& yaw) const;
    void applyQuality(int quality);
    void prime();
    // The static looks of a square of the village, merged: a buffer per material.
    struct Block {
        std::vector<std::size_t> members; // into nodes_
        irr::scene::IMeshSceneNode* node = nullptr;
        bool dirty = true;
    };
    void remerge(Block& b);

    irr::IrrlichtDevice& device_;
    irr::scene::ISceneManager& smgr_;
    Scene& scene_;
    std::unique_ptr<art::Library> art_;
    std::vector<Node> nodes_;
    std::vector<Block> blocks_;
    std::vector<std::pair<int, int>> blockAt_; // each block's square
    bool merge_ = true;
    // The player's body, which has no node, followed the same way.
    Vec3 playerBefore_{}, playerNow_{};
    double playerYawBefore_ = 0, playerYawNow_ = 0;
    irr::scene::ICameraSceneNode* camera_ = nullptr;
    std::vector<std::size_t> solids_; // the nodes that hide a name tag behind them
    std::vector<std::string> problems_;
    int quality_ = -1;
    bool stencil_ = false; // shadows can be cast
};

} // namespace village
