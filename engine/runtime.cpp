/*
 * Drives the game: it loads a scene, advances it frame by frame and hands trigger contacts to the
 * scripts. A frame works on the current scene throughout; requests to replace it wait in
 * pendingScene_ until the scripts and sequences have run. Pausing freezes the story's clock while
 * the frame clock goes on, so the steps of a frame choose between the two times.
 */
#include "engine/runtime.h"

#include "engine/controller.h"
#include "engine/scene_file.h"

namespace village {

// The seed, device and platform are read from config_, since the parameter has been moved from by
// then. This relies on config_ being declared before random_ and device_.
ScriptServices::ScriptServices(PrefStore& store, Trace& trace, RuntimeConfig config)
    : trace_(trace), config_(std::move(config)), random_(config_.seed, faults_, &trace),
      prefs_(store, trace), device_(trace, config_.device, config_.platform) {
    prefs_.setNotices(config_.notices);
}

void ScriptServices::requestQuit() {
    prefs_.commit();
    device_.quit();
}

void ScriptServices::setQualityLevel(int level) {
    quality_ = level;
    trace_.line("quality", level);
}

Runtime::Runtime(const ScriptRegistry& scripts, PrefStore& store, Trace& trace,
                 RuntimeConfig config)
    : ScriptServices(store, trace, std::move(config)), scripts_(scripts), ownClock_(config_.fps),
      clock_(config_.clock ? *config_.clock : ownClock_) {}

Runtime::~Runtime() = default;

// The new scene is built beside the current one, so a file with problems costs nothing but the
// discarded attempt.
std::vector<std::string> Runtime::loadScene(int index) {
    const auto path = config_.assets / ("scene" + std::to_string(index) + ".toml");
    auto next = std::make_unique<Scene>(*this, index);
    std::vector<std::string> problems = loadSceneFile(path, *next, scripts_, config_.bakedScenes);
    if (!problems.empty()) return problems;
    trace_.line("load-scene", index);
    if (scene_) output_.push({ClipEvent::Kind::sceneEnding, nullptr, now_});
    scene_.reset(); // the old scene's sequences end before its objects go
    scene_ = std::move(next);
    ++sceneLoads_;
    setPaused(false);
    // Moved before onAwake so that the new scripts can read it there. A request without a carry
    // leaves null here, which ends the previous one.
    carry_ = std::move(pendingCarry_);
    for (auto& s : scene_->scripts()) s->onAwake();
    for (Object& o : scene_->objects())
        if (o.clip() && o.clip()->autoplay() && o.activeInHierarchy()) o.clip()->play();
    publish();
    return {};
}

void Runtime::applyPendingScene() {
    if (!pendingScene_) return;
    const int index = *pendingScene_;
    // Cleared before loading, so a scene requested from an onAwake is kept for the next call.
    pendingScene_.reset();
    for (const std::string& p : loadScene(index)) faults_.report(p);
}

bool Runtime::runs(const Script& s) const {
    const Object& o = s.gameObject();
    return !o.gone() && o.activeInHierarchy();
}

void Runtime::frame() {
    if (!scene_ || quitting()) return; // nothing loaded yet, or gone: no time passes
    previous_ = now_;
    ++frames_;
    now_ = clock_.frameTime(frames_);
    trace_.setTime(now_);
    // Read once: a script that pauses or resumes the game in this frame takes effect from the
    // next, and no frame is half paused.
    const bool paused = paused_;
    gamePrevious_ = gameNow_;
    if (!paused) gameNow_ += now_ - previous_;
    Scene& sc = *scene_;
    if (!paused) sc.scheduler().setNow(gameNow_);
    sc.uiScheduler().setNow(now_);
    if (inputSource_) inputSource_->poll(input_);
    input_.sample();

    accumulator_ += gameNow_ - gamePrevious_;
    // Time left over waits for later frames: 50,000 µs with a step of 20,000 gives two steps and
    // leaves 10,000. While paused nothing is added, so no step runs. The step must be above zero
    // for the loop to end.
    while (accumulator_ >= config_.fixedStep) {
        accumulator_ -= config_.fixedStep;
        fixedStep();
    }

    const auto& all = sc.scripts();
    const auto takesPart = [&](const Script& s) {
        return runs(s) && (!paused || s.runsWhilePaused());
    };
    // A script on a hidden object is started in the first frame it takes part in. Its onUpdate can
    // follow in that same frame, as the update loop comes later.
    for (std::size_t i = 0; i < all.size(); ++i) {
        Script& s = *all[i];
        if (!s.started() && takesPart(s)) {
            s.markStarted();
            s.onStart();
        }
    }
    if (FirstPersonController* c = sc.player(); c && !c->body().gone() && !paused)
        c->frameStep(input_);
    for (std::size_t i = 0; i < all.size(); ++i) {
        Script& s = *all[i];
        if (s.started() && takesPart(s)) s.onUpdate();
    }
    if (!paused) {
        sc.scheduler().resumeDue();
        sc.advanceAnimators();
    }
    sc.uiScheduler().resumeDue();

    prefs_.commit();
    // May free the scene that `sc` and `all` refer to, so neither may be used below this line.
    // Publishing afterwards gives the host the camera of the scene that is now current.
    applyPendingScene();
    publish();
    trace_.flush();
}

void Runtime::publish() {
    // Headless runs read none of it: the camera's search is not paid for there.
    const Object* camera = output_.listening() && scene_ ? scene_->screenCamera() : nullptr;
    output_.setFrame(now_, quality_, camera, sceneLoads_);
}

void Runtime::fixedStep() {
    Scene& sc = *scene_;
    sc.syncBodies();
    FirstPersonController* c = sc.player();
    if (c) c->beforeStep(input_);
    sc.stepAgents(toSeconds(config_.fixedStep));
    PhysicsWorld& world = sc.physics();
    world.step();
    if (c) c->afterStep();
    // Handlers may hide, destroy or move things; the events stay as the step left them.
    for (const OverlapEvent& e : world.events()) {
        Object* volume = sc.objectOfBody(e.volume);
        Object* other = sc.objectOfBody(e.other);
        if (!volume || !other) continue; // the ground
        if (e.entered)
            contactEnter(*volume, *other);
        else
            contactExit(*volume, *other);
    }
}

void Runtime::quit() {
    if (scene_) output_.push({ClipEvent::Kind::sceneEnding, nullptr, now_});
    prefs_.commitBeforeQuit();
    trace_.flush();
}

void Runtime::contactEnter(Object& volume, Object& other) {
    trace_.line("enter", volume.name(), other.name());
    // The check is repeated before each call because a handler may destroy the object, after which
    // its remaining scripts are not told.
    for (Script* s : volume.scripts())
        if (!volume.gone()) s->onTriggerEnter(other);
    for (Script* s : other.scripts())
        if (!other.gone()) s->onTriggerEnter(volume);
}

void Runtime::contactExit(Object& volume, Object& other) {
    trace_.line("exit", volume.name(), other.name());
    for (Script* s : volume.scripts())
        if (!volume.gone()) s->onTriggerExit(other);
    for (Script* s : other.scripts())
        if (!other.gone()) s->onTriggerExit(volume);
}

void Runtime::call(Script& target, const OperationRef& op, std::string_view className) {
    // Traced first, so lines written by the operation itself follow the call that caused them.
    trace_.call(className, op.name);
    op.invoke(target);
}

} // namespace village
