// What the game reads and writes as a whole file, and the clock's conversion of any number to a
// wait.

#include "engine/read_file.h"
#include "engine/time.h"
#include "engine/write_file.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sys/stat.h>

namespace village {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class ReadWholeFile : public ::testing::Test {
protected:
    test::TempDir dir_{"village-read"};
};

TEST_F(ReadWholeFile, OnlyARegularFileOfASaneSizeIsRead) {
    std::ofstream(dir_ / "scene.toml") << "[[object]]\n";
    std::ofstream(dir_ / "big.toml") << std::string(2000, 'x');
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
    fs::create_directory(dir_ / "folder");
    EXPECT_EQ(readWholeFile(dir_ / "scene.toml"), "[[object]]\n");
    const struct {
        fs::path path;
        std::uint64_t limit;
        const char* why;
    } refused[] = {
        {dir_ / "fifo", kMaxReadFileBytes, "not a regular file"}, // never waited on
        {dir_ / "folder", kMaxReadFileBytes, "a folder"},
        {"/dev/zero", kMaxReadFileBytes, "not a regular file"}, // never read without end
        {dir_ / "missing", kMaxReadFileBytes, "No such file"},
        {dir_ / "big.toml", 1000, "larger than such a file can be"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.path.string());
        std::string why;
        EXPECT_EQ(readWholeFile(r.path, &why, r.limit), std::nullopt);
        EXPECT_THAT(why, HasSubstr(r.why));
    }
}

// A bake is written whole over the earlier one; where it cannot go, the earlier one stays and no
// temporary is left behind.
TEST_F(ReadWholeFile, AWrittenFileIsThereWholeOrTheEarlierOneStays) {
    const std::vector<unsigned char> bytes{'b', 'a', 'k', 'e', 0, 1};
    std::ofstream(dir_ / "scene0.navmesh") << "earlier";
    ASSERT_TRUE(writeWhole(dir_ / "scene0.navmesh", bytes));
    EXPECT_EQ(readWholeFile(dir_ / "scene0.navmesh"), std::string("bake\0\1", 6));
    fs::create_directory(dir_ / "folder");
    std::ofstream(dir_ / "folder" / "inside") << "kept";
    EXPECT_FALSE(writeWhole(dir_ / "folder", bytes)) << "a folder stands where it goes";
    EXPECT_EQ(readWholeFile(dir_ / "folder" / "inside"), "kept");
    EXPECT_FALSE(writeWhole(dir_ / "none" / "scene0.navmesh", bytes)) << "no folder to hold it";
    EXPECT_FALSE(fs::exists(dir_ / "folder.part"));
    EXPECT_FALSE(fs::exists(dir_ / "scene0.navmesh.part"));
}

TEST(FromSeconds, RoundsAndSaturates) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const Time longest = fromSeconds(kMaxSeconds);
    EXPECT_EQ(fromSeconds(1.5), 1'500'000);
    EXPECT_EQ(fromSeconds(-0.0000004), 0);
    EXPECT_EQ(fromSeconds(3.4e38), longest);
    EXPECT_EQ(fromSeconds(inf), longest);
    EXPECT_EQ(fromSeconds(-inf), -longest);
    EXPECT_EQ(fromSeconds(std::nan("")), 0);
    // Now plus the longest wait still fits the clock.
    EXPECT_LT(longest, std::numeric_limits<Time>::max() / 2);
}

} // namespace
} // namespace village
