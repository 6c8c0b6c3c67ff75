/*
 * Hands out navigation meshes by the cheapest route that works: data already in memory, then a
 * baked file, then a fresh build. The key computed from geometry and settings ties the three
 * together, so data made from other input is not picked up. The file format is written and checked
 * here too, and the reader must mirror the writer's header field by field.
 */
#include "engine/nav/nav_cache.h"

#include "engine/checksum.h"
#include "engine/write_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace village {

namespace fs = std::filesystem;

namespace {

constexpr std::array<unsigned char, 8> kMagic{'V', 'I', 'L', 'L', 'N', 'A', 'V', '1'};
// 8 bytes of magic and three 8-byte integers: the mesh starts at byte 32.
constexpr std::size_t kHeaderSize = kMagic.size() + 3 * 8;
// Larger than any scene's mesh; a size beyond it is damage, not a mesh.
constexpr std::uint64_t kMaxMeshBytes = 64ull << 20;

} // namespace

std::vector<unsigned char> bakedNavMesh(const NavMeshData& data) {
    std::vector<unsigned char> out(kMagic.begin(), kMagic.end());
    out.reserve(kHeaderSize + data.bytes.size());
    appendU64(out, data.key);
    appendU64(out, data.bytes.size());
    appendU64(out, checksum64(data.bytes.data(), data.bytes.size()));
    out.insert(out.end(), data.bytes.begin(), data.bytes.end());
    return out;
}

std::optional<NavMeshData> readBakedNavMesh(const std::vector<unsigned char>& file,
                                            std::uint64_t key) {
    // The length is tested first, so the header reads stay inside the buffer and the subtraction
    // below cannot wrap. A file of 1032 bytes must claim a mesh of exactly 1000.
    if (file.size() < kHeaderSize || !std::equal(kMagic.begin(), kMagic.end(), file.begin()))
        return std::nullopt;
    const unsigned char* h = file.data() + kMagic.size();
    const std::uint64_t size = loadU64(h + 8);
    if (loadU64(h) != key || size > kMaxMeshBytes || file.size() - kHeaderSize != size)
        return std::nullopt;
    const unsigned char* mesh = file.data() + kHeaderSize;
    if (checksum64(mesh, size) != loadU64(h + 16)) return std::nullopt;
    return NavMeshData{key, std::vector<unsigned char>(mesh, mesh + size)};
}

bool writeBakedNavMesh(const fs::path& path, const NavMeshData& data) {
    return writeWhole(path, bakedNavMesh(data));
}

NavMeshCache::NavMeshCache(std::vector<fs::path> bakedFolders)
    : folders_(std::move(bakedFolders)) {}

const NavMeshData* NavMeshCache::find(std::uint64_t key) const {
    // The entries are held by pointer and never removed, so a returned address stays valid while
    // meshes_ grows.
    for (const auto& m : meshes_)
        if (m->key == key) return m.get();
    return nullptr;
}

std::optional<NavMeshData> NavMeshCache::baked(std::string_view sceneName,
                                               std::uint64_t key) const {
    for (const fs::path& folder : folders_) {
        std::ifstream in(folder / (std::string(sceneName) + ".navmesh"), std::ios::binary);
        if (!in) continue;
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        // Checked before the buffer is allocated. Here, as after a failed read or a wrong key, the
        // search goes on to the next folder.
        if (size < 0 || static_cast<std::uint64_t>(size) > kMaxMeshBytes + kHeaderSize) continue;
        in.seekg(0);
        std::vector<unsigned char> file(static_cast<std::size_t>(size));
        if (!in.read(reinterpret_cast<char*>(file.data()), size)) continue;
        if (auto data = readBakedNavMesh(file, key)) return data;
    }
    return std::nullopt;
}

std::unique_ptr<NavMesh> NavMeshCache::mesh(std::string_view sceneName, const NavGeometry& geometry,
                                            const NavMeshSettings& settings) {
    const std::uint64_t key = navMeshKey(geometry, settings);
    if (const NavMeshData* known = find(key)) {
        ++counts_.reused;
        return std::make_unique<NavMesh>(*known, settings);
    }
    if (auto data = baked(sceneName, key)) {
        try {
            // The mesh is made before the data is stored: if the constructor throws, neither
            // meshes_ nor the counts have changed.
            auto mesh = std::make_unique<NavMesh>(*data, settings);
            meshes_.push_back(std::make_unique<const NavMeshData>(std::move(*data)));
            ++counts_.baked;
            return mesh;
        } catch (const std::runtime_error&) {
            // A file with the right key and checksum whose tile is still not whole: built below.
        }
    }
    // Errors from here on reach the caller, as there is nothing left to fall back on.
    auto data = std::make_unique<const NavMeshData>(buildNavMeshData(geometry, settings));
    auto mesh = std::make_unique<NavMesh>(*data, settings);
    meshes_.push_back(std::move(data));
    ++counts_.built;
    return mesh;
}

} // namespace village
