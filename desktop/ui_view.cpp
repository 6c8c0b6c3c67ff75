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
    for (; w && *w; ++w) {
        const auto cp = static_cast<char32_t>(*w);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xc0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xe0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        }
    }
    return out;
}

namespace {
video::SColor rgb(std::uint32_t c, u32 alpha = 255) {
    return video::SColor(alpha, (c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff);
}
} // namespace

UiView::UiView(IrrlichtDevice& device, Scene& scene)
    : gui_(*device.getGUIEnvironment()), scene_(scene) {
    const core::dimension2du size = device.getVideoDriver()->getScreenSize();
    sx_ = static_cast<float>(size.Width) / kCanvasW;
    sy_ = static_cast<float>(size.Height) / kCanvasH;
    gui::IGUISkin* skin = gui_.getSkin();
    skin->setColor(gui::EGDC_3D_FACE, video::SColor(240, 190, 120, 40));
    skin->setColor(gui::EGDC_BUTTON_TEXT, video::SColor(255, 255, 255, 255));
    skin->setColor(gui::EGDC_3D_HIGH_LIGHT, video::SColor(255, 240, 190, 110));
    skin->setColor(gui::EGDC_3D_SHADOW, video::SColor(255, 30, 40, 60));
    skin->setColor(gui::EGDC_3D_DARK_SHADOW, video::SColor(255, 10, 15, 25));
    elements_.reserve(scene.objects().size());
    for (Object& o : scene.objects())
        if (isWidget(o)) build(o);
    subtitle_ = gui_.addStaticText(L"", core::recti(0, static_cast<s32>(660 * sy_),
                                                    static_cast<s32>(kCanvasW * sx_),
                                                    static_cast<s32>(710 * sy_)));
    subtitle_->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
    subtitle_->setOverrideColor(video::SColor(255, 255, 255, 255));
}

UiView::~UiView() {
    gui_.clear();
}

// A widget: a button, label, text input or `ui` of its own; a panel: the parent of one; a
// picture: a plain object inside a panel.
bool UiView::isWidget(Object& o) const {
    if (o.button() || o.label() || o.input() || o.widget()) return true;
    const bool world =
        o.look() || o.volume() || o.camera() || o.clip() || o.animator() || o.controller();
    if (world) return false;
    if (o.parent()) return true; // a picture in a panel
    for (Object& other : scene_.objects())
        if (other.parent() == &o && (other.button() || other.label() || other.input())) return true;
    return false;
}

UiView::Element* UiView::elementOf(const Object* o) {
    for (Element& e : elements_)
        if (e.object == o) return &e;
    return nullptr;
}

core::recti UiView::rectFor(Object& o, Element* parent) {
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
    } else if (o.button() || o.label() || o.input()) {
        const int i = topSlots_++; // a column down the right edge
        x = 1040, y = 20 + (i % 10) * 62, w = 220, h = 50;
    } else {
        x = 160, y = 90, w = 960, h = 540; // a panel
    }
    auto X = [&](int v) { return static_cast<s32>(static_cast<float>(v) * sx_); };
    auto Y = [&](int v) { return static_cast<s32>(static_cast<float>(v) * sy_); };
    return core::recti(X(x), Y(y), X(x + w), Y(y + h));
}

bool UiView::isPanel(const Object& o) const {
    return std::any_of(scene_.objects().begin(), scene_.objects().end(),
                       [&](const Object& c) { return c.parent() == &o; });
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
    if (o.parent() && isWidget(*o.parent())) {
        parent = elementOf(o.parent());
        if (!parent) {
            build(*o.parent());
            parent = elementOf(o.parent());
        }
    }
    if (elementOf(&o)) return;
    gui::IGUIElement* under = parent ? parent->gui : nullptr;
    const core::recti r = rectFor(o, parent);
    const Widget* wd = o.widget();
    const s32 id = static_cast<s32>(elements_.size()) + 1;
    const auto white = video::SColor(255, 255, 255, 255);
    gui::IGUIElement* e = nullptr;
    gui::IGUIStaticText* title = nullptr;
    std::string shown;
    if (o.button()) {
        shown = wd && !wd->caption.empty()                ? wd->caption
                : o.label() && !o.label()->text().empty() ? o.label()->text()
                                                          : o.name();
        e = gui_.addButton(r, under, id, wide(shown).c_str());
    } else if (TextInput* in = o.input()) {
        shown = in->text();
        e = gui_.addEditBox(wide(shown).c_str(), r, true, under, id);
    } else if (isPanel(o)) {
        // A panel is a tinted card with its title at the top; a group inside a panel is a card
        // only when it has a colour of its own.
        const bool card = !parent || (wd && wd->colored);
        gui::IGUIStaticText* t = gui_.addStaticText(L"", r, false, true, under, id, card);
        if (card) t->setBackgroundColor(rgb(wd ? wd->color : 0x203040));
        shown = o.label() ? o.label()->text() : wd ? wd->caption : "";
        if (!shown.empty()) {
            title = gui_.addStaticText(wide(shown).c_str(),
                                       core::recti(0, static_cast<s32>(10 * sy_), r.getWidth(),
                                                   static_cast<s32>(40 * sy_)),
                                       false, true, t);
            title->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
            title->setOverrideColor(video::SColor(255, 250, 220, 150));
        }
        e = t;
    } else if (o.label()) {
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
    elements_.push_back({&o, e, title, shown, 0});
}

// Short texts sit in the middle of their place; long ones read from the top left.
void UiView::align(gui::IGUIStaticText& t, const std::string& text) {
    const bool lines = text.find('\n') != std::string::npos || text.size() > 64;
    t.setTextAlignment(lines ? gui::EGUIA_UPPERLEFT : gui::EGUIA_CENTER,
                       lines ? gui::EGUIA_UPPERLEFT : gui::EGUIA_CENTER);
}

void UiView::sync() {
    for (Element& e : elements_) {
        Object& o = *e.object;
        e.gui->setVisible(!o.gone() && o.activeInHierarchy());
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

bool UiView::buttonsShown() const {
    for (const Element& e : elements_)
        if (e.object->button() && !e.object->gone() && e.object->activeInHierarchy()) return true;
    return false;
}

} // namespace village
