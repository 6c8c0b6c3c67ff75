#pragma once
// The race script: a timed race that looks like an online match. It checks the device's
// reachability, pretends to search for an opponent, counts down, shows one of 22 map variants
// and races the player against a hidden time limit; after each result the opponent sends a
// canned message and the player may answer once. No connection is ever opened.
//
// The phase is not held in one variable: it follows from activeOnlineGame, playing, connect and
// the panels shown. The main menu's race button and the race pause live on the menu script.

#include "engine/script.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace village {

class scPlayer;
class scMenu;

class scOnline final : public Script {
public:
    static constexpr std::string_view kClass = "scOnline";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override;

    static constexpr int kMaps = 22;
    static constexpr int kMessages = 8;

    // Race mode on: set when the entry preview ends, cleared by leaving. The pause key reads it.
    bool activeOnlineGame = false;
    // Lobby, result and the two disconnect panels
    Object* onlinePanel = nullptr;
    Object* PanelHomeTrig = nullptr;
    Object* PanelOnlDisconnet = nullptr;
    Object* PanelOnlDisconnetCpu = nullptr;
    scPlayer* _scPlayer = nullptr;
    Object* startPint = nullptr; // the race start point
    // The lobby: the net groups, the names, the search caption, Ready and the countdown
    Object* groupNetError = nullptr;
    Object* groupNetOK = nullptr;
    std::string playerName; // as the profile typed it
    Label* ObjplayerName = nullptr;
    Label* ObjplayerNameEnd = nullptr;
    Object* txtsearchingcpu = nullptr;
    Object* objeCpuName = nullptr;
    Label* objCpuName = nullptr;
    Label* objCpuNameEnd = nullptr;
    Object* buttReady = nullptr;
    Object* txtWiteToReady = nullptr;
    Object* txtWiteToStart = nullptr;
    Object* txtNumberToStart = nullptr;
    Label* NumberToStart = nullptr;
    float numberTimer2 = 0; // private: the opponent's ready delay, drawn on entry
    // The race clock, the limit and the result
    Label* objtimer = nullptr;
    Object* onlineTimer = nullptr;
    float timer = 0;        // seconds since the scene started or the last race start
    float fullGameTime = 0; // the limit, which is the opponent's finishing time
    Label* winnerTime = nullptr;
    Label* winnerName = nullptr;
    Object* objYouWin = nullptr;
    Object* objYoulose = nullptr;
    bool playing = false; // private
    bool connect = true;  // the last reachability check
    Object* camOnlineDemo = nullptr;
    std::int32_t cpuOffline = 0;      // 2: the opponent drops out at the limit
    std::int32_t nomMapRandom = 0;    // private
    std::int32_t nomMassage = 0;      // private
    std::array<Object*, kMaps> map{}; // map1 … map22
    // Quick messages: the opponent's box and messages, the player's panels
    Object* massage = nullptr;
    std::array<Object*, kMessages> winMass{};  // winMass1 … winMass8: the opponent won
    std::array<Object*, kMessages> loseMass{}; // loseMass1 … loseMass8: the opponent lost
    bool youWin = false;                       // private
    bool youLose = false;                      // private
    Object* winMassages = nullptr;
    Object* loseMassages = nullptr;
    Object* buttMass = nullptr;
    Object* txtMassSend = nullptr;
    Object* playerHomeTrig = nullptr; // where the player stands while the main menu is shown
    scMenu* _scMenu = nullptr;
    // Sounds
    Clip* auStartOnline = nullptr;
    Clip* auSec = nullptr;
    Clip* auLose = nullptr;
    Clip* auFinalOnline = nullptr;
    std::int32_t randonOneBigTime = 0; // 10: a long race
    std::vector<std::string> cpuname;  // the opponents' names, from the scene

    void onStart() override;
    void onUpdate() override; // the race clock and the time-up check, every frame

    void DooAwake();
    void DooEnterOnline();
    void panelStartCheckForOnline();
    void buttReadyGame();
    void endHomeTrig(); // the finish, called by the front trigger at the end point
    void buttRestartOnline();
    void buttRestartAfterOffline();
    void buttExitOnline();
    void testConnection();

    void buttMassage();
    void buttCloseMassBox();

    // Sequences; the menu's race button starts timer3.
    Sequence timer1(); // the opponent search
    Sequence timer2(); // the ready delay and the countdown
    Sequence timer3(); // the entry preview
    Sequence timerforMassage();
    Sequence timerMass();

private:
    Object* endPoint_ = nullptr; // the race's end point, found by the player's front trigger
    void lose();
    void findcpu();
    void selectmap();
    void hideMaps();
    void selectMassage();
    void teleport(Object* point);

    // The lock that DooAwake set and no search has released yet: leaving the race releases it.
    bool raceLock_ = false;
};

} // namespace village
