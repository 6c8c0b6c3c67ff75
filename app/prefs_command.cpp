#include "app/prefs_command.h"

#include "engine/store/sqlite_store.h"
#include "engine/utf8.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace village {
namespace {

constexpr int kOk = 0;
constexpr int kNotSaved = 1;
constexpr int kUsage = 2;

constexpr std::string_view kHelp =
    "usage: village prefs [--store PATH] COMMAND\n"
    "\n"
    "  list                      every key in key order, one per line: KEY TYPE VALUE\n"
    "  get KEY                   the value of KEY\n"
    "  set KEY VALUE             keep VALUE, a 32-bit integer, under KEY\n"
    "  set --string KEY VALUE    keep VALUE as a string (also -s)\n"
    "  delete KEY                remove KEY\n"
    "  clear --yes               remove every key\n"
    "\n"
    "  --store PATH              the store file (default: $XDG_DATA_HOME/village/prefs.sqlite3,\n"
    "                            else $HOME/.local/share/village/prefs.sqlite3)\n"
    "  --                        what follows is never an option (for keys starting with -)\n"
    "\n"
    "TYPE is int or string. Integers print as digits; strings in double quotes with \\\" and\n"
    "\\\\ escaped (and \\n, \\t, \\xHH for control bytes). A KEY with other characters than\n"
    "letters, digits and _ . : / - prints quoted the same way.\n";

struct Usage {
    std::string message;
};

struct Parsed {
    std::vector<std::string> words;
    std::optional<std::filesystem::path> store;
    bool asString = false;
    bool yes = false;
    bool help = false;
};

bool looksNumeric(std::string_view w) {
    return w.size() > 1 && w[0] == '-' && w[1] >= '0' && w[1] <= '9';
}

std::optional<Parsed> parse(const std::vector<std::string>& args, std::string& error) {
    Parsed p;
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsDone || a.size() < 2 || a[0] != '-' || looksNumeric(a)) {
            p.words.push_back(a);
        } else if (a == "--") {
            optionsDone = true;
        } else if (a == "--help" || a == "-h") {
            p.help = true;
        } else if (a == "--string" || a == "-s") {
            p.asString = true;
        } else if (a == "--yes") {
            p.yes = true;
        } else if (a == "--store") {
            if (i + 1 == args.size()) {
                error = "--store needs a PATH";
                return std::nullopt;
            }
            p.store = std::filesystem::path(args[++i]);
        } else if (a.rfind("--store=", 0) == 0) {
            p.store = std::filesystem::path(a.substr(8));
        } else {
            error = "unknown option " + quoteText(a) + " (see --help)";
            return std::nullopt;
        }
    }
    if (p.store && p.store->empty()) {
        error = "--store needs a PATH";
        return std::nullopt;
    }
    return p;
}

bool bareKey(std::string_view key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.' || c == ':' || c == '/' || c == '-';
    });
}

std::string showKey(std::string_view key) {
    return bareKey(key) ? std::string(key) : quoteText(key);
}

std::string showValue(const PrefValue& v) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
    return quoteText(std::get<std::string>(v));
}

std::optional<std::int32_t> parseInt(std::string_view text, std::string& error) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    bool allDigits = !text.empty() && end == text.data() + text.size();
    if (ec == std::errc() && allDigits && v >= INT32_MIN && v <= INT32_MAX) {
        return static_cast<std::int32_t>(v);
    }
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && allDigits)) {
        error = "value " + quoteText(text) +
                " is out of range (-2147483648 to 2147483647); use --string to keep it as text";
    } else {
        error = "value " + quoteText(text) + " is not an integer; use --string to keep text";
    }
    return std::nullopt;
}

// What each command takes; checked before the store is opened, so a typo changes nothing.
std::optional<std::string> checkShape(const Parsed& p) {
    if (p.words.empty()) return "missing command (list, get, set, delete or clear; see --help)";
    const std::string& cmd = p.words[0];
    std::size_t want;
    std::string_view argsNamed;
    if (cmd == "list" || cmd == "clear") {
        want = 0;
    } else if (cmd == "get" || cmd == "delete") {
        want = 1;
        argsNamed = "KEY";
    } else if (cmd == "set") {
        want = 2;
        argsNamed = "KEY and VALUE";
    } else {
        return "unknown command " + quoteText(cmd) + " (list, get, set, delete or clear)";
    }
    std::size_t got = p.words.size() - 1;
    if (got < want) return cmd + " needs " + std::string(argsNamed);
    if (got > want) return "too many arguments for " + cmd + ": " + quoteText(p.words[want + 1]);
    if (p.asString && cmd != "set") return "--string only goes with set";
    if (p.yes && cmd != "clear") return "--yes only goes with clear";
    if (cmd == "clear" && !p.yes) return "clear removes every key: add --yes to do it";
    return std::nullopt;
}

