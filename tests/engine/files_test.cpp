// What the game reads as a whole file, and the clock's conversion of any number to a wait.

#include "engine/read_file.h"
#include "engine/time.h"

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
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "village-read-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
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
