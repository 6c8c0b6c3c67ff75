#pragma once
// The panels and widgets of the scene on a 1280×720 canvas, scaled evenly to the window and
// centred in it (laid out again whenever the window changes size): one GUI element per widget,
// of the kind its scene gives it (`ui.kind`; a button, label or text input without a `ui` is
// one of those), mirrored after every frame (shown, texts). A widget without a `ui` rectangle
// takes the next free slot of its panel. The bottom line of the canvas is kept for subtitles.
// Over them all, the game's own marks: the crosshair, the prompt, the race's goal.

#include "engine/frame_output.h"
#include "engine/scene.h"

#include "desktop/irr.h"
#include <optional>
#include <string>
#include <vector>

namespace village {

class UiView {
public:
    UiView(irr::IrrlichtDevice& device, Scene& scene);
    ~UiView();
    UiView(const UiView&) = delete;
    UiView& operator=(const UiView&) = delete;

    // After each frame: what is shown and its texts. A control outside every panel is left
    // out while a panel that takes the mouse is up.
    void sync();
    // Places everything for a window of this size.
    void layout(irr::core::dimension2du window);

    // The object behind a GUI element, from an event's caller; nullptr when none.
    Object* objectOf(const irr::gui::IGUIElement* e) const;
    // Is a panel up that offers a button or a text field? The mouse is the player's then, not
    // the view's. (The bag's button alone, or a panel that only shows, does not count.)
    bool modalShown() const;

    // Where the race's goal is on screen (none: behind the eyes), and how far.
    struct Goal {
        std::optional<irr::core::position2di> at;
        double metres = 0;
    };
    // The marks over the picture: a crosshair while the view follows the mouse, the prompt of
    // what T would do, the way to the goal.
    void drawHud(irr::video::IVideoDriver& driver, irr::gui::IGUIFont& font, const Presentation& p,
                 bool crosshair, const std::optional<Goal>& goal);

    static constexpr int kCanvasW = 1280, kCanvasH = 720;

private:
    struct Element {
        Object* object = nullptr;
        Element* parent = nullptr;
        WidgetKind kind = WidgetKind::label;
        irr::gui::IGUIElement* gui = nullptr;
        irr::gui::IGUIStaticText* title = nullptr; // a panel's title line
        irr::core::recti canvas;                   // on the canvas, from its parent's corner
        std::string shown; // the text on screen, to set it only when it changed
        int slots = 0;     // children placed automatically so far
    };
    bool isWidget(Object& o) const;
    static WidgetKind kindOf(Object& o);
    std::string shownText(Object& o) const;
    static void align(irr::gui::IGUIStaticText& t, const std::string& text);
    Element* elementOf(const Object* o);
    irr::core::recti canvasRectFor(Object& o, Element* parent);
    irr::core::recti scaled(const irr::core::recti& canvas, bool top) const;
    void build(Object& o);
    std::optional<std::uint32_t> pictureOf(const std::string& caption) const;
    irr::video::ITexture* cardTexture(std::uint32_t color);

    irr::gui::IGUIEnvironment& gui_;
    irr::video::IVideoDriver& driver_;
    Scene& scene_;
    std::vector<Element> elements_;
    float scale_ = 1;
    irr::core::position2di origin_; // the canvas's corner in the window
    irr::core::dimension2du window_;
    int topSlots_ = 0;
    std::string_view prompt_;
    std::wstring promptWide_, goalWide_, goalBehindWide_;
    long goalMetres_ = -1;
};

// UTF-8 as the wide text Irrlicht draws.
std::wstring wide(const std::string& utf8);
std::string utf8(const wchar_t* wide);

} // namespace village
