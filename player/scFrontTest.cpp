#include "player/scFrontTest.h"

#include "engine/object.h"
#include "player/interaction_codes.h"
#include "player/scPlayer.h"
#include "race/scOnline.h"

#include <utility>

namespace village {

namespace {
// The secret view has no name here: only its place volume records it.
constexpr std::pair<std::string_view, std::int32_t> kCodes[] = {
    {"pirTrig", code::pir},
    {"babagoliTrig", code::babagoli},
    {"farmanTrig", code::farman},
    {"halvaTrig", code::halva},
    {"hasanTrig", code::hasan},
    {"sayadTrig", code::hunter},
    {"naame", code::letter},
    {"kalon", code::emptyCan},
    {"usePlaceKalon", code::emptyCanPlace},
    {"achar", code::wrench},
    {"falake", code::valveWheel},
    {"usePlaceFalake", code::valveWheelPlace},
    {"kalon2", code::fullCan},
    {"usePlaceGas", code::fuelPlace},
    {"usePlaceLader", code::ladderUp},
    {"usePlaceLader2", code::ladderDown},
    {"jak", code::jack},
    {"Bluk", code::block},
    {"usePlaceBluk", code::blockPlace},
    {"tirGari", code::cartWheel},
    {"usePlaceJak", code::jackPlace},
    {"carFixTir", code::carWheel},
    {"boxBk", code::battery},
    {"usePlaceBattery", code::batteryPlace},
    {"houseEndTrig", code::houseEnd},
    {"map", code::map},
    {"zumi", code::zumi},
    {"dorM", code::doorM},
    {"dorS", code::doorS},
    {"dorH", code::doorH},
    {"dorB", code::doorB},
    {"dorG", code::doorG},
    {"dorE1", code::lockedDoor},
    {"dorE2", code::lockedDoor},
    {"dorE3", code::lockedDoor},
    {"secValu1", code::secretValve1},
    {"secValu2", code::secretValve2},
    {"kalamZumi", code::clipMachine},
};
} // namespace

std::optional<std::int32_t> frontCodeFor(std::string_view name) {
    for (const auto& [n, code] : kCodes)
        if (n == name) return code;
    return std::nullopt;
}

void scFrontTest::describe(Describe& d) {
    d.link("_scPlayer", _scPlayer);
    d.link("_scOnline", _scOnline);
    d.value("trigNumber", trigNumber);
}

void scFrontTest::onTriggerEnter(Object& other) {
    const std::string_view name = other.name();
    if (auto code = frontCodeFor(name)) trigNumber = *code;
    if (name == "demoDanceTrig") start(_scPlayer->demoPirDance());
    if (name == "arrowEndPoint") _scOnline->endHomeTrig();
}

void scFrontTest::onTriggerExit(Object&) {
    trigNumber = code::none;
}

} // namespace village
