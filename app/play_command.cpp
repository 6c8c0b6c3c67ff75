/*
 * Turns the words after "village play" into a PlayOptions and passes it to playGame. Options with
 * a form of their own, such as a size or a screenshot, go through one parser twice: first in a
 * check that can refuse the text with a message, then in the callback that stores the value. The
 * callbacks write into a local PlayOptions by reference while the command line is parsed. When
 * parsing ends the run, no options are returned and a flag tells a request for help from a
 * mistake.
 */
#include "app/play_command.h"

#include "app/command_line.h"
#include "app/game_host.h"
#include "engine/quote.h"

#include <charconv>
#include <string_view>
#include <tuple>
#include <utility>

namespace village {

namespace {

constexpr const char* kAbout =
    "Opens the game in a window on the real clock: the same scripts, scene files and store as\n"
    "village run. Keys: W/S or the arrows walk, A/D or the arrows step aside, left Shift runs,\n"
    "Space jumps, T talks, B opens or closes the bag, Escape or 1 pauses, 3 shows the face\n"
    "camera; the mouse looks while you walk, Q and E turn (Escape frees the mouse, a click in the\n"
    "view takes it again); F11 or Alt+Enter fills the screen and back. A gamepad's left stick\n"
    "walks, its right stick turns.";

constexpr const char* kFooter =
    "exit status: as village run's when a scenario is played; otherwise 0, or 2 when the game\n"
    "could not start\n";

// "1280x720": a size from 320x180 to 7680x4320.
std::optional<std::pair<int, int>> windowSize(std::string_view text) {
    // Only the first x divides the text: "1280x720" gives "1280" and "720", while "1280x720x2"
    // leaves "720x2" for the height, which is refused below.
    const auto x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    auto number = [](std::string_view t, int least, int most) -> std::optional<int> {
        int v = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // from_chars reports an empty or overflowing number through ec but accepts trailing
        // characters, so p must also have reached the end. Both limits are allowed values
        // themselves.
        if (ec != std::errc() || p != t.data() + t.size() || v < least || v > most)
            return std::nullopt;
        return v;
    };
    const auto w = number(text.substr(0, x), 320, 7680), h = number(text.substr(x + 1), 180, 4320);
    if (!w || !h) return std::nullopt;
    return std::pair{*w, *h};
}

// "SECONDS=FILE.png".
std::optional<Screenshot> screenshot(std::string_view text) {
    // The first = ends the time, so the file's name may contain more of them. "2.5=a.png" gives
    // 2.5 seconds and "a.png"; a text with nothing after the = is refused.
    const auto eq = text.find('=');
    if (eq == std::string_view::npos || eq + 1 >= text.size()) return std::nullopt;
    std::string at(text.substr(0, eq));
    // A validator answers with an empty string when the text fits. Its check of the time is why
    // the result of from_chars below is not looked at again.
    if (!cli::seconds()(at).empty()) return std::nullopt;
    Screenshot s;
    std::from_chars(at.data(), at.data() + at.size(), s.seconds);
    s.file = text.substr(eq + 1);
    return s;
}

// Makes a check out of a parser that says yes or no. The pointer to shape is copied, not its
// characters, so it must outlive the validator, as a string literal does; fits is a plain function
// pointer, so a lambda passed here cannot capture.
CLI::Validator shaped(const char* shape, bool (*fits)(std::string_view)) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            return fits(text) ? "" : std::string(shape) + " is needed, not " + quoteText(text);
        },
        "");
}

} // namespace

