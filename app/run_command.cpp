#include "app/run_command.h"

#include "app/game_scripts.h"
#include "app/scenario.h"
#include "engine/controller.h"
#include "engine/runtime.h"
#include "engine/store/sqlite_store.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <numbers>
#include <sstream>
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

// A scenario that cannot go on: a bad name, a hidden button, a bad scene. Exit status 2.
struct Unusable {
    std::string what;
};
// A check that did not hold. Exit status 1.
struct Failed {
    std::string what;
};

bool compare(std::string_view op, auto a, auto b) {
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    return a >= b;
}

long long toInteger(const std::string& s) {
    return std::stoll(s);
}
double toNumber(const std::string& s) {
    double d = 0;
    std::from_chars(s.data(), s.data() + s.size(), d);
    return d;
}

std::string number(double d) {
    std::ostringstream m;
    m << d;
    return m.str();
}

class Play {
public:
    Play(const RunOptions& options, const ScriptRegistry& scripts, PrefStore& store, Trace& trace,
         std::ostream& notices)
        : options_(options), scripts_(scripts), store_(store), trace_(trace), notices_(notices) {}

    // Plays the scenario; throws Unusable or Failed.
    void run(const Scenario& s) {
        boot();
        for (const Command& c : s.commands) {
            where_ = s.path + ":" + std::to_string(c.line);
            execute(c);
            checkFaults();
        }
        rt_->quit();
    }

    void quit() {
        if (rt_) rt_->quit();
    }

private:
    RuntimeConfig config() const {
        RuntimeConfig c;
        c.assets = options_.assets;
        c.frameLength = std::max<Time>(1, static_cast<Time>(std::llround(1e6 / options_.fps)));
        c.seed = options_.seed;
        c.developer = options_.developer;
        c.notices = &notices_;
        return c;
    }

    void boot() {
        rt_ = std::make_unique<Runtime>(scripts_, store_, trace_, config());
        auto problems = rt_->loadScene(0);
        trace_.flush();
        if (!problems.empty()) {
            std::string all;
            for (auto& p : problems) all += (all.empty() ? "" : "\n") + p;
            throw Unusable{
                all,
            };
        }
    }

    [[noreturn]] void unusable(const std::string& what) const {
        throw Unusable{where_ + ": " + what};
    }

    void checkFaults() {
        if (!rt_->faults().any()) return;
        std::string what = rt_->faults().list().front();
        rt_->faults().clear();
        unusable(what + " (t=" + Trace::formatTime(rt_->now()) + ")");
    }

    // Once the game has quit no frame runs until a restart.
    void frame() {
        if (rt_->quitting()) return;
        rt_->frame();
        checkFaults();
    }

    // ---- Names

    Script& scriptNamed(const std::string& cls) {
        Script* s = rt_->scene().script(cls);
        if (!s)
            unusable("unknown path: scene " + std::to_string(rt_->scene().index()) +
                     " has no script " + cls);
        return *s;
    }

    struct Path {
        Script* script = nullptr;
        std::optional<FieldRef> field; // none: SCRIPT.gameObject
    };

    Path path(const std::string& p) {
        const auto dot = p.find('.');
        Script& s = scriptNamed(p.substr(0, dot));
        const std::string name = p.substr(dot + 1);
        if (name == "gameObject") return {&s, std::nullopt};
        std::optional<FieldRef> field = findField(s, name);
        if (!field)
            unusable("unknown path: script " + std::string(s.className()) + " has no field " +
                     name);
        return {&s, field};
    }

