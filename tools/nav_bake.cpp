// Bakes the navigation mesh of every scene with agents, and the document of every scene, at build
// time, so the game reads them at start instead of running Recast and the TOML parser there. The
// game checks each file's key against the scene as it loads it, so a scene changed since the bake
// is parsed and its mesh built at load as before.
//
//   nav_bake --assets DIR --out DIR
//
// Exit status 0 when every mesh was written, 1 on a problem (named file:line).

#include "app/nav_bake.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    std::string assets, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--assets")
            assets = argv[i + 1];
        else if (key == "--out")
            out = argv[i + 1];
    }
    if (assets.empty() || out.empty() || argc != 5) {
        std::cerr << "usage: nav_bake --assets DIR --out DIR\n";
        return 1;
    }
    const village::NavBakeResult r = village::bakeNavMeshes(assets, out);
    for (const std::string& p : r.problems) std::cerr << p << "\n";
    if (!r.problems.empty()) return 1;
    std::cout << "nav_bake: " << r.baked.size() << " file(s) baked into " << out << "\n";
    return 0;
}
