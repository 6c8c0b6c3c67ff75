/*
 * Drives the race through sequences joined by button presses. Entry starts the preview and the
 * opponent search, Ready starts the countdown, and the countdown draws the limit and the map and
 * sets playing. From then on onUpdate watches the limit while endHomeTrig waits for the finish;
 * whichever gives a result first clears playing, which shuts out the time-up check, and starts the
 * opponent's message. Reachability is asked again at each of these points and kept in connect.
 * Leaving resets the flags but does not stop a countdown under way, so timer2 checks for that
 * itself.
 */
#include "race/scOnline.h"

#include "engine/controller.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "menu/scMenu.h"
#include "player/scPlayer.h"

#include <charconv>
#include <cmath>

namespace village {

namespace {

// Position i names map[i], so "map1" sits at index 0. Raising kMaps without adding names would
// leave null names at the end.
constexpr const char* kMapNames[scOnline::kMaps] = {
    "map1",  "map2",  "map3",  "map4",  "map5",  "map6",  "map7",  "map8",
    "map9",  "map10", "map11", "map12", "map13", "map14", "map15", "map16",
    "map17", "map18", "map19", "map20", "map21", "map22"};
// Same offset as the maps: message 1 is at index 0, which selectMassage relies on when it
// subtracts 1 from its draw.
constexpr const char* kWinMass[scOnline::kMessages] = {
    "winMass1", "winMass2", "winMass3", "winMass4", "winMass5", "winMass6", "winMass7", "winMass8"};
constexpr const char* kLoseMass[scOnline::kMessages] = {"loseMass1", "loseMass2", "loseMass3",
                                                        "loseMass4", "loseMass5", "loseMass6",
                                                        "loseMass7", "loseMass8"};

// The clock in whole seconds, truncated towards zero, as the labels show it. A clock beyond any
// real race (or not a number at all) is held at a value the text can still carry.
std::int64_t wholeSeconds(float t) {
    // Converting an infinity or a NaN to an integer is undefined, so neither may reach the cast.
    if (!std::isfinite(t)) return 0;
    // Keeps the number within 17 characters including a sign, so it fits in the 40-character
    // buffer after "Time: ".
    constexpr float kCap = 1e15f;
    return static_cast<std::int64_t>(std::trunc(std::fmax(-kCap, std::fmin(kCap, t))));
}

// Writes the whole seconds into buf after prefix; no allocation, for the per-frame clock.
std::string_view secondsText(char (&buf)[40], std::string_view prefix, float t) {
    std::size_t n = prefix.copy(buf, sizeof buf);
    auto r = std::to_chars(buf + n, buf + sizeof buf, wholeSeconds(t));
    // The view points into the caller's buffer, which has no terminating zero, and is valid only
    // as long as that buffer. For 61.9 with the prefix "Time: " it reads "Time: 61".
    return {buf, static_cast<std::size_t>(r.ptr - buf)};
}

} // namespace

// Ties the fields and operations to the names the scene uses, so these strings must stay as they
// are even if a member is renamed. endPoint_ and raceLock_ are left out: they are working state
// set at run time.
void scOnline::describe(Describe& d) {
    d.value("activeOnlineGame", activeOnlineGame);
    d.object("onlinePanel", onlinePanel);
    d.object("PanelHomeTrig", PanelHomeTrig);
    d.object("PanelOnlDisconnet", PanelOnlDisconnet);
    d.object("PanelOnlDisconnetCpu", PanelOnlDisconnetCpu);
    d.link("_scPlayer", _scPlayer);
    d.object("startPint", startPint);
    d.object("groupNetError", groupNetError);
    d.object("groupNetOK", groupNetOK);
    d.value("playerName", playerName);
    d.label("ObjplayerName", ObjplayerName);
    d.label("ObjplayerNameEnd", ObjplayerNameEnd);
    d.object("txtsearchingcpu", txtsearchingcpu);
    d.object("objeCpuName", objeCpuName);
    d.label("objCpuName", objCpuName);
    d.label("objCpuNameEnd", objCpuNameEnd);
    d.object("buttReady", buttReady);
    d.object("txtWiteToReady", txtWiteToReady);
    d.object("txtWiteToStart", txtWiteToStart);
    d.object("txtNumberToStart", txtNumberToStart);
    d.label("NumberToStart", NumberToStart);
    d.value("numberTimer2", numberTimer2, Access::Private);
    d.label("objtimer", objtimer);
    d.object("onlineTimer", onlineTimer);
    d.value("timer", timer);
    d.value("fullGameTime", fullGameTime);
    d.label("winnerTime", winnerTime);
    d.label("winnerName", winnerName);
    d.object("objYouWin", objYouWin);
    d.object("objYoulose", objYoulose);
    d.value("playing", playing, Access::Private);
    d.value("connect", connect);
    d.camera("camOnlineDemo", camOnlineDemo);
    d.value("cpuOffline", cpuOffline);
    d.value("nomMapRandom", nomMapRandom, Access::Private);
    d.value("nomMassage", nomMassage, Access::Private);
    for (int i = 0; i < kMaps; ++i) d.object(kMapNames[i], map[i]);
    d.object("massage", massage);
    for (int i = 0; i < kMessages; ++i) d.object(kWinMass[i], winMass[i]);
    for (int i = 0; i < kMessages; ++i) d.object(kLoseMass[i], loseMass[i]);
    d.value("youWin", youWin, Access::Private);
    d.value("youLose", youLose, Access::Private);
    d.object("winMassages", winMassages);
    d.object("loseMassages", loseMassages);
    d.object("buttMass", buttMass);
    d.object("txtMassSend", txtMassSend);
    d.object("playerHomeTrig", playerHomeTrig);
    d.link("_scMenu", _scMenu);
    d.clip("auStartOnline", auStartOnline);
    d.clip("auSec", auSec);
    d.clip("auLose", auLose);
    d.clip("auFinalOnline", auFinalOnline);
    d.value("randonOneBigTime", randonOneBigTime);
    d.texts("cpuname", cpuname, 1);

    // timer1, timer2 and timer3 are not declared here; DooEnterOnline is the declared way to the
    // preview.
    d.op<&scOnline::DooAwake>("DooAwake");
    d.op<&scOnline::DooEnterOnline>("DooEnterOnline");
    d.op<&scOnline::panelStartCheckForOnline>("panelStartCheckForOnline");
    d.op<&scOnline::buttReadyGame>("buttReadyGame");
    d.op<&scOnline::endHomeTrig>("endHomeTrig");
    d.op<&scOnline::buttRestartOnline>("buttRestartOnline");
    d.op<&scOnline::buttRestartAfterOffline>("buttRestartAfterOffline");
    d.op<&scOnline::buttExitOnline>("buttExitOnline");
    d.op<&scOnline::testConnection>("testConnection");
    d.op<&scOnline::buttMassage>("buttMassage");
    d.op<&scOnline::buttCloseMassBox>("buttCloseMassBox");
    d.op<&scOnline::timerforMassage>("timerforMassage");
    d.op<&scOnline::timerMass>("timerMass");
}

void scOnline::teleport(Object* point) {
    _scPlayer->fps->setPosition(point->position());
}

// ---- Entry and the lobby

void scOnline::DooAwake() {
    ObjplayerName->setText(playerName);
    // A placeholder until findcpu draws a name.
    objCpuName->setText("OnlinePlayer...");
    panelStartCheckForOnline();
    // Drawn once per entry. Racing again does not come through here, so later races of the same
    // visit keep this delay.
    numberTimer2 = rt().random().range(9.0f, 18.0f);
    // Locks the player after the search has been started, yet the release cannot come first,
    // because timer1 waits seven seconds before it calls stopWait.
    _scPlayer->startWait();
    raceLock_ = true;
}

void scOnline::DooEnterOnline() {
    start(timer3());
}

// Only the online branch starts the search, and only the search shows the Ready button, so no
// countdown can be reached from an offline check.
void scOnline::panelStartCheckForOnline() {
    connect = rt().device().online();
    if (connect) {
        groupNetError->hide();
        groupNetOK->show();
        start(timer1());
    } else {
        groupNetError->show();
        groupNetOK->hide();
    }
}

// The menu starts this together with the search. The lobby opens at 5 seconds, the opponent's name
// is drawn at 7, and the name and Ready appear at 8.
Sequence scOnline::timer3() {
    camOnlineDemo->show();
    co_await seconds(5);
    activeOnlineGame = true;
    camOnlineDemo->hide();
    teleport(startPint);
    onlinePanel->show();
}

Sequence scOnline::timer1() {
    co_await seconds(7);
    _scPlayer->stopWait();
    // Cleared with the release, so that leaving later does not release the player a second time.
    raceLock_ = false;
    findcpu();
    co_await seconds(1);
    objeCpuName->show();
    buttReady->show();
}

void scOnline::findcpu() {
    const int n = static_cast<int>(cpuname.size());
    if (n == 0) return; // the loader refuses such a scene; a test's bare scene may still get here
    // The upper bound is exclusive: with three names the draw is 0, 1 or 2.
    objCpuName->setText(cpuname[static_cast<std::size_t>(rt().random().range(0, n))]);
    txtsearchingcpu->hide();
}

void scOnline::buttReadyGame() {
    txtWiteToReady->show();
    // Hidden before the countdown starts, so a second press cannot start another one.
    buttReady->hide();
    start(timer2());
}

Sequence scOnline::timer2() {
    co_await seconds(numberTimer2);
    objYoulose->hide();
    objYouWin->hide();
    buttReady->hide();
    txtWiteToReady->hide();
    txtWiteToStart->show();
    txtNumberToStart->show();
    co_await seconds(1);
    for (const char* n : {"4", "3", "2", "1"}) {
        NumberToStart->setText(n);
        auSec->play();
        co_await seconds(1);
    }
    NumberToStart->setText("0");
    auSec->play();
    // Holds for half a second only, until the real limit is drawn below, unless the race was left
    // and the sequence ends here.
    fullGameTime = 900;
    if (!activeOnlineGame) co_return; // the race was left during the countdown
    co_await seconds(0.5);

    // The race starts.
    txtWiteToStart->hide();
    txtNumberToStart->hide();
    onlinePanel->hide();
    onlineTimer->show();
    // Eleven equally likely draws, of which only 10 gives a long race. The menu reads the same
    // value later to choose the longer cool-down.
    randonOneBigTime = rt().random().range(0, 11);
    fullGameTime = randonOneBigTime == 10 ? rt().random().range(250.0f, 300.0f)
                                          : rt().random().range(55.0f, 120.0f);
    // The clock also runs outside races, so without this reset an old value could already be past
    // the new limit and end the race at once.
    timer = 0;
    playing = true;
    selectmap();
    // One race in twenty draws the 2 that makes the opponent drop out at the limit.
    cpuOffline = rt().random().range(0, 20);
    buttMass->show();
    winMassages->hide();
    loseMassages->hide();
    auStartOnline->play();
}

// The draw 0 shows map10 too, so it comes up twice as often as any other variant.
void scOnline::selectmap() {
    nomMapRandom = rt().random().range(0, kMaps + 1);
    hideMaps();
    // A draw of 1 gives index 0 and 22 gives index 21. The others were hidden just before, so one
    // variant shows at a time.
    map[static_cast<std::size_t>(nomMapRandom >= 1 ? nomMapRandom - 1 : 9)]->show();
}

void scOnline::hideMaps() {
    for (Object* m : map) m->hide();
}

// ---- The clock, the time-up and the finish

void scOnline::onStart() {
    // May find nothing; onUpdate checks for null and then sets no goal.
    endPoint_ = scene().find("arrowEndPoint");
}

void scOnline::onUpdate() {
    // While a race runs, the host points at its end.
    if (playing && activeOnlineGame && endPoint_ && endPoint_->activeInHierarchy())
        rt().presentation().goal = endPoint_->position();
    else
        rt().presentation().goal.reset();
    timer += static_cast<float>(toSeconds(rt().frameLength()));
    char buf[40];
    objtimer->setText(secondsText(buf, "Time: ", timer));
    // Uses the connect value of the last check, so the device is asked again only once the limit
    // has passed, not every frame. Both outcomes below clear playing, so the time-up is handled
    // once per race.
    if (!(timer > fullGameTime && playing && connect && activeOnlineGame)) return;
    connect = rt().device().online();
    if (connect && cpuOffline != 2) {
        lose();
        // Has to stay set until selectMassage reads it, two to seven seconds later.
        youLose = true;
        start(timerforMassage());
        auLose->play();
    } else {
        (connect ? PanelOnlDisconnetCpu : PanelOnlDisconnet)->show();
        playing = false;
    }
}

// The winner's time is the clock at the first frame past the limit: with a limit of 90.4 the label
// shows 90.
void scOnline::lose() {
    PanelHomeTrig->show();
    onlineTimer->hide();
    ObjplayerNameEnd->setText(playerName);
    objCpuNameEnd->setText(objCpuName->text());
    winnerName->setText(objCpuName->text());
    char buf[40];
    winnerTime->setText(secondsText(buf, "", timer));
    objYoulose->show();
    playing = false;
}

void scOnline::endHomeTrig() {
    // Asked before any result is shown: offline, the finish brings the disconnect panel and no
    // win.
    connect = rt().device().online();
    if (!connect) {
        fullGameTime = 500;
        PanelOnlDisconnet->show();
        return;
    }
    onlineTimer->hide();
    PanelHomeTrig->show();
    ObjplayerNameEnd->setText(playerName);
    objCpuNameEnd->setText(objCpuName->text());
    char buf[40];
    winnerTime->setText(secondsText(buf, "", timer));
    winnerName->setText(playerName);
    objYouWin->show();
    // Stops the time-up check, which would otherwise turn the win into a loss once the limit
    // passes.
    playing = false;
    youWin = true;
    start(timerforMassage());
    auFinalOnline->play();
}

// ---- Racing again and leaving

void scOnline::buttRestartOnline() {
    teleport(startPint);
    panelStartCheckForOnline();
    PanelHomeTrig->hide();
    onlinePanel->show();
    // The name stays hidden behind the search caption until timer1 has drawn a new one and shows
    // it again.
    objeCpuName->hide();
    txtsearchingcpu->show();
    objYouWin->hide();
    objYoulose->hide();
}

void scOnline::buttRestartAfterOffline() {
    teleport(startPint);
    PanelHomeTrig->hide();
    onlinePanel->show();
    objeCpuName->hide();
    txtsearchingcpu->show();
    objYouWin->hide();
    objYoulose->hide();
    // Which of the two panels was shown is not recorded, so both are hidden.
    PanelOnlDisconnet->hide();
    PanelOnlDisconnetCpu->hide();
    panelStartCheckForOnline();
}

void scOnline::buttExitOnline() {
    teleport(playerHomeTrig);
    panelStartCheckForOnline();
    activeOnlineGame = false;
    _scMenu->panelMainMenu->show();
    onlinePanel->hide();
    _scPlayer->camMenu->show();
    onlineTimer->hide();
    _scMenu->bagFromUi->show();
    PanelHomeTrig->hide();
    PanelOnlDisconnet->hide();
    PanelOnlDisconnetCpu->hide();
    // Started on the menu script, which owns the cool-down. Its length depends on the last draw:
    // 300 seconds after a long race, otherwise 120.
    _scMenu->start(_scMenu->onlineEnterAgainTimer());
    hideMaps();
    _scMenu->music3->stop();
    playing = false;
    // The race may be left in the middle of the countdown, with these still on screen.
    txtNumberToStart->hide();
    txtWiteToStart->hide();
    // An entry while offline leaves its lock on until a search finds the device online; the
    // player must not walk into the menu and the story still held by it.
    if (raceLock_ && _scPlayer->_fps->stopMove) _scPlayer->stopWait();
    raceLock_ = false;
}

// Refreshes connect only; no panel changes and no search starts.
void scOnline::testConnection() {
    connect = rt().device().online();
}

} // namespace village
