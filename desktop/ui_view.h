#pragma once
// The panels and widgets of the scene on a 1280×720 canvas scaled to the window: one GUI
// element per panel, button, label, text input and picture, mirrored after every frame (shown,
// texts). A widget without a `ui` rectangle takes the next free slot of its panel. The bottom
// line of the screen is kept for subtitles.

#include "engine/scene.h"

#include "desktop/irr.h"
#include <string>
#include <vector>

namespace village {

class UiView {
public:
    UiView(irr::IrrlichtDevice& device, Scene& scene);
    ~UiView();
    UiView(const UiView&) = delete;
    UiView& operator=(const UiView&) = delete;

    void sync();

    // The object behind a GUI element, from an event's caller; nullptr when none.
    Object* objectOf(const irr::gui::IGUIElement* e) const;
    // Is a button on screen that the player may want to click? (the mouse is freed then)
    bool buttonsShown() const;
    // Where the subtitle line goes; the sound engineer's voices set it.
    irr::gui::IGUIStaticText& subtitle() { return *subtitle_; }

    static constexpr int kCanvasW = 1280, kCanvasH = 720;

private:
    struct Element {
        Object* object = nullptr;
        irr::gui::IGUIElement* gui = nullptr;
        irr::gui::IGUIStaticText* title = nullptr; // a panel's title line
        std::string shown; // the text on screen, to set it only when it changed
        int slots = 0;     // children placed automatically so far
    };
    bool isWidget(Object& o) const;
    bool isPanel(const Object& o) const;
    std::string shownText(Object& o) const;
    static void align(irr::gui::IGUIStaticText& t, const std::string& text);
    Element* elementOf(const Object* o);
    irr::core::recti rectFor(Object& o, Element* parent);
    void build(Object& o);

    irr::gui::IGUIEnvironment& gui_;
    Scene& scene_;
    std::vector<Element> elements_;
    irr::gui::IGUIStaticText* subtitle_ = nullptr;
    float sx_ = 1, sy_ = 1;
    int topSlots_ = 0;
};

// UTF-8 as the wide text Irrlicht draws.
std::wstring wide(const std::string& utf8);
std::string utf8(const wchar_t* wide);

} // namespace village
