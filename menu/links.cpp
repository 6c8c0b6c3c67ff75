/*
 * Turns the build's macros into the values the game asks for; a build that leaves one out stops at
 * the #error lines.
 */
#include "menu/links.h"

#if !defined(VILLAGE_URL_VOTE) || !defined(VILLAGE_URL_SITE) || !defined(VILLAGE_URL_WEBLOG)
#error "the menu's addresses come from the build (CMakeLists.txt, VILLAGE_URL_*)"
#endif
#if !defined(VILLAGE_APPLICATION_ID) || !defined(VILLAGE_STORE_SCHEME)
#error "the game's identity comes from the build (CMakeLists.txt, VILLAGE_APPLICATION_ID, ...)"
#endif

namespace village {

const Links& menuLinks() {
    // Static, so the returned reference stays valid for the whole run.
    static constexpr Links links{VILLAGE_URL_VOTE, VILLAGE_URL_SITE, VILLAGE_URL_WEBLOG};
    return links;
}

DeviceConfig gameDevice() {
    return {VILLAGE_APPLICATION_ID, VILLAGE_STORE_SCHEME};
}

} // namespace village
