/*
 * Builds CLI11 commands in one help layout and turns the outcome of a parse into an exit status
 * and a message. A caller makes an app with command(), declares subcommands and options on it,
 * then hands it to parse(), which writes into the caller's variables. Options keep references or
 * pointers to these, so they must outlive the parse. Validators run inside it, and their text
 * reaches the usage error.
 */
#include "app/command_line.h"

#include "engine/quote.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <string_view>

namespace village::cli {

namespace {

// The usage line before the description, as a terminal command's help reads.
class Formatter final : public CLI::Formatter {
public:
    Formatter() {
        label("Usage", "usage");
        label("OPTIONS", "options");
        label("SUBCOMMAND", "COMMAND");
        label("SUBCOMMANDS", "COMMANDS");
        label("Positionals", "arguments");
        label("Subcommands", "commands");
        label("REQUIRED", "");
        column_width(28);
    }
    // The value's name and whether it repeats; what an option excludes is said on misuse.
    std::string make_option_opts(const CLI::Option* opt) const override {
        std::string opts;
        if (opt->get_type_size() == 0) return opts;
        if (!opt->get_type_name().empty()) opts += " " + opt->get_type_name();
        if (opt->get_expected_max() == CLI::detail::expected_max_vector_size) opts += " ...";
        return opts;
    }
    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override {
        std::ostringstream out;
        out << make_usage(app, name) << '\n'
            << make_description(app) << make_positionals(app) << make_groups(app, mode)
            << make_subcommands(app, mode);
        const std::string footer = make_footer(app);
        if (!footer.empty()) out << '\n' << footer;
        return out.str();
    }
};

// "village run" of "village run" or of its subcommand "village prefs set".
std::string commandName(const CLI::App& app) {
    const CLI::App* top = &app;
    while (top->get_parent()) top = top->get_parent();
    return top->get_name();
}

std::string subcommandNames(CLI::App& app) {
    std::string names;
    // The filter makes CLI11 list the declared subcommands; without one it lists those met in the
    // parse.
    const std::vector<CLI::App*> subs = app.get_subcommands([](CLI::App*) { return true; });
    for (std::size_t i = 0; i < subs.size(); ++i) {
        if (i > 0) names += i + 1 == subs.size() ? " or " : ", ";
        names += subs[i]->get_name();
    }
    return names;
}

// Errors name the root command, so a mistake in a subcommand also points to the root's --help.
int usageError(CLI::App& app, std::ostream& err, const std::string& what) {
    const std::string name = commandName(app);
    err << name << ": " << what << " (see " << name << " --help)\n";
    return kUsageError;
}

} // namespace

std::unique_ptr<CLI::App> command(const std::string& name, const std::string& about,
                                  const std::string& footer) {
    auto app = std::make_unique<CLI::App>(about, name);
    app->formatter(std::make_shared<Formatter>());
    // Set before the help flag is added again, because CLI11 copies these defaults into an option
    // as it is created.
    app->option_defaults()->group("options");
    app->set_help_flag("-h,--help", "show this text");
    if (!footer.empty()) app->footer(footer);
    // Options of the command stay its own after a subcommand's name (`prefs list --store X`).
    app->fallthrough();
    return app;
}

// CLI11 copies the formatter, option defaults, fallthrough and footer from the parent as the
// subcommand is created, so app must be set up first. The inherited footer is cleared to keep it
// out of the subcommand's help.
CLI::App* subcommand(CLI::App& app, const std::string& name, const std::string& about) {
    CLI::App* sub = app.add_subcommand(name, about);
    sub->set_help_flag("-h,--help", "show this text");
    sub->group("commands");
    sub->footer("");
    return sub;
}

std::optional<int> parse(CLI::App& app, const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) {
    std::vector<std::string> reversed(args.rbegin(), args.rend()); // as CLI11 takes them
    const bool hasCommands = !app.get_subcommands([](CLI::App*) { return true; }).empty();
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp is also a ParseError, so it is caught first; the handler below would make it
        // a usage error.
        out << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        // A word the command does not take is named first: an option, a command or one too many.
        const std::vector<std::string> extras = app.remaining(true);
        // Without leftover words the error is CLI11's own, such as a refused value.
        if (extras.empty()) return usageError(app, err, e.what());
        const std::string& word = extras.front();
        // A lone "-" is treated as a plain word.
        if (word.size() > 1 && word[0] == '-')
            return usageError(app, err, "unknown option " + word);
        if (hasCommands && app.get_subcommands().empty())
            return usageError(
                app, err, "unknown command " + quoteText(word) + " (" + subcommandNames(app) + ")");
        return usageError(app, err, "one argument too many: " + quoteText(word));
    }
    // command() does not tell CLI11 that a subcommand is required, so a line without one gets
    // through the parse and is refused here.
    if (hasCommands && app.get_subcommands().empty())
        return usageError(app, err, "missing command: " + subcommandNames(app));
    return std::nullopt;
}

// An empty result accepts the text. from_chars takes no sign or leading space for an unsigned
// number and must stop at the very end: with limits 1 and 10, "7" passes, "7x" leaves p on the x,
// and "11" is above the limit. A number too big for 64 bits sets ec.
CLI::Validator wholeNumber(std::uint64_t least, std::uint64_t most) {
    const std::string range = most == UINT64_MAX ? "a whole number >= " + std::to_string(least)
                                                 : "a whole number from " + std::to_string(least) +
                                                       " to " + std::to_string(most);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            std::uint64_t v = 0;
            const char* end = text.data() + text.size();
            auto [p, ec] = std::from_chars(text.data(), end, v);
            if (ec == std::errc() && p == end && v >= least && v <= most) return "";
            return range + " is needed, not " + quoteText(text);
        },
        "");
}

// from_chars also reads "inf" and "nan", which isfinite refuses; "1.5" passes, and "-1" fails the
// last test.
CLI::Validator seconds() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double v = 0;
            const char* end = text.data() + text.size();
            auto [p, ec] = std::from_chars(text.data(), end, v);
            if (ec == std::errc() && p == end && std::isfinite(v) && v >= 0) return "";
            return "seconds, a number >= 0, are needed, not " + quoteText(text);
        },
        "");
}

void addStoreOption(CLI::App& app, std::optional<std::filesystem::path>& store,
                    const std::string& help) {
    // The callback runs only when the option is given, so an absent --store leaves the optional as
    // it was.
    app.add_option_function<std::string>(
           "--store", [s = &store](const std::string& path) { *s = path; }, help)
        ->type_name("PATH")
        ->check(CLI::Validator(
            [](std::string& path) -> std::string { return path.empty() ? "a PATH is needed" : ""; },
            ""));
}

// Only the pointers are kept, so the GameOptions itself may go after this call, but its targets
// must last through the parse. None may be null.
void addGameOptions(CLI::App& app, const GameOptions& to, const std::string& storeDefault) {
    app.add_option("--seed", *to.seed, "seed of the random source (default 1)")
        ->type_name("N")
        ->check(wholeNumber(0, UINT64_MAX));
    addStoreOption(app, *to.store, "the preference store (default: " + storeDefault + ")");
    app.add_option_function<std::string>(
           "--trace", [t = to.trace](const std::string& file) { *t = file; },
           "write the trace there, \"-\" for standard output (default: none)")
        ->type_name("FILE");
    app.add_flag("--dev", *to.developer,
                 "developer mode: the developer keys work (P empties the store)");
    app.add_option("--assets", *to.assets,
                   "read the scene files from DIR (default: the game's own)")
        ->type_name("DIR");
}

} // namespace village::cli
