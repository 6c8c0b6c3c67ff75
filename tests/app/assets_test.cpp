// Where the game looks for its scene files: beside an installed binary, then XDG_DATA_DIRS, then
// the build's source tree.

#include "app/game_host.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace village {
namespace {

namespace fs = std::filesystem;

// Each test lays out folders in a fresh temporary directory and asks findAssets which one it
// picks, given a binary path, an XDG_DATA_DIRS string and the build tree's folder. A candidate is
// a folder holding scene0.toml; scenes() makes one with an empty file.
class FindAssets : public ::testing::Test {
protected:
    fs::path scenes(const fs::path& at) {
        fs::create_directories(at);
        std::ofstream(at / "scene0.toml") << "";
        return at;
    }
    test::TempDir dir_{"village-assets-test"};
};

TEST_F(FindAssets, InstalledBesideTheBinaryComesFirst) {
    const fs::path share = scenes(dir_ / "prefix/share/village");
    scenes(dir_ / "xdg/village");
    EXPECT_EQ(findAssets(dir_ / "prefix/bin/village", (dir_ / "xdg").string(), "/build"), share);
}

TEST_F(FindAssets, ThenEachAbsoluteFolderOfXdgDataDirsInOrder) {
    const fs::path second = scenes(dir_ / "b/village");
    scenes(dir_ / "c/village");
    // The list opens with a relative entry and with a, which has no scene, so b is the first
    // match; c has one too but stands later.
    const std::string dirs = "relative:" + (dir_ / "a").string() + ":" + (dir_ / "b").string() +
                             ":" + (dir_ / "c").string();
    EXPECT_EQ(findAssets(dir_ / "bin/village", dirs, "/build"), second);
}

TEST_F(FindAssets, ThenTheBuildTree) {
    // The test does not make /build, yet expects it back as the last resort.
    EXPECT_EQ(findAssets(dir_ / "bin/village", (dir_ / "none").string(), "/build"), "/build");
    EXPECT_EQ(findAssets("", (dir_ / "none").string(), "/build"), "/build");
}

} // namespace
} // namespace village
