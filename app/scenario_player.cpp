/*
 * Steps through a scenario's commands and runs the frames they ask for. A command that needs
 * frames only records them in owed_; advance pays that debt one frame at a time before it starts
 * the next command. play drives this to the end in one go, while begin and then repeated calls of
 * next let the caller set the pace and leave the result in outcome_. Problems travel as thrown
 * Failed or Unusable, and become the codes 1 and 2 only in playAndTell, begin and next. The
 * scenario is held by pointer, so it must outlive the run.
 */
#include "app/scenario_player.h"

#include "app/scenario_commands.h"
#include "app/spot.h"
#include "engine/controller.h"
#include "engine/object.h"

namespace village {

// Returns 0 when the commands ran to the end, 1 for a check that failed, told on out, and 2 for a
// scenario that could not be carried out, told on err.
int ScenarioPlayer::playAndTell(const Scenario& s, std::ostream& out, std::ostream& err) {
    try {
        play(s);
        return 0;
    } catch (const Failed& f) {
        out << f.what << "\n";
        return 1;
    } catch (const Unusable& u) {
        err << u.what << "\n";
        return 2;
    }
}

void ScenarioPlayer::play(const Scenario& s) {
    scenario_ = &s;
    at_ = 0;
    owed_ = {};
    // Boots before the guard object exists, so a boot that throws is not followed by quit. From
    // then on its destructor quits the host, also when advance throws.
    boot();
    struct QuitAtEnd {
        GameHost& h;
        ~QuitAtEnd() { h.quit(); }
    } quitAtEnd{host_};
    while (advance()) {
    }
}

bool ScenarioPlayer::begin(const Scenario& s) {
    scenario_ = &s;
    at_ = 0;
    owed_ = {};
    outcome_ = {};
    try {
        boot();
    } catch (const Unusable& u) {
        outcome_ = {2, u.what};
        return false;
    }
    return true;
}

// True after a frame has run, false once the scenario is over. A normal end leaves outcome_ as
// begin reset it; the host is quit either way.
bool ScenarioPlayer::next() {
    try {
        if (advance()) return true;
    } catch (const Failed& f) {
        outcome_ = {1, f.what};
    } catch (const Unusable& u) {
        outcome_ = {2, u.what};
    }
    host_.quit();
    return false;
}

// Whatever the game or the engine threw stops this file, naming its line.
template <class F> void ScenarioPlayer::guarded(F&& f) {
    // Failed and Unusable pass unchanged, as unusable and fail have already put the line into
    // their text. Other standard exceptions get it added here.
    try {
        f();
    } catch (const Failed&) {
        throw;
    } catch (const Unusable&) {
        throw;
    } catch (const std::exception& e) {
        throw Unusable{where_ + ": " + e.what()};
    }
}

// Returns after one frame at most. Commands that owe no frames run one after another within the
// same call.
bool ScenarioPlayer::advance() {
    for (;;) {
        if (owed_.kind != Owed::Kind::none) {
            bool ran = false;
            guarded([&] { ran = runOwed(); });
            if (ran) return true;
            owed_ = {};
            checkFaults(); // after the command, as after any other
            continue;
        }
        if (at_ == scenario_->commands.size()) return false;
        const Command& c = scenario_->commands[at_++];
        where_ = scenario_->path + ":" + std::to_string(c.line);
        guarded([&] { c.entry->run(*this, c); });
        // With frames owed the check waits: frame makes it after each one, and the branch above
        // once more when the debt is paid.
        if (owed_.kind == Owed::Kind::none) checkFaults();
    }
}

void ScenarioPlayer::runFrames(long long n) {
    owed_ = {};
    owed_.kind = Owed::Kind::frames;
    owed_.left = owed_.total = n;
}

// Ends with the first frame that brings the clock to until or past it: "wait 2" at t = 3 runs
// while the time is below 5.
void ScenarioPlayer::runUntil(Time until) {
    owed_ = {};
    owed_.kind = Owed::Kind::until;
    owed_.start = rt().now();
    owed_.until = until;
}

void ScenarioPlayer::pressKey(Key k) {
    rt().input().setHeld(k, true);
    owed_ = {};
    owed_.kind = Owed::Kind::press;
    owed_.key = k;
}

bool ScenarioPlayer::runOwed() {
    switch (owed_.kind) {
    case Owed::Kind::none:
        return false;
    case Owed::Kind::frames:
        // "frames 0" ends here without running anything.
        if (owed_.left <= 0) return false;
        frame();
        --owed_.left;
        showProgress(owed_.total - owed_.left, owed_.total);
        return true;
    case Owed::Kind::until:
        // Without the quitting test this would never end: after a quit, frame returns at once and
        // the clock stands still.
        if (rt().now() >= owed_.until || rt().quitting()) return false;
        frame();
        showProgress(rt().now() - owed_.start, owed_.until - owed_.start);
        return true;
    case Owed::Kind::press:
        // The key goes up only after the frame, so the game sees it held for that one. Turning the
        // debt into zero frames makes the next call report it as paid.
        frame();
        rt().input().setHeld(owed_.key, false);
        owed_.kind = Owed::Kind::frames; // done at the next step
        owed_.left = 0;
        return true;
    }
    return false;
}

void ScenarioPlayer::showProgress(long long done, long long total) {
    // Reads the clock on one call in 4096, and then prints at most once a second.
    if (!progress_ || ++sinceProgress_ < 4096) return; // the clock is read now and then only
    sinceProgress_ = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastProgress_ < std::chrono::seconds(1)) return;
    lastProgress_ = now;
    *progress_ << where_ << ": " << (total > 0 ? done * 100 / total : 100)
               << " % (t=" << Trace::formatTime(rt().now()) << ")\n"
               << std::flush;
}

