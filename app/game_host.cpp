#include "app/game_host.h"

#include "app/game_scripts.h"
#include "engine/store/sqlite_store.h"

#include <unistd.h>

namespace village {

namespace fs = std::filesystem;

fs::path defaultAssets() {
#ifdef VILLAGE_ASSETS
    return fs::path(VILLAGE_ASSETS);
#else
    return fs::path("assets");
#endif
}

namespace {
std::unique_ptr<PrefStore> opened(const fs::path& path, std::ostream* notices) {
    OpenResult r = openStore(path);
    if (notices)
        for (const std::string& n : r.notices) *notices << n << '\n';
    return std::move(r.store);
}
} // namespace

GameStore GameStore::file(const fs::path& path, std::ostream* notices) {
    GameStore g;
    g.store_ = opened(path, notices);
    return g;
}

GameStore GameStore::temporary(std::ostream* notices) {
    std::string templ = (fs::temp_directory_path() / "village-run-XXXXXX").string();
    if (!mkdtemp(templ.data())) return memory();
    GameStore g;
    g.tempDir_ = templ;
    g.store_ = opened(g.tempDir_ / "prefs.sqlite3", notices);
    return g;
}

GameStore GameStore::memory() {
    GameStore g;
    g.store_ = makeMemoryStore();
    return g;
}

GameStore::GameStore(GameStore&&) noexcept = default;
GameStore& GameStore::operator=(GameStore&&) noexcept = default;

GameStore::~GameStore() {
    store_.reset(); // closed before its folder goes
    std::error_code ec;
    if (!tempDir_.empty()) fs::remove_all(tempDir_, ec);
}

GameHost::GameHost(PrefStore& store, Trace& trace, GameConfig config)
    : scripts_(gameScripts()), store_(store), trace_(trace), config_(std::move(config)) {}

GameHost::~GameHost() {
    quit();
}

std::vector<std::string> GameHost::boot() {
    quit();
    RuntimeConfig c;
    c.assets = config_.assets;
    c.fps = config_.fps;
    c.clock = config_.clock;
    c.seed = config_.seed;
    c.developer = config_.developer;
    c.notices = config_.notices;
    c.platform = config_.platform;
    rt_ = std::make_unique<Runtime>(scripts_, store_, trace_, c);
    std::vector<std::string> problems = rt_->loadScene(0);
    trace_.flush();
    if (!problems.empty()) rt_.reset();
    return problems;
}

std::vector<std::string> GameHost::restart() {
    return boot();
}

void GameHost::quit() {
    if (!rt_) return;
    rt_->quit();
    rt_.reset();
}

void GameHost::call(Script& target, const OperationRef& op) {
    rt_->call(target, op, target.className());
    rt_->applyPendingScene();
    trace_.flush();
}

} // namespace village
