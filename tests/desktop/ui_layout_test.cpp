// The panels on any window: the 1280×720 canvas scaled evenly and centred, laid out again when
// the window changes size, and which panels take the mouse from the view.

#include "desktop/ui_view.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/null_device.h"

#include <gtest/gtest.h>

namespace village::test {
namespace {

using namespace irr;

constexpr const char* kScene = R"(
[[object]]
name = "menu"
ui = { kind = "panel", rect = [440, 80, 400, 560], caption = "Menu" }

[[object]]
name = "title"
parent = "menu"
ui = { kind = "label", rect = [460, 100, 360, 40] }
label = { text = "Hello" }

[[object]]
name = "side"
ui = { kind = "panel", rect = [1040, 40, 220, 600] }
active = false

[[object]]
name = "time"
parent = "side"
ui = { kind = "label", rect = [1060, 60, 180, 40] }
label = { text = "Time: 5" }

[[object]]
name = "ask"
ui = { kind = "panel", rect = [840, 40, 420, 600] }
active = false

[[object]]
name = "name"
parent = "ask"
ui = { kind = "input", rect = [860, 100, 380, 40] }
input = { text = "" }

[[object]]
name = "score"
ui = { kind = "label", rect = [20, 20, 200, 40] }
label = { text = "3" }

[[object]]
name = "find"
ui = { kind = "input", rect = [1040, 16, 220, 40] }
input = { text = "" }
)";

class UiLayout : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.load(kScene));
        ASSERT_TRUE(device);
        ui = std::make_unique<UiView>(*device, h.scene());
    }
    // Where an element of the scene is on the window (ids follow the scene's order).
    core::recti at(s32 id) const {
        return device->getGUIEnvironment()
            ->getRootGUIElement()
            ->getElementFromId(id, true)
            ->getAbsolutePosition();
    }

    Harness h;
    NullDevice device;
    std::unique_ptr<UiView> ui;
};

TEST_F(UiLayout, TheCanvasIsScaledEvenlyAndCentredAndLaidOutAgainForEachSize) {
    EXPECT_EQ(at(2), core::recti(460, 100, 820, 140));
    // 800x600: the canvas 800x450, 75 pixels down; a child keeps its place in its panel.
    ui->layout({800, 600});
    EXPECT_EQ(at(1), core::recti(275, 125, 525, 475));
    EXPECT_EQ(at(2), core::recti(288, 138, 513, 163));
    // 3840x2160: three times the canvas.
    ui->layout({3840, 2160});
    EXPECT_EQ(at(2), core::recti(1380, 300, 2460, 420));
    // A wide window: the canvas centred across it.
    ui->layout({2560, 720});
    EXPECT_EQ(at(7), core::recti(660, 20, 860, 60));
}

TEST_F(UiLayout, APanelThatOffersSomethingTakesTheMouseOneThatOnlyShowsDoesNot) {
    EXPECT_FALSE(ui->modalShown()) << "a panel of texts, a label alone";
    h.object("side").show();
    EXPECT_FALSE(ui->modalShown()) << "a timer's panel";
    h.object("ask").show();
    EXPECT_TRUE(ui->modalShown()) << "a field to type in, even at the side";
}

// The screen's own controls (a field here, the bag's button in the game) are not drawn under a
// panel that takes the mouse, though they are shown in the scene; labels outside the panels stay.
TEST_F(UiLayout, AControlOutsideThePanelsIsLeftOutWhileAPanelTakesTheMouse) {
    gui::IGUIElement* root = device->getGUIEnvironment()->getRootGUIElement();
    auto drawn = [&](s32 id) { return root->getElementFromId(id, true)->isVisible(); };
    ui->sync();
    EXPECT_TRUE(drawn(8));
    h.object("side").show();
    ui->sync();
    EXPECT_TRUE(drawn(8)) << "a timer's panel leaves it";
    h.object("ask").show();
    ui->sync();
    EXPECT_FALSE(drawn(8));
    EXPECT_TRUE(drawn(7)) << "a label stays";
    h.object("ask").hide();
    ui->sync();
    EXPECT_TRUE(drawn(8));
}

} // namespace
} // namespace village::test
