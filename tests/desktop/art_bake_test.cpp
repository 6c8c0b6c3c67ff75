// The art bake: the same bytes every run, nothing written again when its inputs are unchanged,
// and without the package one line naming the Debian package to install.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace village {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ArtBake : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("village-art-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    int bake(const std::string& zip, const fs::path& out) {
        const std::string cmd = std::string(VILLAGE_ART_BAKE) + " --zip " + zip + " --out " +
                                out.string() + " > " + (dir / "out.txt").string() + " 2> " +
                                (dir / "err.txt").string();
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path dir;
};

TEST_F(ArtBake, TheSameBytesEveryRunAndNoRebakeWhenNothingChanged) {
    if (!fs::exists(VILLAGE_0AD_ZIP)) GTEST_SKIP() << "no 0ad-data here";
    ASSERT_EQ(bake(VILLAGE_0AD_ZIP, dir / "a"), 0) << slurp(dir / "err.txt");
    ASSERT_EQ(bake(VILLAGE_0AD_ZIP, dir / "b"), 0) << slurp(dir / "err.txt");
    const std::string catalogue = slurp(dir / "a" / "art.txt");
    EXPECT_NE(catalogue.find("part bodyRobe 0ad_bodyRobe.pmd"), std::string::npos);
    EXPECT_NE(catalogue.find("texture plaster tex_plaster.tga"), std::string::npos);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir / "a")) {
        ++files;
        EXPECT_EQ(slurp(e.path()), slurp(dir / "b" / e.path().filename())) << e.path().filename();
    }
    EXPECT_GT(files, 40);
    // Again into the first folder: the key matches, nothing is written.
    const auto before = fs::last_write_time(dir / "a" / "tex_plaster.tga");
    ASSERT_EQ(bake(VILLAGE_0AD_ZIP, dir / "a"), 0);
    EXPECT_EQ(fs::last_write_time(dir / "a" / "tex_plaster.tga"), before);
    // A baked file gone: the bake is made again.
    fs::remove(dir / "a" / "0ad_walk.psa");
    ASSERT_EQ(bake(VILLAGE_0AD_ZIP, dir / "a"), 0);
    EXPECT_TRUE(fs::exists(dir / "a" / "0ad_walk.psa"));
}

TEST_F(ArtBake, WithoutThePackageItNamesIt) {
    EXPECT_EQ(bake((dir / "none.zip").string(), dir / "out"), 1);
    const std::string err = slurp(dir / "err.txt");
    EXPECT_NE(err.find("install the Debian package 0ad-data"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists(dir / "out" / "art.txt"));
}

} // namespace
} // namespace village
