/*
 * Turns contact with named trigger volumes into an interaction code. onTriggerEnter looks up the
 * other object's name in one table and stores the result in trigNumber; onTriggerExit sets it back
 * to none. code() returns the stored value if there is one, and otherwise measures distance and
 * angle to the people onStart looked up, so that fallback finds nobody until onStart has run.
 */
#include "player/scFrontTest.h"

#include "engine/object.h"
#include "engine/scene.h"
#include "player/interaction_codes.h"
#include "player/scPlayer.h"
#include "race/scOnline.h"

#include <cmath>
#include <numbers>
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
    // Neither this name nor the next is in the table, so both act without changing trigNumber.
    if (name == "demoDanceTrig") start(_scPlayer->demoPirDance());
    if (name == "arrowEndPoint") _scOnline->endHomeTrig();
}

void scFrontTest::onTriggerExit(Object&) {
    trigNumber = code::none;
}

namespace {
constexpr std::string_view kPeople[] = {"pirTrig",   "babagoliTrig", "farmanTrig", "halvaTrig",
                                        "hasanTrig", "sayadTrig",    "zumi"};
constexpr double kTalkReach = 2.0; // m, from the player's centre to the person's
const double kTalkCone = std::cos(35.0 * std::numbers::pi / 180.0); // of the facing
} // namespace

void scFrontTest::onStart() {
    // people_ and kPeople share their index, which code() uses to get from an object back to its
    // name.
    for (std::size_t i = 0; i < people_.size(); ++i) people_[i] = scene().find(kPeople[i]);
}

std::int32_t scFrontTest::code() const {
    if (trigNumber != code::none || !_scPlayer || !_scPlayer->fps) return trigNumber;
    const Object& body = *_scPlayer->fps;
    const Vec3 at = body.position();
    // Yaw 0 faces +z and a quarter turn faces +x; the vector has length 1, so the dot product over
    // d is a cosine.
    const double fx = std::sin(body.yaw()), fz = std::cos(body.yaw());
    std::int32_t nearest = code::none;
    double best = kTalkReach;
    for (std::size_t i = 0; i < people_.size(); ++i) {
        const Object* p = people_[i];
        if (!p || !p->activeInHierarchy()) continue;
        const Vec3 to = p->position();
        const double dx = to.x - at.x, dz = to.z - at.z;
        const double d = std::hypot(dx, dz);
        // best shrinks with each hit, so the nearest wins. The lower bound prevents a division by
        // zero; the height test accepts origins from 0.2 m below to 2.2 m above the player's.
        if (d > best || d < 1e-6 || std::fabs(to.y - at.y - 1.0) > 1.2) continue;
        // At yaw 0, 1.5 m ahead and 0.5 m aside gives 0.95, above cos 35° = 0.82, and passes; 1 m
        // and 1 m gives 0.71 and fails.
        if ((dx * fx + dz * fz) / d < kTalkCone) continue;
        best = d;
        // Each name in kPeople must also be in kCodes, or this would dereference an empty
        // optional.
        nearest = *frontCodeFor(kPeople[i]);
    }
    return nearest;
}

} // namespace village
