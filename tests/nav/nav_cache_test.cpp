// Baked and kept navigation meshes: the key of what a mesh is built from, the baked file and its
// checks, the tile checks before Detour sees the bytes, and the cache's choice of source.

#include "engine/nav/nav_cache.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <recastnavigation/DetourNavMesh.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace village {
namespace {

namespace fs = std::filesystem;

// A 20 x 20 m floor with a block and a wall.
NavGeometry world() {
    NavGeometry g;
    g.groundMin = {-10, 0, -10};
    g.groundMax = {10, 0, 10};
    // Centre, half extents and yaw: this block spans -3 to 3 in x and z and stands 2 m high on the
    // floor. It lies across the straight line that walk() asks for, so the agent has to find a way
    // round.
    g.solids.push_back({{0, 1, 0}, {3, 1, 3}, 0});
    // A wall 4 m long and 0.3 m thick, turned by 0.4 so that the mesh also has edges that don't
    // follow the axes.
    g.solids.push_back({{6, 1, 5}, {2, 1, 0.15}, 0.4});
    return g;
}

// Built on first use and shared by the tests, since building is the costly part. It is handed out
// as const; a test that damages the data works on a copy.
const NavMeshData& worldData() {
    static const NavMeshData data = buildNavMeshData(world(), {});
    return data;
}

// One edit to the geometry or the settings, applied to fresh copies so that the cases don't affect
// each other.
struct Change {
    const char* name;
    std::function<void(NavGeometry&, NavMeshSettings&)> apply;
};

class NavMeshKeyChange : public ::testing::TestWithParam<Change> {};

TEST_P(NavMeshKeyChange, AnyChangeTheBuilderSeesGivesAnotherKey) {
    NavGeometry g = world();
    NavMeshSettings s;
    const std::uint64_t before = navMeshKey(g, s);
    // A second, separately made world must give the same key; otherwise a baked file could never
    // match the scene that it was baked from.
    EXPECT_EQ(navMeshKey(world(), NavMeshSettings{}), before);
    GetParam().apply(g, s);
    EXPECT_NE(navMeshKey(g, s), before);
}

// Swapping the two solids leaves the same shapes in place but still changes the key, so the order
// in which a scene lists its solids counts. Even a shift of 1e-3 is seen.
INSTANTIATE_TEST_SUITE_P(
    Changes, NavMeshKeyChange,
    ::testing::Values(
        Change{"solidMovedAMillimetre", [](auto& g, auto&) { g.solids[0].centre.x += 1e-3; }},
        Change{"solidTurned", [](auto& g, auto&) { g.solids[1].yaw = 0.5; }},
        Change{"solidTaller", [](auto& g, auto&) { g.solids[1].halfExtents.y = 1.2; }},
        Change{"solidAdded",
               [](auto& g, auto&) {
                   g.solids.push_back({{-5, 0.5, -5}, {1, 0.5, 1}, 0});
               }},
        Change{"solidsSwapped", [](auto& g, auto&) { std::swap(g.solids[0], g.solids[1]); }},
        Change{"noGround", [](auto& g, auto&) { g.ground = false; }},
        Change{"groundWider", [](auto& g, auto&) { g.groundMax.x = 11; }},
        Change{"finerVoxels", [](auto&, auto& s) { s.cellSize = 0.3; }},
        Change{"widerAgent", [](auto&, auto& s) { s.agentRadius = 0.5; }},
        Change{"higherStep", [](auto&, auto& s) { s.agentClimb = 0.5; }}),
    [](const auto& p) { return std::string(p.param.name); });

// Where a mesh came from must not show in how an agent walks over it.
Vec3 walk(NavMesh& mesh) {
    NavCrowd crowd(mesh);
    const auto id = crowd.add({-6, 0, 0}, {});
    EXPECT_TRUE(id);
    crowd.setDestination(*id, {6, 0, 3});
    // 300 steps of 0.02 make 6 simulated seconds. The step is fixed and not taken from a clock, so
    // two equal meshes give exactly equal positions.
    for (int i = 0; i < 300; ++i) crowd.update(0.02);
    return crowd.position(*id);
}

TEST(BakedNavMesh, ReadBackIsTheSameMeshBitForBit) {
    const NavMeshData& data = worldData();
    EXPECT_EQ(data.key, navMeshKey(world(), {}));
    const auto read = readBakedNavMesh(bakedNavMesh(data), data.key);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bytes, data.bytes);
    // The first mesh is built from the geometry here, the second takes the finished bytes from the
    // file; from then on nothing may tell them apart.
    NavMesh built(world(), {}), baked(*read, {});
    EXPECT_EQ(baked.key(), built.key());
    EXPECT_EQ(baked.polygonCount(), built.polygonCount());
    EXPECT_EQ(walk(baked), walk(built));
}

