#pragma once
// Plays one parsed scenario on a game host: runs its commands in order, each by its entry in
// the command table, and turns what goes wrong into the run's two kinds of outcome.

#include "app/game_host.h"
#include "app/scenario.h"
#include "engine/input.h"
#include "engine/script.h"
#include "engine/time.h"

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

namespace village {

class Animator;
class Clip;
class FirstPersonController;
class Object;

// A scenario that cannot go on: a bad name, a hidden button, a bad scene. Exit status 2.
struct Unusable {
    std::string what;
};
// A check that did not hold. Exit status 1.
struct Failed {
    std::string what;
};

class ScenarioPlayer {
public:
    explicit ScenarioPlayer(GameHost& host) : host_(host) {}

    // Boots the game and plays the scenario; throws Unusable or Failed. The game is quit at
    // the end either way.
    void play(const Scenario& s);
    // The same, its outcome as an exit status: 0 every check held, 1 a check failed (said on
    // out), 2 the scenario could not go on (said on err).
    int playAndTell(const Scenario& s, std::ostream& out, std::ostream& err);

    // ---- Played a frame at a time, by a host's own loop (the desktop game)

    struct Outcome {
        int status = 0;      // as playAndTell's
        std::string message; // the failed check (status 1) or what stopped it (status 2)
    };
    // Boots the game for the scenario, which outlives the playing; no command has run yet.
    // False when the game could not boot (outcome() says why).
    bool begin(const Scenario& s);
    // The commands up to the next frame the scenario asks for, and that frame: true while the
    // scenario goes on, false once it ended (the game is quit then; outcome() says how).
    bool next();
    const Outcome& outcome() const { return outcome_; }

    // ---- For the commands that take frames: next() runs them one by one.

    void runFrames(long long n);
    void runUntil(Time until); // or until the game quits
    void pressKey(Key k);      // held for one frame

    // ---- For the commands' effects

    Runtime& rt() { return host_.runtime(); }
    GameHost& host() { return host_; }
    const std::string& where() const { return where_; }

    void frame(); // one frame; a fault of the game stops the scenario
    // A long wait or run of frames says how far it got, about once a second of real time,
    // when there is somewhere to say it (standard error on a terminal).
    void setProgress(std::ostream* out) { progress_ = out; }
    void showProgress(long long done, long long total);
    void restart();
    void call(Script& s, const OperationRef& op); // between frames, as a button would

    [[noreturn]] void unusable(const std::string& what) const;
    [[noreturn]] void fail(const std::string& expected, const std::string& got) const;

    // Names as a scenario writes them.
    struct Path {
        Script* script = nullptr;
        std::optional<FieldRef> field; // none: SCRIPT.gameObject
    };
    Script& script(const std::string& className);
    Path path(const std::string& text);
    Object& object(const std::string& word); // a PATH holding an object or component, or a name
    Clip& clip(const std::string& word);
    Animator& animator(const std::string& word);
    FirstPersonController& player();
    Object& frontVolume();

    // As the physics would report it: nothing for a hidden or destroyed volume or body.
    void contact(bool entered, Object& volume, Object& other);
    // Places the player so that the next fixed steps find the front volume touching target.
    void goTo(Object& target);

private:
    void boot();
    void checkFaults();
    bool advance(); // next(), its stops thrown
    bool runOwed(); // one frame of what the last command asked for; false when it is done
    template <class F> void guarded(F&& f);

    // The frames the command at hand still asks for.
    struct Owed {
        enum class Kind : std::uint8_t { none, frames, until, press } kind = Kind::none;
        long long left = 0, total = 0;
        Time start = 0, until = 0;
        Key key = Key::T;
    };

    const Scenario* scenario_ = nullptr;
    std::size_t at_ = 0; // the next command
    Owed owed_;
    Outcome outcome_;

    GameHost& host_;
    std::string where_;
    std::ostream* progress_ = nullptr;
    long long sinceProgress_ = 0;
    std::chrono::steady_clock::time_point lastProgress_{};
};

} // namespace village
