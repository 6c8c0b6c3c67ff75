#include "app/run_command.h"

#include "app/game_host.h"
#include "app/scenario.h"
#include "app/scenario_player.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace village {

namespace fs = std::filesystem;

int runScenarios(const RunOptions& options, const std::vector<std::string>& files,
                 std::ostream& out, std::ostream& err) {
    std::ofstream traceFile;
    Trace trace;
    std::ostream* traceOut = nullptr;
    if (options.trace) {
        if (*options.trace == "-")
            traceOut = &out;
        else {
            traceFile.open(*options.trace, std::ios::binary | std::ios::trunc);
            if (!traceFile) {
                err << "village run: cannot write the trace to " << *options.trace << "\n";
                return 2;
            }
            traceOut = &traceFile;
        }
        trace.setSink(traceOut);
    }

    GameConfig config;
    config.assets = options.assets;
    config.fps = options.fps;
    config.seed = options.seed;
    config.developer = options.developer;
    config.notices = &err;
    // Built or read once, walked on by every file's game.
    std::optional<NavMeshCache> ownNavMeshes;
    if (!options.navMeshes) ownNavMeshes.emplace(bakedFolders(options.assets));
    config.navMeshes = options.navMeshes ? options.navMeshes : &*ownNavMeshes;
    config.sceneBakes = options.sceneBakes;

    int passed = 0, failed = 0, status = 0;
    std::optional<GameStore> shared;
    if (options.store) shared = GameStore::file(*options.store, &err);
    for (const std::string& file : files) {
        const std::optional<Scenario> read = readScenarioFile(file, err);
        if (!read) {
            ++failed;
            status = 2;
            continue;
        }
        const Scenario& scenario = *read;

        std::optional<GameStore> own;
        if (!shared) own = GameStore::temporary(&err);
        GameStore& store = shared ? *shared : *own;
        if (traceOut) {
            trace.flush();
            *traceOut << "# " << file << "\n";
        }
        trace.setTime(0);
        GameHost host(store.store(), trace, config);
        ScenarioPlayer player(host);
        if (&err == &std::cerr && ::isatty(STDERR_FILENO)) player.setProgress(&err);
        const int outcome = player.playAndTell(scenario, out, err);
        ++(outcome == 0 ? passed : failed);
        status = std::max(status, outcome);
        trace.flush();
    }
    out << passed << " passed, " << failed << " failed\n";
    if (traceOut && !traceOut->flush()) {
        // A full disk or a closed pipe: a trace cut short is no trace. One more byte asks the
        // system why.
        traceOut->clear();
        errno = 0;
        traceOut->put('\n').flush();
        err << "village run: could not write the whole trace to " << *options.trace;
        if (errno != 0) err << " (" << std::strerror(errno) << ")";
        err << "\n";
        status = std::max(status, 2);
    }
    // The store's own line has said where the unsaved progress went.
    if (shared && shared->store().hasUnsavedWrites()) status = std::max(status, 2);
    return status;
}

namespace {

const char* kRunHelp = R"(usage: village run [options] FILE.scn [FILE.scn ...]

Plays each scenario file in a fresh game (scene 0 loaded, no frame run yet) on the simulated
clock and checks its expectations. Prints one line per failed check and "N passed, M failed".

options:
  --seed N        seed of the random source (default 1)
  --fps N         frames per simulated second (default 50)
  --store PATH    use this preference-store file and keep it (default: a fresh temporary store)
  --trace FILE    write the trace there, "-" for standard output (default: none)
  --dev           developer mode: the developer keys work
  --assets DIR    read the scene files from DIR (default: the game's own assets)
  --help          show this text

exit status: 0 every check held, 1 a check failed, 2 a file or the scene could not be used
)";

bool parseUnsigned(const std::string& s, std::uint64_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

} // namespace

int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    RunOptions o;
    o.assets = defaultAssets();
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                err << "village run: " << a << " needs " << what << "\n";
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--help" || a == "-h") {
            out << kRunHelp;
            return 0;
        } else if (a == "--seed") {
            const std::string* v = value("a number");
            if (!v) return 2;
            if (!parseUnsigned(*v, o.seed)) {
                err << "village run: --seed takes a whole number >= 0, not \"" << *v << "\"\n";
                return 2;
            }
        } else if (a == "--fps") {
            const std::string* v = value("a number");
            if (!v) return 2;
            std::uint64_t fps = 0;
            if (!parseUnsigned(*v, fps) || fps < 1 || fps > 1000) {
                err << "village run: --fps takes a whole number from 1 to 1000, not \"" << *v
                    << "\"\n";
                return 2;
            }
            o.fps = static_cast<int>(fps);
        } else if (a == "--store") {
            const std::string* v = value("a file");
            if (!v) return 2;
            o.store = *v;
        } else if (a == "--trace") {
            const std::string* v = value("a file or -");
            if (!v) return 2;
            o.trace = *v;
        } else if (a == "--assets") {
            const std::string* v = value("a folder");
            if (!v) return 2;
            o.assets = *v;
        } else if (a == "--dev") {
            o.developer = true;
        } else if (a.size() > 1 && a[0] == '-') {
            err << "village run: unknown option " << a << " (see village run --help)\n";
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        err << "village run: no scenario file given (see village run --help)\n";
        return 2;
    }
    return runScenarios(o, files, out, err);
}

} // namespace village
