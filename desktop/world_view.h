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
#include <vector>

namespace village {

class WorldView {
public:
    WorldView(irr::IrrlichtDevice& device, Scene& scene);
    ~WorldView();
    WorldView(const WorldView&) = delete;
    WorldView& operator=(const WorldView&) = delete;

    // Looks whose art is not there, as "file:line: what"; the scene cannot be played with any.
    const std::vector<std::string>& problems() const { return problems_; }

    // After a frame: everything as the frame left it. `seconds` is the game time.
    void sync(double seconds, int quality);
    // The people's name tags over the picture drawn, each above its head.
    void drawTags(irr::gui::IGUIFont& font);

    // What the last picture drew of the village, for the benchmarks: nodes on screen, their
    // buffers (a draw call each) and triangles.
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
        bool caster = false; // a closed static mesh that casts the sun's shadow at Good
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
    void placeCamera(Object& cam);
    void applyQuality(int quality);

    irr::IrrlichtDevice& device_;
    irr::scene::ISceneManager& smgr_;
    Scene& scene_;
    std::unique_ptr<art::Library> art_;
    std::vector<Node> nodes_;
    irr::scene::ICameraSceneNode* camera_ = nullptr;
    std::vector<std::string> problems_;
    int quality_ = -1;
    bool stencil_ = false; // shadows can be cast
};

} // namespace village
