#include "desktop/ui_view.h"

#include "desktop/utf8.h"

#include <algorithm>

namespace village {

using namespace irr;

// A broken byte sequence (a damaged scene or store) shows as the replacement character.
std::wstring wide(const std::string& s) {
    std::wstring out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) out.push_back(static_cast<wchar_t>(nextCodePoint(s, i)));
    return out;
}

std::string utf8(const wchar_t* w) {
    std::string out;
    for (; w && *w; ++w) appendUtf8(out, static_cast<char32_t>(*w));
    return out;
}

namespace {
video::SColor rgb(std::uint32_t c, u32 alpha = 255) {
    return video::SColor(alpha, (c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff);
}
} // namespace

UiView::UiView(IrrlichtDevice& device, Scene& scene)
    : gui_(*device.getGUIEnvironment()), driver_(*device.getVideoDriver()), scene_(scene) {
    gui::IGUISkin* skin = gui_.getSkin();
    skin->setColor(gui::EGDC_3D_FACE, video::SColor(240, 190, 120, 40));
    skin->setColor(gui::EGDC_BUTTON_TEXT, video::SColor(255, 255, 255, 255));
    skin->setColor(gui::EGDC_3D_HIGH_LIGHT, video::SColor(255, 240, 190, 110));
    skin->setColor(gui::EGDC_3D_SHADOW, video::SColor(255, 30, 40, 60));
    skin->setColor(gui::EGDC_3D_DARK_SHADOW, video::SColor(255, 10, 15, 25));
    // A text field: dark letters on a light field, the selection marked.
    skin->setColor(gui::EGDC_WINDOW, video::SColor(255, 245, 240, 225));
    skin->setColor(gui::EGDC_HIGH_LIGHT, video::SColor(255, 190, 120, 40));
    skin->setColor(gui::EGDC_HIGH_LIGHT_TEXT, video::SColor(255, 255, 255, 255));
    elements_.reserve(scene.objects().size());
    for (Object& o : scene.objects())
        if (isWidget(o)) build(o);
    layout(device.getVideoDriver()->getScreenSize());
}

UiView::~UiView() {
    gui_.clear();
}

// A button that stands for a thing the scene pictures (a bag's item and its card of the same
// name) shows that thing's colour as its picture, until real art exists.
std::optional<std::uint32_t> UiView::pictureOf(const std::string& caption) const {
    if (caption.empty()) return std::nullopt;
    for (const Object& o : scene_.objects())
        if (const Widget* w = o.widget();
            w && w->kind == WidgetKind::image && w->colored && w->caption == caption)
            return w->color;
    return std::nullopt;
}

// A generated card: the colour, lighter towards the top, in a dark frame, a lighter band where
// the caption sits.
video::ITexture* UiView::cardTexture(std::uint32_t color) {
    const std::string name = "village-card-" + std::to_string(color);
    if (video::ITexture* t = driver_.getTexture(name.c_str())) return t;
    constexpr u32 kW = 96, kH = 48;
    video::IImage* img = driver_.createImage(video::ECF_A8R8G8B8, core::dimension2du(kW, kH));
    const video::SColor base = rgb(color);
    for (u32 y = 0; y < kH; ++y)
        for (u32 x = 0; x < kW; ++x) {
            const bool frame = x < 2 || y < 2 || x >= kW - 2 || y >= kH - 2;
            const f32 light = 1.25f - 0.5f * static_cast<f32>(y) / static_cast<f32>(kH);
            auto ch = [&](u32 c) {
                return std::min<u32>(255, static_cast<u32>(static_cast<f32>(c) * light));
            };
            video::SColor c(255, ch(base.getRed()), ch(base.getGreen()), ch(base.getBlue()));
            if (y > kH * 5 / 8 && y < kH - 4 && !frame)
                c = c.getInterpolated(video::SColor(255, 20, 20, 20), 0.55f);
            img->setPixel(x, y, frame ? video::SColor(255, 20, 24, 30) : c);
        }
    video::ITexture* t = driver_.addTexture(name.c_str(), img);
    img->drop();
    return t;
}

// A widget: what its scene calls one (`ui`), or a button, label or text input.
bool UiView::isWidget(Object& o) const {
    return o.widget() || o.button() || o.label() || o.input();
}

WidgetKind UiView::kindOf(Object& o) {
    if (const Widget* w = o.widget()) return w->kind;
    return o.button() ? WidgetKind::button : o.input() ? WidgetKind::input : WidgetKind::label;
}

UiView::Element* UiView::elementOf(const Object* o) {
    for (Element& e : elements_)
        if (e.object == o) return &e;
    return nullptr;
}

// On the canvas, from the parent's corner.
core::recti UiView::canvasRectFor(Object& o, Element* parent) {
    int x = 0, y = 0, w = 0, h = 0;
    if (const Widget* wd = o.widget(); wd && wd->w > 0) {
        x = wd->x, y = wd->y, w = wd->w, h = wd->h;
        if (parent && parent->object->widget() && parent->object->widget()->w > 0)
            x -= parent->object->widget()->x, y -= parent->object->widget()->y;
    } else if (parent) {
        // The next slot of the panel: rows as wide as the panel holds.
        const Widget* pw = parent->object->widget();
        const int cols = std::max(1, ((pw && pw->w > 0 ? pw->w : 960) - 20) / 235);
        const int i = parent->slots++;
        x = 20 + (i % cols) * 235, y = 20 + (i / cols) * 62, w = 220, h = 50;
    } else if (kindOf(o) != WidgetKind::panel) {
        const int i = topSlots_++; // a column down the right edge
        x = 1040, y = 20 + (i % 10) * 62, w = 220, h = 50;
    } else {
        x = 160, y = 90, w = 960, h = 540; // a panel
    }
    return core::recti(x, y, x + w, y + h);
}

core::recti UiView::scaled(const core::recti& c, bool top) const {
    auto S = [&](int v) { return static_cast<s32>(std::lround(static_cast<float>(v) * scale_)); };
    const core::position2di at = top ? origin_ : core::position2di(0, 0);
    return core::recti(at.X + S(c.UpperLeftCorner.X), at.Y + S(c.UpperLeftCorner.Y),
                       at.X + S(c.LowerRightCorner.X), at.Y + S(c.LowerRightCorner.Y));
}

void UiView::layout(core::dimension2du window) {
    window_ = window;
    scale_ = std::min(static_cast<float>(window.Width) / kCanvasW,
                      static_cast<float>(window.Height) / kCanvasH);
    origin_ = core::position2di(
        static_cast<s32>((static_cast<float>(window.Width) - kCanvasW * scale_) / 2),
        static_cast<s32>((static_cast<float>(window.Height) - kCanvasH * scale_) / 2));
    for (Element& e : elements_) {
        e.gui->setRelativePosition(scaled(e.canvas, !e.parent));
        if (e.title)
            e.title->setRelativePosition(
                scaled(core::recti(0, 10, e.canvas.getWidth(), 40), false));
    }
}

// A label's text as shown: its caption leads it in ("Score:" before " 120").
std::string UiView::shownText(Object& o) const {
    const Widget* wd = o.widget();
    const Text* t = o.input() ? static_cast<const Text*>(o.input()) : o.label();
    const std::string text = t ? t->text() : "";
    return o.label() && !o.button() && wd && !text.empty() ? wd->caption + text : text;
}

void UiView::build(Object& o) {
    // Parents first, so a child sits inside its panel.
    Element* parent = nullptr;
    if (o.parent() && isWidget(*o.parent()) && kindOf(*o.parent()) == WidgetKind::panel) {
        parent = elementOf(o.parent());
        if (!parent) {
            build(*o.parent());
            parent = elementOf(o.parent());
        }
    }
    if (elementOf(&o)) return;
    gui::IGUIElement* under = parent ? parent->gui : nullptr;
    const core::recti canvas = canvasRectFor(o, parent);
    const core::recti r = scaled(canvas, !parent);
    const WidgetKind kind = kindOf(o);
    const Widget* wd = o.widget();
    const s32 id = static_cast<s32>(elements_.size()) + 1;
    const auto white = video::SColor(255, 255, 255, 255);
    gui::IGUIElement* e = nullptr;
    gui::IGUIStaticText* title = nullptr;
    std::string shown;
    if (kind == WidgetKind::button) {
        shown = wd && !wd->caption.empty()                ? wd->caption
                : o.label() && !o.label()->text().empty() ? o.label()->text()
                                                          : o.name();
        gui::IGUIButton* b = gui_.addButton(r, under, id, wide(shown).c_str());
        if (const std::optional<std::uint32_t> color = pictureOf(shown)) {
            if (video::ITexture* card = cardTexture(*color)) {
                b->setImage(card);
                b->setPressedImage(card);
                b->setScaleImage(true);
            }
        }
        e = b;
    } else if (TextInput* in = o.input()) {
        shown = in->text();
        gui::IGUIEditBox* box = gui_.addEditBox(wide(shown).c_str(), r, true, under, id);
        box->setOverrideColor(video::SColor(255, 25, 25, 35)); // readable on the light field
        box->setMax(TextInput::kMaxChars);                     // what the game keeps
        e = box;
    } else if (kind == WidgetKind::panel) {
        // A panel is a tinted card with its title at the top; a group inside a panel is a card
        // only when it has a colour of its own.
        const bool card = !parent || (wd && wd->colored);
        gui::IGUIStaticText* t = gui_.addStaticText(L"", r, false, true, under, id, card);
        if (card) t->setBackgroundColor(rgb(wd ? wd->color : 0x203040));
        shown = o.label() ? o.label()->text() : wd ? wd->caption : "";
        if (!shown.empty()) {
            title = gui_.addStaticText(wide(shown).c_str(),
                                       scaled(core::recti(0, 10, canvas.getWidth(), 40), false),
                                       false, true, t);
            title->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
            title->setOverrideColor(video::SColor(255, 250, 220, 150));
        }
        e = t;
    } else if (o.label() && kind == WidgetKind::label) {
        shown = shownText(o);
        const bool card = wd && wd->colored;
        gui::IGUIStaticText* t =
            gui_.addStaticText(wide(shown).c_str(), r, false, true, under, id, card);
        if (card) t->setBackgroundColor(rgb(wd->color));
        t->setOverrideColor(white);
        if (card) // a picture's words in a card of its own
            t->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
        else
            align(*t, shown);
        e = t;
    } else {
        // A picture without art: a coloured card with its title and line, until real art
        // exists. One placed on the canvas shows only the caption it was given (a selection
        // mark has none).
        const std::string text =
            wd && wd->w > 0 ? wd->caption + (wd->line.empty() ? "" : "\n" + wd->line) : o.name();
        gui::IGUIStaticText* t =
            gui_.addStaticText(wide(text).c_str(), r, false, true, under, id, true);
        t->setBackgroundColor(rgb(wd ? wd->color : 0x6a4a8a));
        t->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
        t->setOverrideColor(white);
        e = t;
    }
    elements_.push_back({&o, parent, kind, e, title, canvas, shown, 0});
}

// Short texts sit in the middle of their place; long ones read from the top left.
void UiView::align(gui::IGUIStaticText& t, const std::string& text) {
    const bool lines = text.find('\n') != std::string::npos || text.size() > 64;
    t.setTextAlignment(lines ? gui::EGUIA_UPPERLEFT : gui::EGUIA_CENTER,
                       lines ? gui::EGUIA_UPPERLEFT : gui::EGUIA_CENTER);
}

void UiView::sync() {
    // A control of the screen's own (the bag's button) is not drawn while a panel that takes
    // the mouse covers the view: the main menu, the pause, the bag itself.
    const bool covered = modalShown();
    for (Element& e : elements_) {
        Object& o = *e.object;
        const bool control =
            !e.parent && (e.kind == WidgetKind::button || e.kind == WidgetKind::input);
        e.gui->setVisible(!o.gone() && o.activeInHierarchy() && !(covered && control));
        if (!o.label() && !o.input()) continue;
        if (o.button() && o.label()->text().empty()) continue; // a caption of its own
        if (o.input() && gui_.hasFocus(e.gui)) continue;       // being typed into
        const std::string text = e.title || o.button() ? o.label()->text() : shownText(o);
        if (text == e.shown) continue;
        e.shown = text;
        if (e.title) {
            e.title->setText(wide(text).c_str());
        } else {
            e.gui->setText(wide(text).c_str());
            if (o.label() && !o.button()) align(static_cast<gui::IGUIStaticText&>(*e.gui), text);
        }
    }
}

Object* UiView::objectOf(const gui::IGUIElement* g) const {
    for (const Element& e : elements_)
        if (e.gui == g) return e.object;
    return nullptr;
}

bool UiView::modalShown() const {
    // A panel that offers something to click or type in; the HUD's own buttons (the bag's) and
    // a panel that only shows (a timer, the loading card) leave the mouse to the view.
    for (const Element& e : elements_) {
        if (e.kind != WidgetKind::button && e.kind != WidgetKind::input) continue;
        const Object& o = *e.object;
        if (o.gone() || !o.activeInHierarchy()) continue;
        const Element* top = &e;
        while (top->parent) top = top->parent;
        if (top != &e && top->kind == WidgetKind::panel) return true;
    }
    return false;
}

void UiView::drawHud(video::IVideoDriver& driver, gui::IGUIFont& font, const Presentation& p,
                     bool crosshair, const std::optional<Goal>& goal) {
    const s32 cx = static_cast<s32>(window_.Width / 2), cy = static_cast<s32>(window_.Height / 2);
    const s32 arm = std::max<s32>(4, static_cast<s32>(7 * scale_));
    const s32 width = std::max<s32>(1, static_cast<s32>(std::lround(1.5f * scale_)));
    auto bar = [&](s32 x0, s32 y0, s32 x1, s32 y1, video::SColor c) {
        driver.draw2DRectangle(c, core::recti(x0, y0, x1, y1));
    };
    if (crosshair) { // a light cross with a dark rim, seen on sky and on walls
        const video::SColor rim(150, 0, 0, 0), light(230, 255, 255, 255);
        bar(cx - arm - 1, cy - width - 1, cx + arm + 1, cy + width + 1, rim);
        bar(cx - width - 1, cy - arm - 1, cx + width + 1, cy + arm + 1, rim);
        bar(cx - arm, cy - width, cx + arm, cy + width, light);
        bar(cx - width, cy - arm, cx + width, cy + arm, light);
    }
    auto box = [&](const std::wstring& text, s32 midX, s32 y) {
        const core::dimension2du t = font.getDimension(text.c_str());
        const s32 w = static_cast<s32>(t.Width) + static_cast<s32>(28 * scale_);
        const s32 h = static_cast<s32>(t.Height) + static_cast<s32>(12 * scale_);
        const s32 x = std::clamp(midX - w / 2, 0, std::max(0, static_cast<s32>(window_.Width) - w));
        const core::recti r(x, y, x + w, y + h);
        driver.draw2DRectangle(video::SColor(170, 10, 15, 25), r);
        font.draw(text.c_str(), r, video::SColor(255, 255, 240, 200), true, true);
    };
    if (p.prompt.data() != prompt_.data() || p.prompt.size() != prompt_.size()) {
        prompt_ = p.prompt; // a text of the game's own: made wide once, when it changes
        promptWide_ = wide(std::string(p.prompt));
    }
    if (!p.prompt.empty()) box(promptWide_, cx, origin_.Y + static_cast<s32>(586 * scale_));
    if (goal) {
        if (const long m = std::lround(goal->metres); m != goalMetres_) {
            goalMetres_ = m;
            goalWide_ = L"Goal " + std::to_wstring(m) + L" m";
            goalBehindWide_ = goalWide_ + L", behind you";
        }
        const std::wstring& far = goalWide_;
        if (goal->at) { // a marker where it is, kept on the screen
            const s32 r = std::max<s32>(6, static_cast<s32>(10 * scale_));
            const s32 gx = std::clamp(goal->at->X, r, static_cast<s32>(window_.Width) - r);
            const s32 gy = std::clamp(goal->at->Y, r, static_cast<s32>(window_.Height) - r);
            bar(gx - r, gy - r, gx + r, gy + r, video::SColor(200, 0, 0, 0));
            bar(gx - r + 3, gy - r + 3, gx + r - 3, gy + r - 3, video::SColor(230, 250, 200, 60));
            box(far, gx, std::min(gy + r + 4, static_cast<s32>(window_.Height) - 40));
        } else { // behind: an arrow at the bottom says turn round
            box(goalBehindWide_, cx, origin_.Y + static_cast<s32>(60 * scale_));
        }
    }
}

} // namespace village
