// What one save frame costs on disk, next to the floor: one small write and fsync on the same
// disk. The store lives in a temporary folder under TMPDIR (else /tmp).

#include "engine/store/sqlite_store.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = fs::temp_directory_path() / "village-store-bench-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::vector<std::string> saveKeys() {
    std::vector<std::string> keys;
    for (int i = 0; i < 34; ++i) keys.push_back("Save" + std::to_string(i));
    return keys;
}

void BM_SaveFrame34Keys(benchmark::State& state) {
    TempDir dir;
    village::OpenResult r = village::openStore(dir.path() / "prefs.sqlite3");
    if (!r.kept) {
        state.SkipWithError("the store could not be opened on disk");
        return;
    }
    const std::vector<std::string> keys = saveKeys();
    std::int32_t frame = 0;
    for (auto _ : state) {
        ++frame;
        for (const std::string& k : keys) r.store->setInt(k, frame);
        benchmark::DoNotOptimize(r.store->commit());
    }
    if (r.store->hasUnsavedWrites()) state.SkipWithError("a commit failed");
}
BENCHMARK(BM_SaveFrame34Keys)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The floor: the least any durable write to this disk can cost.
void BM_SmallFileWriteFsync(benchmark::State& state) {
    TempDir dir;
    int fd = ::open((dir.path() / "floor").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        state.SkipWithError("could not create the file");
        return;
    }
    char block[512] = {};
    for (auto _ : state) {
        ++block[0];
        if (::pwrite(fd, block, sizeof block, 0) != static_cast<ssize_t>(sizeof block) ||
            ::fsync(fd) != 0) {
            state.SkipWithError("write or fsync failed");
            break;
        }
    }
    ::close(fd);
}
BENCHMARK(BM_SmallFileWriteFsync)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A Save as the save script makes it (34 keys, one of them changed) and its commit, next to the
// floor measured in the same run, turn by turn, so that both see the same disk at the same
// moment: the ratio is the figure that counts, the times move with the machine's load.
void BM_SaveAgainstTheFloor(benchmark::State& state) {
    TempDir dir;
    village::OpenResult r = village::openStore(dir.path() / "prefs.sqlite3");
    int fd = ::open((dir.path() / "floor").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    char block[512] = {};
    if (!r.kept || fd < 0 || ::pwrite(fd, block, sizeof block, 0) != sizeof block ||
        ::fsync(fd) != 0) {
        state.SkipWithError("the store or the floor's file could not be made");
        return;
    }
    const std::vector<std::string> keys = saveKeys();
    using Clock = std::chrono::steady_clock;
    Clock::duration save{}, floor{};
    std::int32_t frame = 0;
    for (auto _ : state) {
        ++frame;
        const auto t0 = Clock::now();
        for (std::size_t i = 0; i < keys.size(); ++i)
            r.store->setInt(keys[i], i == 0 ? frame : static_cast<std::int32_t>(i));
        benchmark::DoNotOptimize(r.store->commit());
        const auto t1 = Clock::now();
        ++block[0];
        if (::pwrite(fd, block, sizeof block, 0) != static_cast<ssize_t>(sizeof block) ||
            ::fdatasync(fd) != 0) {
            state.SkipWithError("write or fdatasync failed");
            break;
        }
        save += t1 - t0;
        floor += Clock::now() - t1;
    }
    ::close(fd);
    if (r.store->hasUnsavedWrites()) state.SkipWithError("a commit failed");
    const double n = static_cast<double>(state.iterations());
    const double saveUs = std::chrono::duration<double, std::micro>(save).count() / n;
    const double floorUs = std::chrono::duration<double, std::micro>(floor).count() / n;
    state.counters["save_us"] = saveUs;
    state.counters["floor_us"] = floorUs;
    state.counters["ratio"] = saveUs / floorUs;
}
// Enough Saves for the -wal to come round several times, as over a long play.
BENCHMARK(BM_SaveAgainstTheFloor)->Iterations(3000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A frame that wrote nothing: must stay off the disk entirely.
void BM_CommitWithoutWrites(benchmark::State& state) {
    TempDir dir;
    village::OpenResult r = village::openStore(dir.path() / "prefs.sqlite3");
    if (!r.kept) {
        state.SkipWithError("the store could not be opened on disk");
        return;
    }
    r.store->setInt("a", 1);
    r.store->commit();
    for (auto _ : state) benchmark::DoNotOptimize(r.store->commit());
}
BENCHMARK(BM_CommitWithoutWrites);

} // namespace