    // An OBJECT: a path whose field holds an object or a component, or an object's name.
    Object& object(const std::string& word) {
        if (word.find('.') == std::string::npos) {
            Object* o = rt_->scene().find(word);
            if (!o) unusable("unknown object \"" + word + "\"");
            return *o;
        }
        Path p = path(word);
        if (!p.field) return p.script->gameObject();
        const FieldRef& f = *p.field;
        Object* o = nullptr;
        switch (f.kind) {
        case FieldKind::Object:
        case FieldKind::Camera:
            o = *static_cast<Object**>(f.slot);
            break;
        case FieldKind::Clip:
            if (auto* c = *static_cast<Clip**>(f.slot)) o = &c->object();
            break;
        case FieldKind::Animator:
            if (auto* a = *static_cast<Animator**>(f.slot)) o = &a->object();
            break;
        case FieldKind::Label:
            if (auto* l = *static_cast<Label**>(f.slot)) o = &l->object();
            break;
        case FieldKind::Input:
            if (auto* i = *static_cast<TextInput**>(f.slot)) o = &i->object();
            break;
        case FieldKind::Controller:
            if (auto* c = *static_cast<FirstPersonController**>(f.slot)) o = &c->body();
            break;
        case FieldKind::Script:
            if (Script* s = f.getScript(f.slot)) o = &s->gameObject();
            break;
        default:
            unusable(word + " holds " + fieldKindName(f.kind) + ", not an object");
        }
        if (!o) unusable(word + " holds no object");
        return *o;
    }

    FirstPersonController& player() {
        FirstPersonController* c = rt_->scene().player();
        if (!c) unusable("the scene has no first-person controller");
        return *c;
    }

    Object& frontVolume() {
        Object* f = player().frontVolume();
        if (!f) unusable("the player's controller has no front volume");
        return *f;
    }

    // ---- Values of fields

    std::string show(const FieldRef& f) const {
        switch (f.kind) {
        case FieldKind::Int:
            return std::to_string(*static_cast<std::int32_t*>(f.slot));
        case FieldKind::Bool:
            return *static_cast<bool*>(f.slot) ? "true" : "false";
        case FieldKind::Float:
            return number(*static_cast<float*>(f.slot));
        case FieldKind::Text:
            return quoteText(*static_cast<std::string*>(f.slot));
        default:
            return fieldKindName(f.kind);
        }
    }

