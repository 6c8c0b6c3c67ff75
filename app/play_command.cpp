#include "app/play_command.h"

#include "app/game_host.h"

#include <charconv>
#include <cmath>

namespace village {

namespace {

const char* kPlayHelp = R"(usage: village play [options]

Opens the game in a window on the real clock: the same scripts, scene files and store as
village run. Keys: W/S or the arrows walk, A/D or the arrows step aside, left Shift runs, Space
jumps, T talks, B opens the bag, 1 pauses, 3 shows the face camera; the mouse looks while you
walk, Q and E turn (Escape frees the mouse, a click in the view takes it again); F11 or
Alt+Enter fills the screen and back. A gamepad's left stick walks, its right stick turns.

options:
  --store PATH               the preference store (default: the player's own)
  --assets DIR               read the scene files from DIR
  --dev                      developer mode: the developer keys work (P empties the store)
  --seed N                   seed of the random source (default 1)
  --trace FILE               write the trace there, "-" for standard output
  --software                 draw with the software renderer
  --window WxH               the window's size (default: as you left it, else 1280x720)
  --width N, --height N      the window's width or height alone
  --fullscreen, --windowed   fill the screen, or not (default: as you left it)
  --scenario FILE.scn        play the scenario's input visibly, checks included, then quit
  --screenshot SECONDS=FILE  write the screen at that simulated time (repeatable)
  --quit-at SECONDS          quit at that simulated time
  --record FILE.scn          write what the player did as a scenario village run replays
  --stats                    at exit: frames drawn, frames a second, simulated time
  --sound-log FILE           write each request to the mixer there, with its game time
  --media DIR                read the sounds from DIR (default: the build's or install's media)
  --help                     show this text

exit status: as village run's when a scenario is played; otherwise 0, or 2 when the game could
not start
)";

bool whole(std::string_view s, std::uint64_t& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

bool seconds(std::string_view s, double& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(v) && v >= 0;
}

} // namespace

std::optional<PlayOptions> parsePlayOptions(const std::vector<std::string>& args, std::ostream& out,
                                            std::ostream& err, bool& helped) {
    PlayOptions o;
    o.assets = defaultAssets();
    helped = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const std::string* v = nullptr;
        auto value = [&](const char* what) {
            if (i + 1 >= args.size()) {
                err << "village play: " << a << " needs " << what << "\n";
                return false;
            }
            v = &args[++i];
            return true;
        };
        auto bad = [&](const char* what) {
            err << "village play: " << a << " takes " << what << ", not \"" << *v << "\"\n";
            return std::nullopt;
        };
        if (a == "--help" || a == "-h") {
            out << kPlayHelp;
            helped = true;
            return std::nullopt;
        } else if (a == "--store") {
            if (!value("a file")) return std::nullopt;
            o.store = *v;
        } else if (a == "--assets") {
            if (!value("a folder")) return std::nullopt;
            o.assets = *v;
        } else if (a == "--dev") {
            o.developer = true;
        } else if (a == "--seed") {
            if (!value("a number")) return std::nullopt;
            if (!whole(*v, o.seed)) return bad("a whole number >= 0");
        } else if (a == "--trace") {
            if (!value("a file or -")) return std::nullopt;
            o.trace = *v;
        } else if (a == "--software") {
            o.software = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--windowed") {
            o.fullscreen = false;
        } else if (a == "--width" || a == "--height") {
            const bool wide = a == "--width";
            if (!value("a number of pixels")) return std::nullopt;
            std::uint64_t n = 0;
            if (!whole(*v, n) || n < (wide ? 320u : 180u) || n > (wide ? 7680u : 4320u))
                return bad(wide ? "pixels from 320 to 7680" : "pixels from 180 to 4320");
            (wide ? o.width : o.height) = static_cast<int>(n);
        } else if (a == "--window") {
            if (!value("a size WxH")) return std::nullopt;
            const auto x = v->find('x');
            std::uint64_t w = 0, h = 0;
            if (x == std::string::npos || !whole(std::string_view(*v).substr(0, x), w) ||
                !whole(std::string_view(*v).substr(x + 1), h) || w < 320 || h < 180 || w > 7680 ||
                h > 4320)
                return bad("a size WxH from 320x180 to 7680x4320");
            o.width = static_cast<int>(w), o.height = static_cast<int>(h);
        } else if (a == "--scenario") {
            if (!value("a scenario file")) return std::nullopt;
            o.scenario = *v;
        } else if (a == "--screenshot") {
            if (!value("SECONDS=FILE.png")) return std::nullopt;
            const auto eq = v->find('=');
            Screenshot s;
            if (eq == std::string::npos || eq + 1 >= v->size() ||
                !seconds(std::string_view(*v).substr(0, eq), s.seconds))
                return bad("SECONDS=FILE.png");
            s.file = v->substr(eq + 1);
            o.screenshots.push_back(std::move(s));
        } else if (a == "--quit-at") {
            if (!value("seconds")) return std::nullopt;
            double s = 0;
            if (!seconds(*v, s)) return bad("seconds, a number >= 0");
            o.quitAt = s;
        } else if (a == "--record") {
            if (!value("a scenario file to write")) return std::nullopt;
            o.record = *v;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--sound-log") {
            if (!value("a file to write")) return std::nullopt;
            o.soundLog = *v;
        } else if (a == "--media") {
            if (!value("a folder of sounds")) return std::nullopt;
            o.media = *v;
        } else {
            err << "village play: unknown option " << a << " (see village play --help)\n";
            return std::nullopt;
        }
    }
    if (o.scenario && o.record) {
        err << "village play: --record writes what the player does; a played scenario has no "
               "player (leave out --scenario or --record)\n";
        return std::nullopt;
    }
    return o;
}

int playCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool helped = false;
    const std::optional<PlayOptions> o = parsePlayOptions(args, out, err, helped);
    if (!o) return helped ? 0 : 2;
    return playGame(*o, out, err);
}

} // namespace village