// An edit to a byte buffer, used at two levels: on the whole baked file with its header, and
// further down on the bare tile bytes inside it.
struct Damage {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> apply;
};

class BakedNavMeshDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(BakedNavMeshDamage, IsNotTaken) {
    std::vector<unsigned char> file = bakedNavMesh(worldData());
    GetParam().apply(file);
    // The key passed is the right one for the undamaged data, so the refusal must come from the
    // edit.
    EXPECT_FALSE(readBakedNavMesh(file, worldData().key));
}

// The offsets follow the file's header: byte 7 lies in the magic, byte 8 in the key and byte 23 in
// the size. They have to move along if the header's layout changes, or a case would damage
// something other than its name says.
INSTANTIATE_TEST_SUITE_P(Files, BakedNavMeshDamage,
                         ::testing::Values(Damage{"empty", [](auto& f) { f.clear(); }},
                                           Damage{"headerOnly", [](auto& f) { f.resize(32); }},
                                           Damage{"cutShort", [](auto& f) { f.pop_back(); }},
                                           Damage{"trailingByte", [](auto& f) { f.push_back(0); }},
                                           Damage{"byteOfTheMeshFlipped",
                                                  [](auto& f) { f[f.size() / 2] ^= 0x10; }},
                                           Damage{"otherMagic", [](auto& f) { f[7] = '2'; }},
                                           Damage{"staleKey", [](auto& f) { f[8] ^= 1; }},
                                           Damage{"hugeSize", [](auto& f) { f[23] = 0x7f; }},
                                           Damage{"foreignText",
                                                  [](auto& f) {
                                                      const std::string text =
                                                          "[[object]]\nname = \"not a mesh\"\n";
                                                      f.assign(text.begin(), text.end());
                                                  }}),
                         [](const auto& p) { return std::string(p.param.name); });

// Bytes that pass the file's checks (written so by a faulty or foreign baker) but are no whole
// tile: refused before Detour reads past them.
class NavMeshTileDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(NavMeshTileDamage, IsRefused) {
    NavMeshData data = worldData();
    GetParam().apply(data.bytes);
    // The constructor reports a bad tile by throwing. The cache depends on that to fall back to
    // building, as a test further down shows.
    EXPECT_THROW(NavMesh(data, {}), std::runtime_error);
}

// Copies with memcpy because an offset needn't be aligned for T. It writes sizeof(T) bytes, so v
// must have the field's exact type: an int put into a 16-bit field would overwrite the one after
// it, hence the casts to unsigned short below.
template <class T> void poke(std::vector<unsigned char>& b, std::size_t offset, T v) {
    std::memcpy(b.data() + offset, &v, sizeof v);
}
// Returns a copy of the header at the front of the tile; the buffer must hold at least that many
// bytes.
dtMeshHeader header(const std::vector<unsigned char>& b) {
    dtMeshHeader h;
    std::memcpy(&h, b.data(), sizeof h);
    return h;
}
// Finds the first polygon: behind the header come the vertices, three floats each, and both parts
// are rounded up to a multiple of 4. With 10 vertices, the polygons start 120 bytes after the
// rounded header.
std::size_t polysAt(const std::vector<unsigned char>& b) {
    const auto align = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
    return align(sizeof(dtMeshHeader)) +
           align(sizeof(float) * 3 * static_cast<std::size_t>(header(b).vertCount));
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, NavMeshTileDamage,
    ::testing::Values(
        Damage{"empty", [](auto& b) { b.clear(); }},
        Damage{"cutShort", [](auto& b) { b.resize(b.size() - 4); }},
        Damage{"otherVersion",
               [](auto& b) { poke(b, offsetof(dtMeshHeader, version), DT_NAVMESH_VERSION + 1); }},
        Damage{
            "morePolygonsThanStored",
            [](auto& b) { poke(b, offsetof(dtMeshHeader, polyCount), header(b).polyCount + 1); }},
        Damage{"vertexIndexPastTheEnd",
               [](auto& b) {
                   // Vertex indices run from 0 to vertCount - 1, so vertCount itself is the
                   // smallest one that points past the end.
                   poke(b, polysAt(b) + offsetof(dtPoly, verts),
                        static_cast<unsigned short>(header(b).vertCount));
               }},
        Damage{"neighbourPastTheEnd",
               [](auto& b) {
                   // Detour stores a neighbour as its index plus one and keeps 0 for no neighbour.
                   // polyCount would therefore still name the last polygon, and polyCount + 1 is
                   // the first value that is out of range.
                   poke(b, polysAt(b) + offsetof(dtPoly, neis),
                        static_cast<unsigned short>(header(b).polyCount + 1));
               }},
        Damage{"notANumberBounds",
               [](auto& b) { poke(b, offsetof(dtMeshHeader, bmin), std::nanf("")); }}),
    [](const auto& p) { return std::string(p.param.name); });

