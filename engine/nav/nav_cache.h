#pragma once
// Navigation meshes off the start-up path: baked with the scene at build time, and built at most
// once by a running game.
//
// A baked mesh is a file NAME.navmesh (NAME being the scene file's name without ".toml"):
//
//   "VILLNAV1"          8 bytes
//   key                 u64, navMeshKey() of what the mesh was built from
//   size                u64, the bytes of the mesh that follow
//   checksum            u64, of those bytes
//   the mesh            Detour's tile, as dtCreateNavMeshData made it
//
// integers little-endian. A file is used only when its key is the scene's key as the loader
// sees it now, its size and checksum hold and the tile is whole; any other file is passed over
// and the mesh built instead, so a changed scene never walks on a stale mesh.

#include "engine/nav/navigation.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace village {

// The file's bytes for a mesh.
std::vector<unsigned char> bakedNavMesh(const NavMeshData& data);
// The mesh of a baked file when it is whole and was built from what `key` stands for.
std::optional<NavMeshData> readBakedNavMesh(const std::vector<unsigned char>& file,
                                            std::uint64_t key);
// Writes the file whole or not at all (through a temporary beside it). False when it cannot.
bool writeBakedNavMesh(const std::filesystem::path& path, const NavMeshData& data);

// The meshes one game has used, by key: a restart, a scene loaded again or the next scenario
// in the same process walks on the mesh made the first time. The owner passes it to every
// runtime it starts; it outlives them.
class NavMeshCache {
public:
    // Where baked files are looked for, in order.
    explicit NavMeshCache(std::vector<std::filesystem::path> bakedFolders = {});

    // A mesh of its own for a scene (each scene's Detour links its own copy of the tile): the
    // one used before under the same key, else the scene's baked file, else built now. Throws
    // as buildNavMeshData.
    std::unique_ptr<NavMesh> mesh(std::string_view sceneName, const NavGeometry& geometry,
                                  const NavMeshSettings& settings);

    // The data a mesh of this cache was made from.
    const NavMeshData* find(std::uint64_t key) const;

    // How each mesh handed out came: from memory, from a baked file, or built.
    struct Counts {
        int reused = 0;
        int baked = 0;
        int built = 0;
    };
    const Counts& counts() const { return counts_; }

private:
    std::optional<NavMeshData> baked(std::string_view sceneName, std::uint64_t key) const;

    std::vector<std::filesystem::path> folders_;
    std::vector<std::unique_ptr<const NavMeshData>> meshes_;
    Counts counts_;
};

} // namespace village
