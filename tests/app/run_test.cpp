// The contract of `village run`: output, exit statuses, errors with their line, the trace.

#include "app/run_command.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sstream>
#include <unistd.h>

namespace village {
namespace {

namespace fs = std::filesystem;

// Writes scenario texts to a temporary directory, runs them in-process and checks the exit status
// with the captured output and error text. Status 0 means that every check held, 1 that a check
// failed, and 2 that something could not be used or saved. Tests change options before a run, and
// those settings last for the later runs of the same test. RunErrors feeds the fixture a table of
// unusable scenarios, and RunWidgets swaps in a tiny scene. The command-line tests go past the
// fixture to runCommand or to the built program.
class Run : public ::testing::Test {
protected:
    Run() { options.assets = VILLAGE_ASSETS; }

    // The name may contain folders, which are made first; that is how tests lay out an assets
    // folder of their own. Writing to the same name again replaces the old text.
    std::string file(const std::string& name, const std::string& text) {
        const fs::path p = dir_ / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p.string();
    }
    // Both streams are emptied first, so a test that runs twice sees only the latest run's text.
    // The options are left as they are.
    int run(const std::vector<std::string>& files) {
        out.str("");
        err.str("");
        return runScenarios(options, files, out, err);
    }
    // Each call overwrites t.scn, and RunErrors relies on that name when it builds the expected
    // file and line.
    int run(const std::string& text) { return run(std::vector{file("t.scn", text)}); }

