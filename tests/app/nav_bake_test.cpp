// The village's navigation mesh off the start-up path: baked by the build, read back when the
// scene is the one it was baked from, kept by the game host, and walked on the same way whichever
// way it came.

#include "app/nav_bake.h"
#include "app/run_command.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace village {
namespace {

namespace fs = std::filesystem;

using test::readFile;

class NavBake : public ::testing::Test {
protected:
    NavBake() {
        assets_ = dir_ / "assets";
        fs::create_directories(assets_);
        for (const char* f : {"scene0.toml", "scene1.toml"})
            fs::copy_file(fs::path(VILLAGE_ASSETS) / f, assets_ / f);
    }

    // The counts of one host booted on the copied assets, restarted once.
    NavMeshCache::Counts bootTwice() {
        NavMeshCache cache({assets_ / "nav"});
        auto store = makeMemoryStore();
        Trace trace;
        GameConfig c;
        c.assets = assets_;
        c.navMeshes = &cache;
        GameHost host(*store, trace, c);
        EXPECT_TRUE(host.boot().empty());
        EXPECT_NE(host.runtime().scene().navMesh(), nullptr);
        EXPECT_TRUE(host.restart().empty());
        return cache.counts();
    }

    test::TempDir dir_{"village-navbake"};
    fs::path assets_;
};

TEST_F(NavBake, BakedMeshIsReadAtBootAndKeptOverARestart) {
    const NavBakeResult r = bakeNavMeshes(assets_, assets_ / "nav");
    ASSERT_TRUE(r.problems.empty()) << r.problems.front();
    // Scene 1 has no agents, so no mesh; every scene has its document.
    EXPECT_EQ(r.baked,
              (std::vector<std::string>{"scene0.navmesh", "scene0.scenedoc", "scene1.scenedoc"}));
    EXPECT_TRUE(fs::exists(assets_ / "nav" / "navmesh.txt"));
    // The same bakes as the build's, which the game finds beside its binary.
    for (const char* name : {"scene0.navmesh", "scene0.scenedoc"})
        EXPECT_EQ(readFile(assets_ / "nav" / name),
                  readFile(fs::read_symlink("/proc/self/exe").parent_path() / "nav" / name))
            << name;
    const auto c = bootTwice();
    EXPECT_EQ(c.baked, 1);
    EXPECT_EQ(c.reused, 1);
    EXPECT_EQ(c.built, 0);
}

TEST_F(NavBake, SceneChangedSinceTheBakeIsBuiltAtBoot) {
    ASSERT_TRUE(bakeNavMeshes(assets_, assets_ / "nav").problems.empty());
    std::ofstream(assets_ / "scene0.toml", std::ios::app) << R"(
[[object]]
name = "crateAddedAfterTheBake"
position = [20, 0.5, 20]
collider = { shape = "box", size = [1, 1, 1] }
)";
    const auto c = bootTwice();
    EXPECT_EQ(c.baked, 0);
    EXPECT_EQ(c.built, 1);
    EXPECT_EQ(c.reused, 1);
}

TEST_F(NavBake, HostOfItsOwnReadsTheMeshOnceOverItsRestarts) {
    auto store = makeMemoryStore();
    Trace trace;
    GameConfig c;
    c.assets = assets_;
    GameHost host(*store, trace, c);
    ASSERT_TRUE(host.boot().empty());
    ASSERT_TRUE(host.restart().empty());
    ASSERT_TRUE(host.restart().empty());
    // The build's own bake beside the binary is of this very scene.
    EXPECT_EQ(host.navMeshes().counts().baked, 1);
    EXPECT_EQ(host.navMeshes().counts().reused, 2);
}

TEST_F(NavBake, BrokenSceneStopsTheBakeWithItsLineAndWritesNothing) {
    std::ofstream(assets_ / "scene1.toml") << "[[object]]\nname = \"a\"\nbogus = 1\n";
    const NavBakeResult r = bakeNavMeshes(assets_, dir_ / "out");
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_NE(r.problems[0].find("scene1.toml:3: unknown key \"bogus\""), std::string::npos)
        << r.problems[0];
    EXPECT_FALSE(fs::exists(dir_ / "out"));
}

// Every shipped scenario, its trace taken with the mesh built, baked and kept from before, and
// with the scene read from its text and from its bake.
TEST(NavMeshSource, EveryShippedScenarioTracesTheSameWhicheverWayTheMeshCame) {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(fs::path(VILLAGE_ASSETS) / "scenarios"))
        if (e.path().extension() == ".scn") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    NavMeshCache kept(bakedFolders(VILLAGE_ASSETS));
    for (const std::string& f : files) {
        auto traceOf = [&](NavMeshCache& cache, bool sceneBakes = true) {
            RunOptions o;
            o.assets = VILLAGE_ASSETS;
            o.trace = "-";
            o.navMeshes = &cache;
            o.sceneBakes = sceneBakes;
            std::ostringstream out, err;
            EXPECT_EQ(runScenarios(o, {f}, out, err), 0) << f << ": " << err.str();
            return out.str();
        };
        NavMeshCache built, baked(bakedFolders(VILLAGE_ASSETS));
        const std::string a = traceOf(built, false), b = traceOf(baked), c = traceOf(kept);
        EXPECT_EQ(built.counts().baked + baked.counts().built, 0) << f;
        EXPECT_TRUE(a == b && b == c) << f << ": the traces differ";
    }
    EXPECT_EQ(kept.counts().baked, 1);
    EXPECT_EQ(kept.counts().built, 0);
    EXPECT_GT(kept.counts().reused, 0);
}

} // namespace
} // namespace village