class NavMeshCacheTest : public ::testing::Test {
protected:
    // Writes the bytes as they are, for files that the baker itself would not produce. The
    // temporary stream closes at the end of the statement, so the file is complete before a cache
    // opens it.
    void writeFile(const std::string& name, const std::vector<unsigned char>& bytes) {
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // What one cache over the folder hands out for "scene0" of the world, and how.
    NavMeshCache::Counts load(const NavGeometry& g = world()) {
        // The first folder doesn't exist, so each test that loads through here also checks that
        // the search passes over it to the second.
        NavMeshCache cache({dir_ / "missing", dir_});
        auto mesh = cache.mesh("scene0", g, {});
        // Holds for a baked and for a built mesh alike: the key belongs to the geometry asked for,
        // not to the file that was found.
        EXPECT_EQ(mesh->key(), navMeshKey(g, {}));
        EXPECT_GT(mesh->polygonCount(), 0);
        return cache.counts();
    }
    test::TempDir dir_{"village-navcache"};
};

TEST_F(NavMeshCacheTest, TakesTheBakedFileOfTheSceneWhenItsKeyMatches) {
    ASSERT_TRUE(writeBakedNavMesh(dir_ / "scene0.navmesh", worldData()));
    // The name ending in .part must not stay behind after a successful write.
    EXPECT_FALSE(fs::exists(dir_ / "scene0.navmesh.part"));
    const auto c = load();
    EXPECT_EQ(c.baked, 1);
    EXPECT_EQ(c.built, 0);
}

TEST_F(NavMeshCacheTest, BuildsWhenTheSceneChangedSinceTheBake) {
    ASSERT_TRUE(writeBakedNavMesh(dir_ / "scene0.navmesh", worldData()));
    NavGeometry moved = world();
    // The file on disk is intact and has the right name; only its key no longer fits the geometry
    // that is asked for.
    moved.solids[0].centre.z += 0.5;
    const auto c = load(moved);
    EXPECT_EQ(c.baked, 0);
    EXPECT_EQ(c.built, 1);
}

TEST_F(NavMeshCacheTest, BuildsWhenTheBakedFileIsDamagedOrBelongsToAnotherScene) {
    std::vector<unsigned char> damaged = bakedNavMesh(worldData());
    damaged.resize(damaged.size() - 100);
    writeFile("scene0.navmesh", damaged);
    // This file is whole and carries the very key that is wanted, but under another scene's name.
    // Files are chosen by scene name, so it must not be used for scene0.
    ASSERT_TRUE(writeBakedNavMesh(dir_ / "scene1.navmesh", worldData()));
    EXPECT_EQ(load().built, 1);
}

TEST_F(NavMeshCacheTest, BuildsWhenTheFileChecksOutButItsTileIsNotWhole) {
    NavMeshData bad = worldData();
    // Only the tile is changed, and the file is then written from the changed data with its key
    // untouched. The checks on reading therefore pass, and the polygon count is caught only when
    // the mesh is made.
    poke(bad.bytes, offsetof(dtMeshHeader, polyCount), header(bad.bytes).polyCount + 1);
    ASSERT_TRUE(writeBakedNavMesh(dir_ / "scene0.navmesh", bad));
    EXPECT_EQ(load().built, 1);
}

TEST_F(NavMeshCacheTest, MakesEachMeshOnceAndHandsOutIndependentCopies) {
    // Has no folders to search, so each mesh must be built or come from what the cache already
    // holds.
    NavMeshCache cache;
    auto first = cache.mesh("scene0", world(), {});
    auto second = cache.mesh("scene0", world(), {});
    NavGeometry other = world();
    other.solids.pop_back();
    auto third = cache.mesh("scene0", other, {});
    // The first call builds and the second reuses. The third has one solid fewer and builds again
    // although the name is still scene0: what is kept goes by key, not by name.
    EXPECT_EQ(cache.counts().built, 2);
    EXPECT_EQ(cache.counts().reused, 1);
    ASSERT_NE(cache.find(first->key()), nullptr);
    // The kept bytes still equal a fresh build after two meshes were made from them, so the next
    // copy starts from unchanged data.
    EXPECT_EQ(cache.find(first->key())->bytes, worldData().bytes);
    // The first mesh gone, the copy walks as a freshly built one does.
    first.reset();
    NavMesh built(world(), {});
    EXPECT_EQ(walk(*second), walk(built));
}

} // namespace
} // namespace village
