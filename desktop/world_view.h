#pragma once
// The village drawn from the scene: one Irrlicht node per object that a player sees, made when
// the scene loads and mirrored from the objects after every frame (shown, position, facing,
// the animators' motions, the quality level), and the camera on screen.

#include "engine/scene.h"

#include "desktop/irr.h"
#include <string>
#include <vector>

namespace village {

class WorldView {
public:
    WorldView(irr::IrrlichtDevice& device, Scene& scene);
    ~WorldView();
    WorldView(const WorldView&) = delete;
    WorldView& operator=(const WorldView&) = delete;

    // Meshes that would not load, as "file:line: what"; the scene cannot be played with any.
    const std::vector<std::string>& problems() const { return problems_; }

    // After a frame: everything as the frame left it. `seconds` is the game time.
    void sync(double seconds, int quality);
    // The people's name tags over the picture drawn, each above its head.
    void drawTags(irr::gui::IGUIFont& font);

private:
    struct Motion {
        int fires = 0;
        double since = -1e9; // when the trigger last fired
        double done = 0;     // what stays of earlier fires (a door stays open)
    };
    struct Node {
        Object* object = nullptr;
        Animator* animator = nullptr; // what moves it
        irr::scene::ISceneNode* root = nullptr;
        std::vector<irr::scene::IMeshSceneNode*> meshes;
        irr::core::vector3df offset;
        std::vector<Motion> motions; // per trigger of its animator
        int probes = -1;
        struct {
            std::wstring text;
            irr::core::vector3df at; // above the head, in the object's frame
        } tag;
    };

    void build(Object& o);
    irr::scene::IMeshSceneNode* addShape(Node& n, LookShape shape, irr::core::vector3df size,
                                         irr::core::vector3df at, irr::video::SColor color);
    void shadow(Node& n, irr::scene::IMeshSceneNode& m, bool on);
    void animate(Node& n, double t, irr::core::vector3df& pos, irr::core::vector3df& rot);
    void placeCamera(Object& cam);

    irr::IrrlichtDevice& device_;
    irr::scene::ISceneManager& smgr_;
    Scene& scene_;
    std::vector<Node> nodes_;
    irr::scene::ICameraSceneNode* camera_ = nullptr;
    std::vector<std::string> problems_;
    int quality_ = -1;
    bool stencil_ = false; // shadows can be cast
};

} // namespace village
