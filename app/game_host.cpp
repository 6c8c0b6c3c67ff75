/*
 * Finds the game's files, opens a preference store and drives one Runtime from boot to quit.
 * GameStore owns the store and its temporary folder, while GameHost only borrows the store. boot()
 * builds the Runtime and loads scene 0; after that call() and click() run an operation and then
 * load a scene it asked for. quit() ends the Runtime, and both boot() and the destructor go
 * through it.
 */
#include "app/game_host.h"

#include "app/game_scripts.h"
#include "engine/store/sqlite_store.h"
#include "menu/links.h"

#include <cstdlib>
#include <unistd.h>

namespace village {

namespace fs = std::filesystem;

namespace {
bool holdsScenes(const fs::path& dir) {
    // With ec, a folder that cannot be read counts as one without scenes instead of throwing.
    std::error_code ec;
    return !dir.empty() && fs::is_regular_file(dir / "scene0.toml", ec);
}
} // namespace

fs::path findAssets(const fs::path& executable, std::string_view xdgDataDirs,
                    const fs::path& buildTree) {
    // Installed: PREFIX/bin/village reads PREFIX/share/village, wherever the prefix moved.
    if (!executable.empty()) {
        const fs::path beside = executable.parent_path().parent_path() / "share" / "village";
        if (holdsScenes(beside)) return beside;
    }
    // The XDG rule: an unset or empty list means /usr/local/share and /usr/share.
    const std::string_view dirs = xdgDataDirs.empty() ? "/usr/local/share:/usr/share" : xdgDataDirs;
    // For "/a:/b", at is 0 and end 2, then at is 3 and end 5, the list's size; at becomes 6 and
    // the loop stops. A trailing colon gives an empty last entry, which is not absolute and is
    // skipped like a relative one.
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        const fs::path dir(dirs.substr(at, end - at));
        if (dir.is_absolute() && holdsScenes(dir / "village")) return dir / "village";
        at = end + 1;
    }
    // The fallback is returned unchecked, so the result does not prove that scene files exist.
    return buildTree;
}

fs::path defaultAssets() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const char* xdg = std::getenv("XDG_DATA_DIRS");
#ifdef VILLAGE_ASSETS
    const fs::path buildTree(VILLAGE_ASSETS);
#else
    const fs::path buildTree("assets");
#endif
    return findAssets(ec ? fs::path() : self, xdg ? xdg : "", buildTree);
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

namespace {
// A store thrown away after the run needs no disk: its syncs cost nothing in memory-backed
// /dev/shm. A TMPDIR the user set is still where it goes.
fs::path scratchRoot() {
    std::error_code ec;
    // Creating a folder inside a directory needs both write and search permission on it.
    if (!std::getenv("TMPDIR") && ::access("/dev/shm", W_OK | X_OK) == 0 &&
        fs::is_directory("/dev/shm", ec))
        return "/dev/shm";
    return fs::temp_directory_path();
}
} // namespace

GameStore GameStore::temporary(std::ostream* notices) {
    std::string templ = (scratchRoot() / "village-run-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in templ, which is why templ is the folder's
    // path below. If it fails, the run goes on with a memory store.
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
    // The ec form keeps a failed removal from throwing out of the destructor.
    if (!tempDir_.empty()) fs::remove_all(tempDir_, ec);
}

std::vector<fs::path> bakedFolders(const fs::path& assets) {
    std::vector<fs::path> folders{assets / "nav"};
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) folders.push_back(self.parent_path() / "nav");
    return folders;
}

// The parameter is moved away first, so later initialisers read config_ and rely on the members'
// declaration order. With a shared mesh cache given, the host's own gets no folders, as
// navMeshes() then never returns it.
GameHost::GameHost(PrefStore& store, Trace& trace, GameConfig config)
    : scripts_(gameScripts()), store_(store), trace_(trace), config_(std::move(config)),
      bakedFolders_(bakedFolders(config_.assets)),
      ownNavMeshes_(config_.navMeshes ? std::vector<fs::path>{} : bakedFolders_) {}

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
    c.device = gameDevice();
    c.navMeshes = &navMeshes();
    if (config_.sceneBakes) c.bakedScenes = bakedFolders_;
    rt_ = std::make_unique<Runtime>(scripts_, store_, trace_, c);
    if (config_.listens) rt_->output().listen(); // before the scene loads: its autoplay clips
    ++boots_;
    std::vector<std::string> problems = rt_->loadScene(0);
    trace_.flush();
    // After a failed load running() is false, and a later quit() does nothing.
    if (!problems.empty()) rt_.reset();
    return problems;
}

std::vector<std::string> GameHost::restart() {
    return boot();
}

// Does nothing without a runtime, so repeated calls are fine. The listener is told between the
// runtime's quit and its destruction, the last moment its output can be read.
void GameHost::quit() {
    if (!rt_) return;
    rt_->quit();
    if (listener_) listener_->runtimeEnding();
    rt_.reset();
}

void GameHost::call(Script& target, const OperationRef& op) {
    rt_->call(target, op, target.className());
    rt_->applyPendingScene();
    trace_.flush();
}

bool GameHost::click(Object& o) {
    Button* b = o.button();
    if (!b || o.gone() || !o.activeInHierarchy()) return false;
    // Traced before the operation runs, so the click stands above what the operation itself
    // writes.
    if (trace_.on()) trace_.line("click", o.name(), b->binding);
    b->operation(*b->target);
    rt_->applyPendingScene();
    trace_.flush();
    return true;
}

} // namespace village
