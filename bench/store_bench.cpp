// What one save frame costs on disk, next to the floor: one small write and fsync on the same
// disk. The store lives in a temporary folder under TMPDIR (else /tmp).

#include "engine/store/sqlite_store.h"

#include <benchmark/benchmark.h>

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