    // Parses VALUE for the field's kind; unusable when it does not fit.
    void need(const FieldRef& f, const Word& v, const std::string& pathText) {
        bool ok = false;
        switch (f.kind) {
        case FieldKind::Int: {
            long long x = 0;
            auto [p, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), x);
            ok = !v.quoted && ec == std::errc() && p == v.text.data() + v.text.size() &&
                 x >= INT32_MIN && x <= INT32_MAX;
            break;
        }
        case FieldKind::Bool:
            ok = !v.quoted && (v.text == "true" || v.text == "false");
            break;
        case FieldKind::Float: {
            double x = 0;
            auto [p, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), x);
            ok = !v.quoted && ec == std::errc() && p == v.text.data() + v.text.size();
            break;
        }
        case FieldKind::Text:
            ok = v.quoted;
            break;
        default:
            unusable(pathText + " holds " + fieldKindName(f.kind) +
                     "; only numbers, flags and texts are compared or set");
        }
        if (!ok)
            unusable("bad value " + (v.quoted ? quoteText(v.text) : v.text) + " for " + pathText +
                     ", which holds " + fieldKindName(f.kind));
    }

    void setField(const std::string& pathText, const Word& v) {
        Path p = path(pathText);
        if (!p.field) unusable("cannot set " + pathText);
        const FieldRef& f = *p.field;
        need(f, v, pathText);
        switch (f.kind) {
        case FieldKind::Int:
            *static_cast<std::int32_t*>(f.slot) = static_cast<std::int32_t>(toInteger(v.text));
            break;
        case FieldKind::Bool:
            *static_cast<bool*>(f.slot) = v.text == "true";
            break;
        case FieldKind::Float:
            *static_cast<float*>(f.slot) = static_cast<float>(toNumber(v.text));
            break;
        case FieldKind::Text:
            *static_cast<std::string*>(f.slot) = v.text;
            break;
        default:
            break;
        }
    }

    bool holds(const FieldRef& f, std::string_view op, const Word& v, const std::string& pathText) {
        need(f, v, pathText);
        switch (f.kind) {
        case FieldKind::Int:
            return compare(op, static_cast<long long>(*static_cast<std::int32_t*>(f.slot)),
                           toInteger(v.text));
        case FieldKind::Float:
            return compare(op, *static_cast<float*>(f.slot), static_cast<float>(toNumber(v.text)));
        case FieldKind::Bool:
            if (op != "==" && op != "!=") unusable("a flag is compared with == or != only");
            return compare(op, *static_cast<bool*>(f.slot), v.text == "true");
        case FieldKind::Text:
            return compare(op, *static_cast<std::string*>(f.slot), v.text);
        default:
            return false;
        }
    }

    [[noreturn]] void fail(const std::string& expected, const std::string& got) {
        throw Failed{where_ + ": expected " + expected + ", got " + got +
                     " (t=" + Trace::formatTime(rt_->now()) + ")"};
    }

    // ---- Commands

    void execute(const Command& c) {
        const auto& w = c.words;
        const std::string& cmd = w[0].text;
        auto arg = [&](std::size_t i) -> const std::string& { return w[i].text; };

        if (cmd == "wait") {
            const Time until = rt_->now() + fromSeconds(toNumber(arg(1)));
            while (rt_->now() < until && !rt_->quitting()) frame();
        } else if (cmd == "frames") {
            for (long long i = toInteger(arg(1)); i > 0; --i) frame();
        } else if (cmd == "press") {
            const Key k = *keyByName(arg(1));
            rt_->input().setHeld(k, true);
            frame();
            rt_->input().setHeld(k, false);
        } else if (cmd == "hold" || cmd == "release") {
            rt_->input().setHeld(*keyByName(arg(1)), cmd == "hold");
        } else if (cmd == "axis") {
            rt_->input().setAxis(*axisByName(arg(1)), static_cast<float>(toNumber(arg(2))));
        } else if (cmd == "call") {
            const auto dot = arg(1).find('.');
            Script& s = scriptNamed(arg(1).substr(0, dot));
            const std::string name = arg(1).substr(dot + 1);
            const std::optional<OperationRef> op = findOperation(s, name);
            if (!op)
                unusable("unknown operation: script " + std::string(s.className()) +
                         " has no operation " + name);
            rt_->call(s, *op, s.className());
            afterCall();
        } else if (cmd == "click") {
            Object& o = object(arg(1));
            Button* b = o.button();
            if (!b) unusable("object \"" + o.name() + "\" is not a button");
            if (o.gone() || !o.activeInHierarchy())
                unusable("cannot click \"" + o.name() + "\": it or a parent is hidden");
            if (rt_->trace().on()) rt_->trace().line("click", o.name(), b->binding);
            b->operation(*b->target);
            afterCall();
        } else if (cmd == "type") {
            Object& o = object(arg(1));
            if (TextInput* in = o.input())
                in->setText(arg(2));
            else if (Label* l = o.label())
                l->setText(arg(2));
            else
                unusable("object \"" + o.name() + "\" has no text input or label");
        } else if (cmd == "touch" || cmd == "untouch") {
            Object& front = frontVolume();
            Object& o = object(arg(1));
            contact(cmd == "touch", front, o);
        } else if (cmd == "enter" || cmd == "leave") {
            Object& volume = scriptNamed(arg(1)).gameObject();
            Object& body = w.size() > 2 ? object(arg(2)) : player().body();
            contact(cmd == "enter", volume, body);
        } else if (cmd == "goto") {
            goTo(object(arg(1)));
        } else if (cmd == "set") {
            setField(arg(1), w[2]);
        } else if (cmd == "pref") {
            if (arg(1) == "set") {
                if (w[3].quoted)
                    rt_->prefs().setString(arg(2), arg(3));
                else {
                    const long long v = toInteger(arg(3));
                    if (v < INT32_MIN || v > INT32_MAX)
                        unusable("pref value " + arg(3) + " is outside the 32-bit range");
                    rt_->prefs().setInt(arg(2), static_cast<std::int32_t>(v));
                }
            } else {
                rt_->prefs().erase(arg(2));
            }
        } else if (cmd == "net") {
            rt_->device().setOnline(arg(1) == "on");
        } else if (cmd == "draw") {
            for (std::size_t i = 1; i < w.size(); ++i)
                rt_->random().force(toNumber(arg(i)), where_);
        } else if (cmd == "restart") {
            rt_->quit();
            rt_.reset();
            boot();
        } else if (cmd == "expect") {
            expect(c);
        }
    }

    // The next fixed steps report what was left and entered.
    void goTo(Object& target) {
        FirstPersonController& p = player();
        Vec3 feet;
        double yaw = 0;
        if (!p.spotFacing(target, feet, yaw))
            unusable(
                "cannot go to \"" + target.name() + "\": " +
                (target.volume() ? "it moves with the player" : "it has no collider or volume"));
        p.body().setYaw(yaw);
        p.body().setPosition(feet);
        trace_.flush();
    }

    void afterCall() {
        rt_->applyPendingScene();
        trace_.flush();
    }

    // As the physics would report it: nothing for a hidden or destroyed volume or body.
    void contact(bool entered, Object& volume, Object& other) {
        if (volume.gone() || other.gone() || !volume.activeInHierarchy() ||
            !other.activeInHierarchy())
            return;
        if (entered)
            rt_->contactEnter(volume, other);
        else
            rt_->contactExit(volume, other);
        trace_.flush();
    }

    void expect(const Command& c) {
        const auto& w = c.words;
        auto arg = [&](std::size_t i) -> const std::string& { return w[i].text; };
        const std::string& what = arg(1);
        auto state = [](bool on, const char* yes, const char* no) {
            return std::string(on ? yes : no);
        };

        if (what == "shown" || what == "hidden") {
            Object& o = object(arg(2));
            const bool shown = o.activeSelf() && !o.gone();
            if (shown != (what == "shown"))
                fail(what + " " + arg(2), o.gone() ? "gone" : state(shown, "shown", "hidden"));
        } else if (what == "gone") {
            Object& o = object(arg(2));
            if (!o.gone()) fail("gone " + arg(2), state(o.activeSelf(), "shown", "hidden"));
        } else if (what == "playing" || what == "stopped") {
            Clip& clip = clipOf(arg(2));
            if (clip.isPlaying() != (what == "playing"))
                fail(what + " " + arg(2), state(clip.isPlaying(), "playing", "stopped"));
        } else if (what == "plays") {
            Clip& clip = clipOf(arg(2));
            if (!compare(arg(3), static_cast<long long>(clip.starts()), toInteger(arg(4))))
                fail("plays " + arg(2) + " " + arg(3) + " " + arg(4),
                     std::to_string(clip.starts()));
        } else if (what == "anim") {
            Animator& a = animatorOf(arg(2));
            if (!a.hasBool(arg(3)))
                unusable("animator of \"" + a.object().name() + "\" has no parameter \"" + arg(3) +
                         "\"");
            if (arg(4) != "==" && arg(4) != "!=") unusable("a flag is compared with == or != only");
            const bool v = a.getBool(arg(3));
            if (!compare(arg(4), v, arg(5) == "true"))
                fail("anim " + arg(2) + " " + arg(3) + " " + arg(4) + " " + arg(5),
                     state(v, "true", "false"));
        } else if (what == "fires") {
            Animator& a = animatorOf(arg(2));
            if (!a.hasTrigger(arg(3)))
                unusable("animator of \"" + a.object().name() + "\" has no trigger \"" + arg(3) +
                         "\"");
            if (!compare(arg(4), static_cast<long long>(a.fires(arg(3))), toInteger(arg(5))))
                fail("fires " + arg(2) + " " + arg(3) + " " + arg(4) + " " + arg(5),
                     std::to_string(a.fires(arg(3))));
        } else if (what == "text") {
            Object& o = object(arg(2));
            const std::string* t = o.input()   ? &o.input()->text()
                                   : o.label() ? &o.label()->text()
                                               : nullptr;
            if (!t) unusable("object \"" + o.name() + "\" has no text input or label");
            if (!compare(arg(3), *t, arg(4)))
                fail("text " + arg(2) + " " + arg(3) + " " + quoteText(arg(4)), quoteText(*t));
        } else if (what == "pref") {
            expectPref(c);
        } else if (what == "scene") {
            if (rt_->scene().index() != toInteger(arg(2)))
                fail("scene " + arg(2), "scene " + std::to_string(rt_->scene().index()));
        } else if (what == "locked" || what == "unlocked") {
            const bool locked = player().stopMove;
            if (locked != (what == "locked")) fail(what, state(locked, "locked", "unlocked"));
        } else if (what == "at") {
            Object& a = object(arg(2));
            Object& b = object(arg(3));
            const double d = distance(a.position(), b.position());
            if (!(d <= 0.01)) fail(arg(2) + " at " + arg(3), number(d) + " m away");
        } else if (what == "camera") {
            Object& o = object(arg(2));
            Object* on = rt_->scene().screenCamera();
            if (on != &o) fail("camera " + arg(2), on ? "camera " + on->name() : "no camera");
        } else if (what == "quality" || what == "probes" || what == "sensitivity" ||
                   what == "opened" || what == "quit" || what == "awake") {
            expectPlatform(c);
        } else {
            Path p = path(what);
            if (!p.field) unusable("compare " + what + " with shown, hidden or gone");
            if (!holds(*p.field, arg(2), w[3], what))
                fail(what + " " + arg(2) + " " + (w[3].quoted ? quoteText(arg(3)) : arg(3)),
                     show(*p.field));
        }
    }

    // What the game asked of the engine's graphics and of the device.
    void expectPlatform(const Command& c) {
        const auto& w = c.words;
        auto arg = [&](std::size_t i) -> const std::string& { return w[i].text; };
        const std::string& what = arg(1);
        const Device& device = rt_->device();
        if (what == "quality") {
            const int q = rt_->qualityLevel();
            if (!compare(arg(2), static_cast<long long>(q), toInteger(arg(3))))
                fail("quality " + arg(2) + " " + arg(3), "quality " + std::to_string(q));
        } else if (what == "probes") {
            Object& o = object(arg(2));
            if (!compare(arg(3), static_cast<long long>(o.probes()), toInteger(arg(4))))
                fail("probes " + arg(2) + " " + arg(3) + " " + arg(4), std::to_string(o.probes()));
        } else if (what == "sensitivity") {
            const FirstPersonController& p = player();
            const double h = p.xSensitivity(), v = p.ySensitivity();
            if (!(std::abs(h - toNumber(arg(2))) <= 0.001 &&
                  std::abs(v - toNumber(arg(3))) <= 0.001))
                fail("sensitivity " + arg(2) + " " + arg(3),
                     "sensitivity " + number(h) + " " + number(v));
        } else if (what == "opened") {
            if (device.lastOpened() != arg(2))
                fail("opened " + quoteText(arg(2)),
                     device.lastOpened().empty() ? std::string("nothing opened")
                                                 : "opened " + quoteText(device.lastOpened()));
        } else if (what == "quit") {
            if (!device.quitRequested()) fail("quit", "the game still running");
        } else if (!device.screenAwake()) {
            fail("awake", "the screen allowed to sleep");
        }
    }

    void expectPref(const Command& c) {
        const auto& w = c.words;
        const std::string& key = w[2].text;
        const PrefValue* v = rt_->prefs().store().find(key);
        auto shown = [&]() -> std::string {
            if (!v) return "absent";
            if (auto* i = std::get_if<std::int32_t>(v)) return std::to_string(*i);
            return quoteText(std::get<std::string>(*v));
        };
        if (w[3].text == "absent") {
            if (v) fail("pref " + key + " absent", shown());
            return;
        }
        const std::string& op = w[3].text;
        const Word& want = w[4];
        const std::string expected =
            "pref " + key + " " + op + " " + (want.quoted ? quoteText(want.text) : want.text);
        bool ok = false;
        if (want.quoted)
            ok = v && std::holds_alternative<std::string>(*v) &&
                 compare(op, std::get<std::string>(*v), want.text);
        else
            ok = v && std::holds_alternative<std::int32_t>(*v) &&
                 compare(op, static_cast<long long>(std::get<std::int32_t>(*v)),
                         toInteger(want.text));
        if (!ok) fail(expected, shown());
    }

    Clip& clipOf(const std::string& word) {
        Object& o = object(word);
        if (!o.clip()) unusable("object \"" + o.name() + "\" has no clip");
        return *o.clip();
    }

    Animator& animatorOf(const std::string& word) {
        Object& o = object(word);
        if (!o.animator()) unusable("object \"" + o.name() + "\" has no animator");
        return *o.animator();
    }

    const RunOptions& options_;
    const ScriptRegistry& scripts_;
    PrefStore& store_;
    Trace& trace_;
    std::ostream& notices_;
    std::unique_ptr<Runtime> rt_;
    std::string where_;
};

