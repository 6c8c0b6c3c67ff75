/*
 * Plays scenario files one after another, each with its own GameHost and ScenarioPlayer, and folds
 * the outcomes into two counts and one exit status, the worst one seen. The trace and the
 * navigation meshes serve all the files, and so does the store when one is named; otherwise each
 * file gets a temporary store. A file that cannot be read counts as failed and the run goes on.
 * The command line part only fills the options and starts this loop.
 */
#include "app/run_command.h"

#include "app/command_line.h"
#include "app/game_host.h"
#include "app/scenario.h"
#include "app/scenario_commands.h"
#include "app/scenario_player.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace village {

namespace fs = std::filesystem;

int runScenarios(const RunOptions& options, const std::vector<std::string>& files,
                 std::ostream& out, std::ostream& err) {
    // Declared before trace and so destroyed after it: the stream must outlive the Trace that
    // writes to it.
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
    // Made only when the caller brought no cache. config keeps a plain pointer to it, so it has to
    // live as long as the loop below.
    if (!options.navMeshes) ownNavMeshes.emplace(bakedFolders(options.assets));
    config.navMeshes = options.navMeshes ? options.navMeshes : &*ownNavMeshes;
    config.sceneBakes = options.sceneBakes;

    int passed = 0, failed = 0, status = 0;
    // With a named store, all the files work on this one, so what one scenario saves is there for
    // the next.
    std::optional<GameStore> shared;
    if (options.store) shared = GameStore::file(*options.store, &err);
    for (const std::string& file : files) {
        const std::optional<Scenario> read = readScenarioFile(file, err);
        if (!read) {
            ++failed;
            // 2 is the highest status described for a run, so a plain assignment cannot hide a
            // worse one.
            status = 2;
            continue;
        }
        const Scenario& scenario = *read;

        // Declared inside the loop and before host: each file starts with a new store, and that
        // store outlives the game using it.
        std::optional<GameStore> own;
        if (!shared) own = GameStore::temporary(&err);
        GameStore& store = shared ? *shared : *own;
        // The heading goes straight to the stream, past trace, so trace is flushed first to keep
        // the lines in order.
        if (traceOut) {
            trace.flush();
            *traceOut << "# " << file << "\n";
        }
        // One Trace serves every file, so its clock is put back before the next game is built.
        trace.setTime(0);
        GameHost host(store.store(), trace, config);
        ScenarioPlayer player(host);
        // isatty looks at the process's standard error, which says nothing about another stream
        // passed as err. Both tests must hold, so captured or redirected output gets no progress.
        if (&err == &std::cerr && ::isatty(STDERR_FILENO)) player.setProgress(&err);
        const int outcome = player.playAndTell(scenario, out, err);
        // Every outcome other than 0 counts as failed, while the status keeps the highest:
        // outcomes 0, 2 and 1 give "1 passed, 2 failed" and status 2.
        ++(outcome == 0 ? passed : failed);
        status = std::max(status, outcome);
        trace.flush();
    }
    out << passed << " passed, " << failed << " failed\n";
    if (traceOut && !traceOut->flush()) {
        // A full disk or a closed pipe: a trace cut short is no trace. One more byte asks the
        // system why.
        traceOut->clear();
        // Zeroed so that an older error is not taken for the cause. If it is still 0 after the
        // write, no reason is known and the brackets are left out.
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

int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    RunOptions o;
    o.assets = defaultAssets();
    std::vector<std::string> files;
    const auto app = cli::command(
        "village run",
        "Plays each scenario file in a fresh game (scene 0 loaded, no frame run yet) on the\n"
        "simulated clock and checks its expectations. Prints one line per failed check and\n"
        "\"N passed, M failed\".",
        "exit status: 0 every check held, 1 a check failed, 2 a file or the scene could not be "
        "used\n\n"
        "scenario commands, one a line (# starts a comment; a text in double quotes, with \\\"\n"
        "and \\\\ inside; OP is one of == != < <= > >=; OBJECT a scene object's name or a\n"
        "SCRIPT.FIELD holding one):\n" +
            scenarioCommandSummary());
    app->add_option("FILE.scn", files, "the scenario files, each in a fresh game")
        ->type_name("")
        ->required();
    cli::addGameOptions(*app, {&o.seed, &o.store, &o.trace, &o.developer, &o.assets},
                        "a fresh one, removed after");
    app->add_option("--fps", o.fps, "frames per simulated second (default 50)")
        ->type_name("N")
        ->check(cli::wholeNumber(1, 1000));
    // Help and mistakes in the options end here, before any file is opened.
    if (const std::optional<int> done = cli::parse(*app, args, out, err)) return *done;
    return runScenarios(o, files, out, err);
}

} // namespace village
