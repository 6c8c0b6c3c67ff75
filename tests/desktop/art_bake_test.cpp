// The art bake: the same bytes every run, nothing written again when its inputs are unchanged,
// a baked file gone or damaged baked again, and without the package one line naming the Debian
// package to install. The baked models read back, fitted to a look's size.

#include "desktop/art/model_file.h"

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
    EXPECT_NE(catalogue.find("model car mdl_car.vmdl"), std::string::npos);
    for (const char* face : {"Top", "Bottom", "Left", "Right", "Front", "Back"})
        EXPECT_NE(catalogue.find(std::string("texture sky") + face + " 0ad_sky" + face + ".tga"),
                  std::string::npos)
            << face;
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
    // A baked file damaged where it stands, a model and a texture: baked again, as it was.
    for (const char* file : {"mdl_car.vmdl", "tex_plaster.tga"}) {
        std::fstream f(dir / "a" / file, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(100);
        f.put('\x5a');
        f.close();
        ASSERT_NE(slurp(dir / "a" / file), slurp(dir / "b" / file)) << file;
        ASSERT_EQ(bake(VILLAGE_0AD_ZIP, dir / "a"), 0);
        EXPECT_EQ(slurp(dir / "a" / file), slurp(dir / "b" / file)) << file;
    }
    // A file an older bake wrote that this one does not (an older key) goes with the new bake.
    std::ofstream(dir / "a" / "tex_sky.tga") << "the dome's sky";
    std::string catalogue2 = slurp(dir / "a" / "art.txt");
    std::ofstream(dir / "a" / "art.txt") << "key old" << catalogue2.substr(catalogue2.find('\n'));
    ASSERT_EQ(bake(VILLAGE_0AD_ZIP, dir / "a"), 0);
    EXPECT_FALSE(fs::exists(dir / "a" / "tex_sky.tga"));
    EXPECT_EQ(slurp(dir / "a" / "art.txt"), catalogue);
    // The baked house fits any size: beam ends every 0.9 m along its length, none on a hut.
    std::string error;
    const std::string house = slurp(dir / "a" / "mdl_house.vmdl");
    const auto bytes =
        std::span(reinterpret_cast<const unsigned char*>(house.data()), house.size());
    const std::optional<art::Model> m = art::readModel(bytes, error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(art::writeModel(*m), house);
    int beams8 = -1, beams22 = -1, beamsHut = -1;
    for (const art::ModelBuffer& b : m->buffers)
        if (b.every > 0) {
            beams8 = b.copies({4, 2, 3}), beams22 = b.copies({11, 2, 3});
            beamsHut = b.copies({0.3f, 1, 1});
        }
    EXPECT_EQ(beams8, 9); // from 0.5 m in to 0.2 m short of the far end
    EXPECT_EQ(beams22, 24);
    EXPECT_EQ(beamsHut, 0);
}

TEST(ArtModelFile, ADamagedOrCutFileIsRefusedWithWhy) {
    art::Model m;
    art::ModelBuffer& b = m.buffers.emplace_back();
    b.texture = "wood";
    for (int i = 0; i < 3; ++i) {
        art::ModelVertex v;
        v.pos[0] = {static_cast<float>(i), 1, 0, 0};
        b.vertices.push_back(v);
        b.indices.push_back(static_cast<std::uint16_t>(i));
    }
    const std::string good = art::writeModel(m);
    std::string error;
    auto read = [&](const std::string& bytes) {
        error.clear();
        return art::readModel(
            std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), error);
    };
    const auto back = read(good);
    ASSERT_TRUE(back) << error;
    EXPECT_FLOAT_EQ(back->buffers[0].vertices[2].pos[0].at({5, 0, 0}), 7);
    std::string flipped = good;
    flipped[20] = static_cast<char>(flipped[20] ^ 1);
    const struct {
        const char* what;
        std::string bytes;
        const char* says;
    } bad[] = {
        {"a byte changed", flipped, "damaged"},
        {"cut short", good.substr(0, good.size() - 9), "damaged"},
        {"not a model", "PSMD" + good.substr(4), "not a baked model"},
        {"empty", "", "not a baked model"},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(read(c.bytes)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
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
