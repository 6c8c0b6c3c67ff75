#include "menu/links.h"

#if !defined(VILLAGE_URL_VOTE) || !defined(VILLAGE_URL_SITE) || !defined(VILLAGE_URL_WEBLOG)
#error "the menu's addresses come from the build (CMakeLists.txt, VILLAGE_URL_*)"
#endif

namespace village {

const Links& menuLinks() {
    static constexpr Links links{VILLAGE_URL_VOTE, VILLAGE_URL_SITE, VILLAGE_URL_WEBLOG};
    return links;
}

} // namespace village
