#include "menu/scMenu.h"

#include "engine/input.h"
#include "engine/runtime.h"
#include "player/scBag.h"
#include "player/scPlayer.h"
#include "state/scSave.h"

#include <cstdint>
#include <limits>
#include <string>

namespace village {

namespace {
// One option of a choice: the button that selects it and the image that marks it selected.
struct Option {
    Object* button;
    Object* image;
};

// The chosen option's button hides and its image shows; the other options the other way round.
void select(Option chosen, std::initializer_list<Option> others) {
    chosen.button->hide();
    chosen.image->show();
    for (Option o : others) {
        o.button->show();
        o.image->hide();
    }
}
} // namespace

// A score read from an old or edited store can sit near the top of the range: an award stops
// there instead of wrapping round to a negative score.
void scMenu::award(std::int32_t points) {
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    score = score > top - points ? top : score + points;
}

void scMenu::describe(Describe& d) {
    d.object("Bag", Bag);
    d.link("_scSave", _scSave);
    d.link("_scBag", _scBag);
    d.link("_scPlayer", _scPlayer);
    d.clip("auBag", auBag);
    d.object("panelMainMenu", panelMainMenu);
    for (auto [name, slot] : {std::pair{"buttFa", &buttFa},
                              {"imgFa", &imgFa},
                              {"buttTr", &buttTr},
                              {"imgTr", &imgTr},
                              {"DbuttFa", &DbuttFa},
                              {"DimgFa", &DimgFa},
                              {"DbuttTr", &DbuttTr},
                              {"DimgTr", &DimgTr},
                              {"buttGfLow", &buttGfLow},
                              {"buttGfMed", &buttGfMed},
                              {"ButtGfGood", &ButtGfGood},
                              {"imgGfLow", &imgGfLow},
                              {"imgGfMed", &imgGfMed},
                              {"imgGfGood", &imgGfGood}})
        d.object(name, *slot);
    static constexpr const char* kCams[11] = {"Cam1", "Cam2", "Cam3", "Cam4",  "Cam5", "Cam6",
                                              "Cam7", "Cam8", "Cam9", "Cam10", "Cam11"};
    for (int i = 0; i < 11; ++i) d.object(kCams[i], Cam[i]);
    d.object("Grees", Grees);
    for (auto [name, slot] : {std::pair{"DbuttGfLow", &DbuttGfLow},
                              {"DbuttGfMed", &DbuttGfMed},
                              {"DButtGfGood", &DButtGfGood},
                              {"DimgGfLow", &DimgGfLow},
                              {"DimgGfMed", &DimgGfMed},
                              {"DimgGfGood", &DimgGfGood},
                              {"buttMu1", &buttMu1},
                              {"buttMu2", &buttMu2},
                              {"ButtMu3", &ButtMu3},
                              {"imgMu1", &imgMu1},
                              {"imgMu2", &imgMu2},
                              {"imgMu3", &imgMu3}})
        d.object(name, *slot);
    d.clip("music1", music1);
    d.clip("music2", music2);
    d.label("txtYourName", txtYourName);
    d.label("txtYourName2", txtYourName2);
    d.value("endNumber", endNumber);
    d.value("score", score);
    d.value("secFind", secFind);
    d.value("goldCup", goldCup);

    d.op<&scMenu::btnOpenBag>("btnOpenBag");
    d.op<&scMenu::btnCloseBag>("btnCloseBag");
    d.op<&scMenu::buttFarsi>("buttFarsi");
    d.op<&scMenu::buttTurki>("buttTurki");
    d.op<&scMenu::DbuttFarsi>("DbuttFarsi");
    d.op<&scMenu::DbuttTurki>("DbuttTurki");
    d.op<&scMenu::buttGrfLow>("buttGrfLow");
    d.op<&scMenu::buttGrfMed>("buttGrfMed");
    d.op<&scMenu::buttGrfGood>("buttGrfGood");
    d.op<&scMenu::DbuttGrfLow>("DbuttGrfLow");
    d.op<&scMenu::DbuttGrfMed>("DbuttGrfMed");
    d.op<&scMenu::DbuttGrfGood>("DbuttGrfGood");
    d.op<&scMenu::buttMus1>("buttMus1");
    d.op<&scMenu::buttMus2>("buttMus2");
    d.op<&scMenu::buttMus3>("buttMus3");
    d.op<&scMenu::checkGoldenCup>("checkGoldenCup");
    describeRace(d);
}

// The launch: the main menu over the first track, in the Low preset; the stored settings follow
// 1.5 seconds later.
void scMenu::onStart() {
    rt().device().keepScreenAwake();
    music1->play();
    panelMainMenu->show();
    buttGrfLow();
}

void scMenu::onUpdate() {
    if (rt().input().wentDown(Key::B)) {
        _scBag->checkBage();
        Bag->show();
        auBag->play();
    }
}

// ---- The bag panel

void scMenu::btnOpenBag() {
    _scBag->checkBage();
    Bag->show();
}

void scMenu::btnCloseBag() {
    _scBag->hideAllBageImage();
    Bag->hide();
}

// ---- Language

void scMenu::language(std::int32_t value) {
    _scPlayer->Language = value;
    _scSave->SvLanguage = value;
}

void scMenu::buttFarsi() {
    select({buttFa, imgFa}, {{buttTr, imgTr}});
    language(1);
}

void scMenu::buttTurki() {
    select({buttTr, imgTr}, {{buttFa, imgFa}});
    language(2);
}

void scMenu::DbuttFarsi() {
    select({DbuttFa, DimgFa}, {{DbuttTr, DimgTr}});
    language(1);
}

void scMenu::DbuttTurki() {
    select({DbuttTr, DimgTr}, {{DbuttFa, DimgFa}});
    language(2);
}

// ---- Graphics presets

void scMenu::graphics(int quality, bool probes, bool grees, std::int32_t value) {
    rt().setQualityLevel(quality);
    for (Object* c : Cam) {
        if (probes)
            c->addProbe();
        else
            c->removeProbe();
    }
    grees ? Grees->show() : Grees->hide();
    _scSave->SvGraphic = value;
}

void scMenu::buttGrfLow() {
    select({buttGfLow, imgGfLow}, {{buttGfMed, imgGfMed}, {ButtGfGood, imgGfGood}});
    graphics(1, false, false, 1);
}

void scMenu::buttGrfMed() {
    select({buttGfMed, imgGfMed}, {{buttGfLow, imgGfLow}, {ButtGfGood, imgGfGood}});
    graphics(2, false, true, 2);
}

void scMenu::buttGrfGood() {
    select({ButtGfGood, imgGfGood}, {{buttGfLow, imgGfLow}, {buttGfMed, imgGfMed}});
    graphics(5, true, true, 3);
}

void scMenu::DbuttGrfLow() {
    select({DbuttGfLow, DimgGfLow}, {{DbuttGfMed, DimgGfMed}, {DButtGfGood, DimgGfGood}});
    graphics(1, false, false, 1);
}

void scMenu::DbuttGrfMed() {
    select({DbuttGfMed, DimgGfMed}, {{DbuttGfLow, DimgGfLow}, {DButtGfGood, DimgGfGood}});
    graphics(2, false, true, 2);
}

void scMenu::DbuttGrfGood() {
    select({DButtGfGood, DimgGfGood}, {{DbuttGfLow, DimgGfLow}, {DbuttGfMed, DimgGfMed}});
    graphics(5, true, true, 3);
}

// ---- Music

void scMenu::buttMus1() {
    select({buttMu1, imgMu1}, {{buttMu2, imgMu2}, {ButtMu3, imgMu3}});
    if (!music1->isPlaying()) music1->play();
    music2->stop();
    _scSave->SvMusic = 1;
}

void scMenu::buttMus2() {
    select({buttMu2, imgMu2}, {{buttMu1, imgMu1}, {ButtMu3, imgMu3}});
    music2->play();
    music1->stop();
    _scSave->SvMusic = 2;
}

void scMenu::buttMus3() {
    select({ButtMu3, imgMu3}, {{buttMu1, imgMu1}, {buttMu2, imgMu2}});
    music1->stop();
    music2->stop();
    _scSave->SvMusic = 3;
}

// ---- Rewards

void scMenu::checkGoldenCup() {
    if (endNumber < 9 || secFind != 1) return;
    if (goldCup == 0) award(500);
    goldCup = 1;
    _scPlayer->jam->show();
    _scSave->saveReward();
}

} // namespace village
