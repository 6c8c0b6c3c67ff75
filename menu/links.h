#pragma once
// Who the game is on its platform and the addresses the main menu opens: settings of the build
// (VILLAGE_APPLICATION_ID, VILLAGE_STORE_SCHEME and VILLAGE_URL_VOTE, VILLAGE_URL_SITE,
// VILLAGE_URL_WEBLOG in CMake), kept here and nowhere else.

#include "engine/device.h"

#include <string_view>

namespace village {

struct Links {
    std::string_view vote;   // the game's page in the app store
    std::string_view site;   // the makers' web site
    std::string_view weblog; // the makers' weblog
};

const Links& menuLinks();

// The game's identifier in the app store and the store app's link scheme, for the host to give
// the device.
DeviceConfig gameDevice();

} // namespace village
