#pragma once
// The addresses the main menu opens: settings of the build (VILLAGE_URL_VOTE, VILLAGE_URL_SITE,
// VILLAGE_URL_WEBLOG in CMake), kept here and nowhere else.

#include <string_view>

namespace village {

struct Links {
    std::string_view vote;   // the game's page in the app store
    std::string_view site;   // the makers' web site
    std::string_view weblog; // the makers' weblog
};

const Links& menuLinks();

} // namespace village
