#include "player/scFrontTest.h"

#include "engine/object.h"
#include "player/scPlayer.h"
#include "race/scOnline.h"

#include <utility>

namespace village {

namespace {
// Codes 7 to 10 are not used; 40 is the secret view's place volume alone.
constexpr std::pair<std::string_view, std::int32_t> kCodes[] = {
    {"pirTrig", 1},        {"babagoliTrig", 2}, {"farmanTrig", 3},     {"halvaTrig", 4},
    {"hasanTrig", 5},      {"sayadTrig", 6},    {"naame", 11},         {"kalon", 12},
    {"usePlaceKalon", 13}, {"achar", 14},       {"falake", 15},        {"usePlaceFalake", 16},
    {"kalon2", 17},        {"usePlaceGas", 18}, {"usePlaceLader", 19}, {"usePlaceLader2", 20},
    {"jak", 21},           {"Bluk", 22},        {"usePlaceBluk", 23},  {"tirGari", 24},
    {"usePlaceJak", 25},   {"carFixTir", 26},   {"boxBk", 27},         {"usePlaceBattery", 28},
    {"houseEndTrig", 29},  {"map", 30},         {"zumi", 31},          {"dorM", 32},
    {"dorS", 33},          {"dorH", 34},        {"dorB", 35},          {"dorG", 36},
    {"dorE1", 37},         {"dorE2", 37},       {"dorE3", 37},         {"secValu1", 38},
    {"secValu2", 39},      {"kalamZumi", 41},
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
    trigNumber = 0;
}

} // namespace village