void ScenarioPlayer::boot() {
    std::vector<std::string> problems = host_.boot();
    if (problems.empty()) return;
    std::string all;
    for (auto& p : problems) all += (all.empty() ? "" : "\n") + p;
    throw Unusable{all};
}

// at_ is left alone, so the scenario goes on with its next command in the freshly booted game.
void ScenarioPlayer::restart() {
    boot();
}

// Once the game has quit no frame runs until a restart.
void ScenarioPlayer::frame() {
    if (rt().quitting()) return;
    host_.frame();
    checkFaults();
}

void ScenarioPlayer::call(Script& s, const OperationRef& op) {
    host_.call(s, op);
}

void ScenarioPlayer::checkFaults() {
    Faults& f = rt().faults();
    if (!f.any()) return;
    // Copied before the clear, and cleared before unusable throws; otherwise the fault would still
    // be there at the next check. Only the first kind is told.
    std::string what = f.kinds().front().what;
    f.clear();
    unusable(what + " (t=" + Trace::formatTime(rt().now()) + ")");
}

void ScenarioPlayer::unusable(const std::string& what) const {
    throw Unusable{where_ + ": " + what};
}

void ScenarioPlayer::fail(const std::string& expected, const std::string& got) const {
    throw Failed{where_ + ": expected " + expected + ", got " + got +
                 " (t=" + Trace::formatTime(host_.running() ? host_.runtime().now() : 0) + ")"};
}

Script& ScenarioPlayer::script(const std::string& cls) {
    Script* s = rt().scene().script(cls);
    if (!s)
        unusable("unknown path: scene " + std::to_string(rt().scene().index()) + " has no script " +
                 cls);
    return *s;
}

ScenarioPlayer::Path ScenarioPlayer::path(const std::string& text) {
    const auto dot = text.find('.');
    Script& s = script(text.substr(0, dot));
    const std::string name = text.substr(dot + 1);
    // A path without a field stands for the script's own object; object() accepts it, while
    // setPath and expectField refuse it.
    if (name == "gameObject") return {&s, std::nullopt};
    std::optional<FieldRef> field = findField(s, name);
    if (!field)
        unusable("unknown path: script " + std::string(s.className()) + " has no field " + name);
    return {&s, field};
}

Object& ScenarioPlayer::object(const std::string& word) {
    // A dot makes the word a path, so an object whose own name contains one cannot be reached by
    // name.
    if (word.find('.') == std::string::npos) {
        Object* o = rt().scene().find(word);
        if (!o) unusable("unknown object \"" + word + "\"");
        return *o;
    }
    Path p = path(word);
    if (!p.field) return p.script->gameObject();
    if (p.field->isValue())
        unusable(word + " holds " + fieldKindName(p.field->kind()) + ", not an object");
    Object* o = fieldObject(*p.field);
    if (!o) unusable(word + " holds no object");
    return *o;
}

Clip& ScenarioPlayer::clip(const std::string& word) {
    Object& o = object(word);
    if (!o.clip()) unusable("object \"" + o.name() + "\" has no clip");
    return *o.clip();
}

Animator& ScenarioPlayer::animator(const std::string& word) {
    Object& o = object(word);
    if (!o.animator()) unusable("object \"" + o.name() + "\" has no animator");
    return *o.animator();
}

FirstPersonController& ScenarioPlayer::player() {
    FirstPersonController* c = rt().scene().player();
    if (!c) unusable("the scene has no first-person controller");
    return *c;
}

Object& ScenarioPlayer::frontVolume() {
    Object* f = player().frontVolume();
    if (!f) unusable("the player's controller has no front volume");
    return *f;
}

void ScenarioPlayer::contact(bool entered, Object& volume, Object& other) {
    // A contact with a gone or inactive object is dropped without a message, for leaving as well
    // as for entering.
    if (volume.gone() || other.gone() || !volume.activeInHierarchy() || !other.activeInHierarchy())
        return;
    if (entered)
        rt().contactEnter(volume, other);
    else
        rt().contactExit(volume, other);
    host_.trace().flush();
}

void ScenarioPlayer::goTo(Object& target) {
    FirstPersonController& p = player();
    Vec3 feet;
    double yaw = 0;
    // feet and yaw are used only when a spot was found; otherwise unusable throws and the player
    // has not moved.
    if (!spotFacing(p, target, feet, yaw))
        unusable("cannot go to \"" + target.name() + "\": " +
                 (target.volume() ? "it moves with the player" : "it has no collider or volume"));
    p.body().setYaw(yaw);
    p.body().setPosition(feet);
    host_.trace().flush();
}

} // namespace village