std::optional<PlayOptions> parsePlayOptions(const std::vector<std::string>& args, std::ostream& out,
                                            std::ostream& err, bool& helped) {
    PlayOptions o;
    // Set before parsing, so that it stays in force unless an option replaces it.
    o.assets = defaultAssets();
    helped = false;
    const auto app = cli::command("village play", kAbout, kFooter);
    // These pointers lead into o, as do the references in the callbacks below, so o must stay in
    // place until cli::parse has returned.
    cli::addGameOptions(*app, {&o.seed, &o.store, &o.trace, &o.developer, &o.assets},
                        "the player's own");
    app->add_flag("--software", o.software, "draw with the software renderer");
    // CLI11 runs the check before the callback, which is what makes it valid to dereference
    // windowSize here. It runs callbacks in the order the options are declared, so --width and
    // --height, declared after this one, override their half of it: --width 800 with --window
    // 1280x720 gives 800x720 in either order on the command line.
    app->add_option_function<std::string>(
           "--window", [&](const std::string& t) { std::tie(o.width, o.height) = *windowSize(t); },
           "the window's size (default: as you left it, else 1280x720)")
        ->type_name("WxH")
        ->check(shaped("a size WxH from 320x180 to 7680x4320",
                       [](std::string_view t) { return windowSize(t).has_value(); }));
    app->add_option_function<int>(
           "--width", [&](int w) { o.width = w; }, "the window's width alone")
        ->type_name("N")
        ->check(cli::wholeNumber(320, 7680));
    app->add_option_function<int>(
           "--height", [&](int h) { o.height = h; }, "the window's height alone")
        ->type_name("N")
        ->check(cli::wholeNumber(180, 4320));
    // A callback and not a plain flag, because fullscreen has three states: with neither option
    // given it stays empty, which means something other than false. With both given, --windowed is
    // declared later and wins.
    app->add_flag_callback(
        "--fullscreen", [&] { o.fullscreen = true; }, "fill the screen");
    app->add_flag_callback(
        "--windowed", [&] { o.fullscreen = false; },
        "a window, not the whole screen (default: as you left it)");
    app->add_option_function<std::string>(
           "--scenario", [&](const std::string& f) { o.scenario = f; },
           "play the scenario's input visibly, checks included, then quit")
        ->type_name("FILE.scn");
    // The option may be repeated, and the texts arrive together in one vector. The check has seen
    // each of them, so every screenshot(t) holds a value.
    app->add_option_function<std::vector<std::string>>(
           "--screenshot",
           [&](const std::vector<std::string>& shots) {
               for (const std::string& t : shots) o.screenshots.push_back(*screenshot(t));
           },
           "write the screen at that simulated time (repeatable)")
        ->type_name("SECONDS=FILE")
        ->check(shaped("SECONDS=FILE.png",
                       [](std::string_view t) { return screenshot(t).has_value(); }));
    app->add_option_function<std::string>(
           "--quit-at",
           [&](const std::string& t) {
               double at = 0;
               // The check has already accepted the text, so the result of from_chars is not
               // tested.
               std::from_chars(t.data(), t.data() + t.size(), at);
               o.quitAt = at;
           },
           "quit at that simulated time")
        ->type_name("SECONDS")
        ->check(cli::seconds());
    // The option is kept in a variable so that the exclusion below can be set on it. That names
    // --scenario, which must be declared by then to be found.
    CLI::Option* record = app->add_option_function<std::string>(
                                 "--record", [&](const std::string& f) { o.record = f; },
                                 "write what the player did as a scenario village run replays")
                              ->type_name("FILE.scn");
    app->add_flag("--stats", o.stats,
                  "at exit: frames drawn, frames a second, simulated time, the median, 95th "
                  "percentile and longest picture, draw calls and triangles");
    app->add_flag("--uncapped", o.uncapped,
                  "draw as fast as the machine can, under menus too (to measure the drawing)");
    app->add_option_function<std::string>(
           "--sound-log", [&](const std::string& f) { o.soundLog = f; },
           "write each request to the mixer there, with its game time")
        ->type_name("FILE");
    app->add_option_function<std::string>(
           "--media", [&](const std::string& d) { o.media = d; },
           "read the sounds from DIR (default: the build's or install's media)")
        ->type_name("DIR");
    // A played scenario has no player whose input could be recorded.
    record->excludes("--scenario");
    // A value here means the run ends without a game: 0 after printing help, something else for a
    // wrong command line.
    if (const std::optional<int> done = cli::parse(*app, args, out, err)) {
        helped = *done == 0;
        return std::nullopt;
    }
    return o;
}

int playCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool helped = false;
    const std::optional<PlayOptions> o = parsePlayOptions(args, out, err, helped);
    // Any failed parse ends with 2, whichever status other than 0 cli::parse gave.
    if (!o) return helped ? 0 : 2;
    return playGame(*o, out, err);
}

} // namespace village