// A fresh store file for one scenario, removed afterwards.
class TempStore {
public:
    TempStore() {
        std::string templ = (fs::temp_directory_path() / "village-run-XXXXXX").string();
        if (char* d = mkdtemp(templ.data())) dir_ = d;
    }
    ~TempStore() {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;
    fs::path file() const { return dir_ / "prefs.sqlite3"; }
    bool ok() const { return !dir_.empty(); }

private:
    fs::path dir_;
};

} // namespace

int runScenarios(const RunOptions& options, const std::vector<std::string>& files,
                 std::ostream& out, std::ostream& err) {
    const ScriptRegistry scripts = gameScripts();
    std::ofstream traceFile;
    Trace trace;
    if (options.trace) {
        if (*options.trace == "-")
            trace.setSink(&out);
        else {
            traceFile.open(*options.trace, std::ios::binary | std::ios::trunc);
            if (!traceFile) {
                err << "village run: cannot write the trace to " << *options.trace << "\n";
                return 2;
            }
            trace.setSink(&traceFile);
        }
    }

    int passed = 0, failed = 0, status = 0;
    std::unique_ptr<PrefStore> shared;
    if (options.store) {
        OpenResult opened = openStore(*options.store);
        for (auto& n : opened.notices) err << n << "\n";
        shared = std::move(opened.store);
    }
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            err << file << ":1: cannot read the scenario file\n";
            ++failed;
            status = 2;
            continue;
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::vector<std::string> problems;
        const Scenario scenario = parseScenario(file, text.str(), problems);
        if (!problems.empty()) {
            for (auto& p : problems) err << p << "\n";
            ++failed;
            status = 2;
            continue;
        }

        TempStore temp;
        std::unique_ptr<PrefStore> own;
        if (!shared) {
            if (temp.ok()) {
                OpenResult opened = openStore(temp.file());
                for (auto& n : opened.notices) err << n << "\n";
                own = std::move(opened.store);
            } else {
                own = makeMemoryStore();
            }
        }
        PrefStore& store = shared ? *shared : *own;
        if (trace.on()) {
            trace.flush();
            (options.trace == "-" ? out : static_cast<std::ostream&>(traceFile))
                << "# " << file << "\n";
        }
        trace.setTime(0);
        Play play(options, scripts, store, trace, err);
        try {
            play.run(scenario);
            ++passed;
        } catch (const Failed& f) {
            play.quit();
            out << f.what << "\n";
            ++failed;
            status = std::max(status, 1);
        } catch (const Unusable& u) {
            play.quit();
            err << u.what << "\n";
            ++failed;
            status = 2;
        }
        trace.flush();
    }
    out << passed << " passed, " << failed << " failed\n";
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