int fail(std::ostream& err, int status, const std::string& message) {
    err << "village prefs: " << message << '\n';
    return status;
}

int saveOrFail(const OpenResult& opened, std::ostream& err) {
    if (!opened.kept) return fail(err, kNotSaved, "nothing was saved");
    CommitResult r = opened.store->commit();
    if (r.outcome == CommitOutcome::Written) return kOk;
    while (auto notice = opened.store->takeNotice()) err << *notice << '\n';
    if (r.outcome == CommitOutcome::Held)
        return fail(err, kNotSaved,
                    "the store stayed locked by another program; nothing was saved");
    return fail(err, kNotSaved, "nothing was saved");
}

} // namespace

int runPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string error;
    std::optional<Parsed> parsed = parse(args, error);
    if (!parsed) return fail(err, kUsage, error);
    if (parsed->help) {
        out << kHelp;
        return kOk;
    }
    if (auto shape = checkShape(*parsed)) return fail(err, kUsage, *shape);

    const std::vector<std::string>& w = parsed->words;
    const std::string& cmd = w[0];
    std::optional<std::int32_t> intValue;
    if (cmd == "set" && !parsed->asString) {
        intValue = parseInt(w[2], error);
        if (!intValue) return fail(err, kUsage, error);
    }
    // The game shows a stored text back as it is: what is not text is not stored.
    if (cmd == "set" && parsed->asString) {
        if (const std::size_t at = badUtf8(w[2]); at != std::string_view::npos)
            return fail(err, kUsage,
                        "value is not UTF-8 text (bad byte at offset " + std::to_string(at) +
                            "); nothing was saved");
    }

    std::filesystem::path path = parsed->store ? *parsed->store : defaultStorePath();
    if (path.empty()) return fail(err, kUsage, "no store: set HOME or XDG_DATA_HOME, or --store");

    // Only set brings a store into being; the others on a missing file see it empty.
    std::error_code ec;
    if (cmd != "set" && !std::filesystem::exists(path, ec)) {
        if (cmd == "get" || cmd == "delete") return fail(err, kUsage, "no key " + quoteText(w[1]));
        return kOk;
    }

    // Reading never creates, repairs or moves anything; a change waits a moment for a game
    // that is saving at the same time.
    OpenOptions options;
    options.readOnly = cmd == "list" || cmd == "get";
    // Half a second each for opening and for saving: a second in all, as the README says.
    options.openWait = std::chrono::milliseconds(500);
    options.commitWait = std::chrono::milliseconds(500);
    OpenResult opened = openStore(path, options);
    for (const std::string& line : opened.notices) err << line << '\n';
    if (opened.unreadable) return fail(err, kNotSaved, "the store cannot be read");
    PrefStore& store = *opened.store;

    if (cmd == "list") {
        for (const PrefEntry& e : store.entries()) {
            bool isInt = std::holds_alternative<std::int32_t>(e.value);
            out << showKey(e.key) << (isInt ? " int " : " string ") << showValue(e.value) << '\n';
        }
        return kOk;
    }
    if (cmd == "get") {
        const PrefValue* v = store.find(w[1]);
        if (!v) return fail(err, kUsage, "no key " + quoteText(w[1]));
        out << showValue(*v) << '\n';
        return kOk;
    }
    if (cmd == "set") {
        if (intValue) {
            store.setInt(w[1], *intValue);
        } else {
            store.setString(w[1], w[2]);
        }
        return saveOrFail(opened, err);
    }
    if (cmd == "delete") {
        bool unreadable = std::find(opened.unreadableKeys.begin(), opened.unreadableKeys.end(),
                                    w[1]) != opened.unreadableKeys.end();
        if (!store.has(w[1]) && !unreadable) return fail(err, kUsage, "no key " + quoteText(w[1]));
        store.erase(w[1]);
        return saveOrFail(opened, err);
    }
    store.clear(); // clear --yes
    return saveOrFail(opened, err);
}

} // namespace village
