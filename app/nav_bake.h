#pragma once
// Baking the navigation mesh of each scene that has agents, and the document of each scene, as the
// build does (tools/nav_bake): every sceneN.toml of a folder is loaded as the game loads it; the
// mesh its loader built is written as NAME.navmesh (engine/nav/nav_cache.h), its document as
// NAME.scenedoc (engine/scene_doc.h), with a list of what was baked, navmesh.txt.

#include <filesystem>
#include <string>
#include <vector>

namespace village {

struct NavBakeResult {
    std::vector<std::string> baked;    // the files written, by name
    std::vector<std::string> problems; // file:line: what is wrong; nothing is written then
};

NavBakeResult bakeNavMeshes(const std::filesystem::path& assets, const std::filesystem::path& out);

} // namespace village