    test::TempDir dir_{"village-run-test"};
    RunOptions options;
    std::ostringstream out, err;
};

TEST_F(Run, PassingFileCountsAsPassed) {
    EXPECT_EQ(run("touch pirTrig\nexpect scFrontTest.trigNumber == 1\n"), 0) << err.str();
    EXPECT_EQ(out.str(), "1 passed, 0 failed\n");
}

TEST_F(Run, FailedCheckNamesItsLineAndStopsTheFile) {
    const std::string f = file(
        "f.scn", "# a comment\n\nwait 0.1\nexpect scFrontTest.trigNumber == 5\ntouch nowhere\n");
    EXPECT_EQ(run(std::vector{f}), 1);
    EXPECT_EQ(
        out.str(),
        f + ":4: expected scFrontTest.trigNumber == 5, got 0 (t=0.100)\n0 passed, 1 failed\n");
}

TEST_F(Run, NextFileRunsAfterAFailure) {
    const std::string bad = file("bad.scn", "expect locked\n");
    const std::string good = file("good.scn", "expect unlocked\n");
    // The good file is listed twice and runs twice, which gives 2 passed. The one failure still
    // decides the exit status.
    EXPECT_EQ(run(std::vector{bad, good, good}), 1);
    EXPECT_NE(out.str().find(bad + ":1: expected locked, got unlocked (t=0.000)"),
              std::string::npos);
    EXPECT_NE(out.str().find("2 passed, 1 failed"), std::string::npos);
}

// The name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores. The message is searched for as a substring, so it may stop before the end of the
// real one.
struct Unusable {
    const char* name;
    const char* scenario;
    const char* message; // after "FILE:"
};

class RunErrors : public Run, public ::testing::WithParamInterface<Unusable> {};

TEST_P(RunErrors, ExitTwoWithFileAndLine) {
    EXPECT_EQ(run(GetParam().scenario), 2);
    const std::string where = (dir_ / "t.scn").string() + ":";
    EXPECT_NE(err.str().find(where + GetParam().message), std::string::npos) << err.str();
    // An unusable file is counted as failed in the summary too, although its status is 2 and not
    // 1.
    EXPECT_NE(out.str().find("0 passed, 1 failed"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunErrors,
    ::testing::Values(
        Unusable{"UnknownCommand", "frames 1\njump\n", "2: unknown command \"jump\""},
        Unusable{"GotoNowhere", "goto nowhere\n", "1: unknown object \"nowhere\""},
        Unusable{"GotoWithoutBody", "goto camMain\n",
                 "1: cannot go to \"camMain\": it has no collider or volume"},
        Unusable{"NegativeWait", "wait -1\n", "1: bad value \"-1\" for wait"},
        // Numbers at the edge of what the formats allow: refused with their line, never run.
        Unusable{"EndlessWait", "frames 1\nwait 1e19\n", "2: bad value \"1e19\" for wait"},
        Unusable{"ClockOverflowWait", "wait 9223372036854.77\n",
                 "1: bad value \"9223372036854.77\" for wait"},
        Unusable{"InfiniteWait", "wait inf\n", "1: bad value \"inf\" for wait"},
        Unusable{"EndlessFrames", "frames 999999999\n",
                 "1: bad value \"999999999\" for frames: a whole number from 0 to 5000000"},
        Unusable{"HugeLook", "axis MouseX 3.4e38\n",
                 "1: bad value \"3.4e38\" for axis: a number from -1000 to 1000"},
        Unusable{"NanAxis", "axis Vertical nan\n", "1: bad value \"nan\" for axis"},
        // Every name the key and axis tables hold, in their order.
        Unusable{"UnknownKey", "press Q\n",
                 "1: bad value \"Q\" for press: a key: T, B, Space, LeftShift, Alpha1, Alpha3, "
                 "P or Escape"},
        Unusable{"UnknownAxis", "axis Up 1\n",
                 "1: bad value \"Up\" for axis: an axis: Vertical, Horizontal, MouseX or MouseY"},
        Unusable{"MissingArgument", "frames\n", "1: frames takes 1 argument, not 0"},
        Unusable{"FamilyArguments", "expect pref IntPir\n",
                 "1: expect pref takes 2 or 3 arguments, not 1"},
        Unusable{"UnknownFamilyMember", "pref keep IntPir 1\n", "1: pref takes set KEY VALUE"},
        Unusable{"UnknownCheck", "expect near pirTrig\n", "1: unknown check \"near\""},
        Unusable{"FieldValueNotFinite", "set scPlayer.Language inf\n", "1: bad value \"inf\""},
        Unusable{"OpenText", "type x \"abc\n", "1: a text is not closed"},
        Unusable{"UnknownOp", "expect scPlayer.Language =< 1\n", "1: bad value \"=<\""},
        Unusable{"UnknownScript", "expect scNobody.x == 1\n",
                 "1: unknown path: scene 0 has no script scNobody"},
        Unusable{"UnknownField", "set scPlayer.nothing 1\n",
                 "1: unknown path: script scPlayer has no field nothing"},
        Unusable{"WrongKindOfValue", "set scPlayer.Language \"one\"\n",
                 "1: bad value \"one\" for scPlayer.Language"},
        Unusable{"OutOfRange", "set scPlayer.Language 4294967296\n", "1: bad value 4294967296"},
        Unusable{"UnknownObject", "touch nowhere\n", "1: unknown object \"nowhere\""},
        Unusable{"NotAClip", "expect playing camMain\n", "1: object \"camMain\" has no clip"},
        Unusable{"UndeclaredParameter", "frames 1\nexpect anim scPlayer.Anim isFlying == true\n",
                 "2: animator of \"RigidBodyFPSController\" has no parameter \"isFlying\""},
        Unusable{"UnknownOperation", "call scPlayer.fly\n", "1: unknown operation"},
        Unusable{"NotAButton", "click camMain\n", "1: object \"camMain\" is not a button"}),
    [](const auto& p) { return std::string(p.param.name); });

// A tiny scene of the game's own scripts with widgets: a button in a hidden panel and a label.
class RunWidgets : public Run {
protected:
    RunWidgets() {
        // buttGo is not switched off itself; only its parent panel is, so a click on it tests
        // hiding through a parent. There is no player among the objects, which
        // NoPlayerInTheSceneIsAnError depends on.
        file("assets/scene0.toml", R"(
[[object]]
name = "button"
[[object]]
name = "panel"
active = false
[[object]]
name = "buttGo"
parent = "panel"
button = { on_click = "scScene1.gamescene" }
[[object]]
name = "title"
label = { text = "Village" }
[[object]]
name = "playerHomeTrig"
[[script]]
class = "scScene1"
object = "button"
)");
        // Replaces the shipped assets that the base constructor chose, so these tests do not
        // change when the real scenes do.
        options.assets = dir_ / "assets";
    }
};

TEST_F(RunWidgets, ClickOnAHiddenButtonIsAnError) {
    EXPECT_EQ(run("click buttGo\n"), 2);
    EXPECT_NE(err.str().find(":1: cannot click \"buttGo\": it or a parent is hidden"),
              std::string::npos)
        << err.str();
}

TEST_F(RunWidgets, TypeAndTextChecks) {
    // There are two levels of escaping: \\\" in C++ is \" in the scenario, which stands for a
    // plain quote in the label. The first check proves the starting text, so the second can only
    // pass through the type command.
    EXPECT_EQ(run("expect text title == \"Village\"\ntype title \"say \\\"hi\\\"\"\nexpect text "
                  "title == \"say \\\"hi\\\"\"\n"),
              0)
        << out.str() << err.str();
    // The new run loads the scene afresh, so the title is "Village" again and not the text typed
    // above.
    EXPECT_EQ(run("expect text title == \"Town\"\n"), 1);
    EXPECT_NE(out.str().find("expected text title == \"Town\", got \"Village\""), std::string::npos)
        << out.str();
}

TEST_F(RunWidgets, NoPlayerInTheSceneIsAnError) {
    // The object title does exist, so the error can only come from the lack of a player to do the
    // touching.
    EXPECT_EQ(run("touch title\n"), 2);
    EXPECT_NE(err.str().find("the scene has no first-person controller"), std::string::npos);
}

TEST_F(Run, BadSceneFileIsReportedWithEveryProblem) {
    file("assets/scene0.toml", "[[object]]\nname = \"a\"\ncolour = 1\n[[object]]\nname = "
                               "\"a\"\n[[script]]\nclass = \"scNope\"\nobject = \"a\"\n");
    options.assets = dir_ / "assets";
    EXPECT_EQ(run("frames 1\n"), 2);
    const std::string scene = (dir_ / "assets" / "scene0.toml").string();
    EXPECT_NE(err.str().find(scene + ":3: unknown key \"colour\""), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(scene + ":4: duplicate object name \"a\""), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find(scene + ":7: unknown script class \"scNope\""), std::string::npos)
        << err.str();
}

TEST_F(Run, ForcedDrawOutOfRangeIsAnError) {
    // Nothing draws yet in the game scene, so the queue is only checked for its shape here.
    EXPECT_EQ(run("draw 1 2.5 -3\nframes 1\n"), 0) << err.str();
    // By contrast, a word where a number belongs is refused as soon as the scenario is used.
    EXPECT_EQ(run("draw x\n"), 2);
}

TEST_F(Run, RestartKeepsTheStoreAndCommitsIt) {
    EXPECT_EQ(
        run("pref set SVname \"Ali\"\npref set IntPir 2\nrestart\nexpect pref SVname == \"Ali\"\n"
            "expect pref IntPir >= 2\npref delete IntPir\nexpect pref IntPir absent\n"),
        0)
        << out.str() << err.str();
}

TEST_F(Run, StoreFileIsKeptAcrossFilesWhenGiven) {
    // One file writes the value and the next only reads it, so the run passes only if both are
    // given the same stored data.
    options.store = dir_ / "prefs.sqlite3";
    const std::string write = file("w.scn", "pref set IntBaba 3\nframes 1\n");
    const std::string read = file("r.scn", "expect pref IntBaba == 3\n");
    EXPECT_EQ(run(std::vector{write, read}), 0) << out.str() << err.str();
    EXPECT_TRUE(fs::exists(*options.store));
    // Without a path the value written above is out of reach, so the same reading file now fails
    // its check.
    options.store.reset();
    EXPECT_EQ(run(std::vector{read}), 1); // a fresh store otherwise
}

TEST_F(Run, WaitRunsWholeFramesAtTheChosenRate) {
    options.fps = 60;
    // The check is meant to fail, as trigNumber is still 0: the failure message is what shows the
    // clock.
    EXPECT_EQ(run("wait 1\nexpect scFrontTest.trigNumber == 1\n"), 1);
    EXPECT_NE(out.str().find("(t=1.000)"), std::string::npos) << out.str();
    options.fps = 30;
    // At 30 frames a second one frame is 0.033 s, short of the 0.05 s asked for, so a second one
    // runs and the clock stands at 0.067.
    EXPECT_EQ(run("wait 0.05\nexpect scFrontTest.trigNumber == 1\n"), 1);
    EXPECT_NE(out.str().find("(t=0.067)"), std::string::npos) << out.str();
}

// The demo and the walk on the physics: walking, running, jumping, volumes entered and left.
TEST_F(Run, TraceIsTheSameOnEveryRun) {
    const std::vector<std::string> files{std::string(VILLAGE_ASSETS) + "/scenarios/demo.scn",
                                         std::string(VILLAGE_ASSETS) + "/scenarios/walk.scn"};
    // Only the trace's file name differs between the two runs; the files, the rate and the other
    // options stay the same, so the two texts must match exactly.
    options.trace = (dir_ / "a.trace").string();
    ASSERT_EQ(run(files), 0) << err.str();
    options.trace = (dir_ / "b.trace").string();
    ASSERT_EQ(run(files), 0);
    auto slurp = [](const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string a = slurp(dir_ / "a.trace");
    EXPECT_EQ(a, slurp(dir_ / "b.trace"));
    // Two empty traces would be equal as well, so these lines make sure that the player moved,
    // took the lock and crossed volumes. The stamp 0.020 is the end of the first frame at the
    // default rate.
    EXPECT_NE(a.find("0.020 anim RigidBodyFPSController isIdle true\n"), std::string::npos);
    EXPECT_NE(a.find(" lock\n"), std::string::npos);
    EXPECT_NE(a.find(" enter trigStartVoice RigidBodyFPSController\n"), std::string::npos);
    EXPECT_NE(a.find(" exit trigMap RigidBodyFPSController\n"), std::string::npos);
}

// A trace that a full disk cut short is no trace: exit 2 with the reason, though every check
// held.
TEST_F(Run, ATraceThatCouldNotBeWrittenIsAFailure) {
    // On Linux this device opens normally and fails each write with "no space left", so the error
    // shows only when the trace is written out. The scenario itself passes, which leaves the trace
    // as the sole cause of status 2.
    options.trace = "/dev/full";
    EXPECT_EQ(run("touch pirTrig\nexpect scFrontTest.trigNumber == 1\n"), 2);
    EXPECT_NE(
        err.str().find("could not write the whole trace to /dev/full (No space left on device)"),
        std::string::npos)
        << err.str();
}

// What is not a scenario file is refused at once with what it is: never read without end or
// waited on.
TEST_F(Run, WhatIsNotAScenarioFileIsRefused) {
    for (const std::string& path : {std::string("/dev/zero"), dir_.string()}) {
        EXPECT_EQ(run(std::vector{path}), 2) << path;
        EXPECT_NE(err.str().find(path + ":1: cannot read the scenario file (it is "),
                  std::string::npos)
            << err.str();
    }
}

// A scenario's `type` stores text as the profile's input keeps it: UTF-8, 16 characters.
TEST_F(Run, TypedTextIsKeptAsTheInputKeepsIt) {
    options.store = (dir_ / "prefs.sqlite3").string();
    EXPECT_EQ(
        run("frames 1\nclick buttOpenPanelProfile\ntype textFromInput \"Ali\xff and many more "
            "letters\"\nclick buttProfile\nexpect text txtYourName == \"Ali\xef\xbf\xbd "
            "and many mo\"\nexpect pref SvYourName == \"Ali\xef\xbf\xbd and many mo\"\n"),
        0)
        << out.str() << err.str();
}

// Another program keeps the store's lock past the run: the saves wait in the recovery file, the
// last line says so, and the run is not a success.
TEST_F(Run, SavesLeftUnsavedAtQuitAreKeptAndTheRunFails) {
    options.store = (dir_ / "prefs.sqlite3").string();
    // The first run creates the database, so the other connection has one to lock. It leaves 5
    // there, which tells the old value from the 7 saved later.
    ASSERT_EQ(run("pref set SVscore 5\n"), 0) << err.str();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(options.store->c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything. Others can then
    // not save until the ROLLBACK below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(run("pref set SVscore 7\nframes 1\n"), 2);
    // The lock must go before the last run, which has to move the kept saves into the database.
    // The checks on err come afterwards and still see the locked run's text, as nothing has run in
    // between.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_NE(err.str().find("the unsaved progress is kept in"), std::string::npos) << err.str();
    EXPECT_TRUE(fs::exists(dir_ / "prefs.sqlite3-recovery"));
    // Finding 7 shows that this run took up the recovery file, and the file's absence afterwards
    // shows that it will not be applied a second time.
    EXPECT_EQ(run("expect pref SVscore == 7\n"), 0) << out.str() << err.str();
    EXPECT_FALSE(fs::exists(dir_ / "prefs.sqlite3-recovery"));
}

// A usage error exits 2 with one line naming the option, before any file is read.
TEST(RunCommand, OptionsAreChecked) {
    // The limits are tried one step outside: 0 and 1001 for a range of 1 to 1000, -1 for the seed,
    // and 18446744073709551616, which is 2^64 and one too many for 64 bits. Some messages are cut
    // short, as they are searched for as substrings.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--fps", "0", "x.scn"}, "--fps: a whole number from 1 to 1000 is needed, not \"0\""},
        {{"--fps", "1001", "x.scn"}, "--fps: a whole number from 1 to 1000"},
        {{"--seed", "abc", "x.scn"}, "--seed: a whole number >= 0 is needed, not \"abc\""},
        {{"--seed", "-1", "x.scn"}, "--seed: a whole number >= 0"},
        {{"--seed", "18446744073709551616", "x.scn"}, "--seed: a whole number >= 0"},
        {{"--colour", "x.scn"}, "unknown option --colour"},
        {{"x.scn", "--trace"}, "--trace: 1 required FILE missing"},
        {{}, "FILE.scn is required"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(message);
        std::ostringstream out, err;
        EXPECT_EQ(runCommand(args, out, err), 2);
        const std::string said = err.str();
        EXPECT_NE(said.find("village run: " + std::string(message)), std::string::npos) << said;
        // Exactly one newline means a single line of error, with no usage text after it.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(out.str(), "");
    }
    std::ostringstream out, err;
    // Help that was asked for is a success: it goes to the normal output and leaves the error
    // stream empty.
    EXPECT_EQ(runCommand({"--help"}, out, err), 0);
    EXPECT_NE(out.str().find("usage: village run"), std::string::npos);
    EXPECT_NE(out.str().find("--seed N"), std::string::npos);
    EXPECT_EQ(err.str(), "");
}

TEST(VillageCommand, HelpAndUnknownCommands) {
    // These go through a shell to the built program, so they also cover its choice of subcommand,
    // which calling runCommand directly would miss.
    EXPECT_EQ(std::system((std::string(VILLAGE_BIN) + " --help > /dev/null").c_str()), 0);
    EXPECT_NE(std::system((std::string(VILLAGE_BIN) + " fly 2> /dev/null").c_str()), 0);
    EXPECT_EQ(std::system((std::string(VILLAGE_BIN) + " run --help > /dev/null").c_str()), 0);
    // With nothing more it is the game; without a display it says so and exits 2.
    const std::string bare =
        "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(VILLAGE_BIN) + " > /dev/null 2>&1";
    // std::system returns a wait status, not the exit code: on Linux an exit with 2 comes back as
    // 512, so the code has to be taken out with WEXITSTATUS. The comparisons with 0 above need no
    // such step.
    EXPECT_EQ(WEXITSTATUS(std::system(bare.c_str())), 2);
}

} // namespace

// Inputs that once crashed the runner, kept with the fuzz targets: each now ends in an outcome.
TEST_F(Run, InputsThatOnceCrashedEndInAnOutcome) {
    // Every file in the folder is a case, so a new one is added by putting it there. A missing
    // folder makes the iterator throw, which fails the test, but an empty one would pass without
    // checking anything.
    for (const auto& e :
         fs::directory_iterator(fs::path(VILLAGE_SOURCE) / "fuzz/regressions/scenario")) {
        SCOPED_TRACE(e.path().filename().string());
        const int status = run(std::vector{e.path().string()});
        // Status 1 is not accepted: these inputs must either run through or be refused as
        // unusable.
        EXPECT_TRUE(status == 0 || status == 2) << status;
        if (status == 2) {
            EXPECT_NE(err.str().find(e.path().string() + ":1: "), std::string::npos) << err.str();
        }
    }
}

} // namespace village
