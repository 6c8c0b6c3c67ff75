/*
 * Carries out one subcommand on the preference store: list, get, set, delete or clear. What can be
 * refused from the words alone, such as a bad integer, bad UTF-8 or a clear without --yes, is
 * refused before the store is opened. Listing and reading then open it read-only and print to out,
 * while the three that change it end in the same commit step. Failures go to err as text and
 * decide the exit status.
 */
#include "app/prefs_command.h"

#include "app/command_line.h"

#include "engine/quote.h"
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
// Also the status when an existing store cannot be read, even for list and get, which save
// nothing.
constexpr int kNotSaved = 1;
constexpr int kUsage = 2;

// Tells whether a key can be printed without quotes and still be one word. An empty key is not
// bare: it prints as a quoted empty text, where a listed line would otherwise begin with a blank.
// The ranges are plain ASCII, so the locale plays no part.
bool bareKey(std::string_view key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.' || c == ':' || c == '/' || c == '-';
    });
}

std::string showKey(std::string_view key) {
    return bareKey(key) ? std::string(key) : quoteText(key);
}

// Integers print bare and strings quoted, so the integer 7 and the string "7" look different. A
// value that is not an int32 must be a string, since std::get throws otherwise.
std::string showValue(const PrefValue& v) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
    return quoteText(std::get<std::string>(v));
}

// Reads into 64 bits so that a number too large for 32 can be told from text that is no number.
// 3000000000 is read whole and then found out of range, "12ab" stops at the a and is called no
// integer, and a leading + is refused because from_chars does not take one.
std::optional<std::int32_t> parseInt(std::string_view text, std::string& error) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    bool allDigits = !text.empty() && end == text.data() + text.size();
    if (ec == std::errc() && allDigits && v >= INT32_MIN && v <= INT32_MAX) {
        return static_cast<std::int32_t>(v);
    }
    // The first case is a number that does not fit even 64 bits; the second was read whole but
    // lies outside the 32-bit range.
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && allDigits)) {
        error = "value " + quoteText(text) +
                " is out of range (-2147483648 to 2147483647); use --string to keep it as text";
    } else {
        error = "value " + quoteText(text) + " is not an integer; use --string to keep text";
    }
    return std::nullopt;
}

// Returns the status it was given, so a caller can report and leave in one statement.
int fail(std::ostream& err, int status, const std::string& message) {
    err << "village prefs: " << message << '\n';
    return status;
}

// Commits a change and turns the outcome into a status. No commit is tried when the opened store
// is not kept. After a failed one the store's own notices are printed first, so the details stand
// before the closing line, and a store held by another program gets its own wording.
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

constexpr const char* kFooter =
    "The default store is $XDG_DATA_HOME/village/prefs.sqlite3, else\n"
    "$HOME/.local/share/village/prefs.sqlite3.\n"
    "\n"
    "TYPE is int or string. Integers print as digits; strings in double quotes with \\\" and\n"
    "\\\\ escaped (and \\n, \\t, \\xHH for control bytes). A KEY with other characters than\n"
    "letters, digits and _ . : / - prints quoted the same way. After -- nothing is an option\n"
    "(for keys starting with -).\n";

} // namespace

int runPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<std::filesystem::path> storeOption;
    // get, set and delete all bind KEY to this one variable; the subcommand that was given fills
    // it.
    std::string key, value;
    bool asString = false, yes = false;
    const auto app =
        cli::command("village prefs", "Lists, reads and changes the preference store.", kFooter);
    cli::addStoreOption(*app, storeOption, "the store file (default: the player's own, below)");
    cli::subcommand(*app, "list", "every key in key order, one per line: KEY TYPE VALUE");
    CLI::App* get = cli::subcommand(*app, "get", "the value of KEY");
    get->add_option("KEY", key, "the key")->type_name("")->required();
    CLI::App* set = cli::subcommand(*app, "set", "keep VALUE, a 32-bit integer, under KEY");
    set->add_flag("-s,--string", asString, "keep VALUE as a string");
    set->add_option("KEY", key, "the key")->type_name("")->required();
    set->add_option("VALUE", value, "an integer, or with --string any UTF-8 text")
        ->type_name("")
        ->required();
    CLI::App* del = cli::subcommand(*app, "delete", "remove KEY");
    del->add_option("KEY", key, "the key")->type_name("")->required();
    CLI::App* clear = cli::subcommand(*app, "clear", "remove every key (with --yes)");
    clear->add_flag("--yes", yes, "yes, remove every key");
    if (const std::optional<int> done = cli::parse(*app, args, out, err)) return *done;
    // front() needs a subcommand to be there, so cli::parse must already have ended the run when
    // none was given.
    const std::string cmd = app->get_subcommands().front()->get_name();
    if (cmd == "clear" && !yes)
        return fail(err, kUsage, "clear removes every key: add --yes to do it");

    std::string error;
    // Filled only for a set without --string. Further down, its having a value is what chooses
    // setInt over setString.
    std::optional<std::int32_t> intValue;
    if (cmd == "set" && !asString) {
        intValue = parseInt(value, error);
        if (!intValue) return fail(err, kUsage, error);
    }
    // The game shows a stored text back as it is: what is not text is not stored.
    if (cmd == "set" && asString) {
        // The offset counts bytes from 0: in a value of two letters followed by a byte FF, it is
        // 2.
        if (const std::size_t at = badUtf8(value); at != std::string_view::npos)
            return fail(err, kUsage,
                        "value is not UTF-8 text (bad byte at offset " + std::to_string(at) +
                            "); nothing was saved");
    }

    // A store named on the command line wins. The default path is empty when no home folder could
    // be worked out.
    std::filesystem::path path = storeOption ? *storeOption : defaultStorePath();
    if (path.empty()) return fail(err, kUsage, "no store: set HOME or XDG_DATA_HOME, or --store");

    // Only set brings a store into being; the others on a missing file see it empty.
    std::error_code ec;
    if (cmd != "set" && !std::filesystem::exists(path, ec)) {
        // On a missing file get and delete fail as for any absent key, while list prints nothing
        // and clear has nothing to remove, so both succeed.
        if (cmd == "get" || cmd == "delete") return fail(err, kUsage, "no key " + quoteText(key));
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
    // Printed before the test below, so that what the store has to say about a failed opening
    // precedes the error, and also when the opening succeeded.
    for (const std::string& line : opened.notices) err << line << '\n';
    if (opened.unreadable) return fail(err, kNotSaved, "the store cannot be read");
    // The store is dereferenced only once unreadable has been ruled out. It stays owned by opened,
    // which saveOrFail needs as well.
    PrefStore& store = *opened.store;

    if (cmd == "list") {
        // Nothing is sorted here: the key order that the help promises is the order entries()
        // gives. An integer 7 under the key volume prints as: volume int 7
        for (const PrefEntry& e : store.entries()) {
            bool isInt = std::holds_alternative<std::int32_t>(e.value);
            out << showKey(e.key) << (isInt ? " int " : " string ") << showValue(e.value) << '\n';
        }
        return kOk;
    }
    if (cmd == "get") {
        const PrefValue* v = store.find(key);
        if (!v) return fail(err, kUsage, "no key " + quoteText(key));
        out << showValue(*v) << '\n';
        return kOk;
    }
    if (cmd == "set") {
        if (intValue) {
            store.setInt(key, *intValue);
        } else {
            store.setString(key, value);
        }
        return saveOrFail(opened, err);
    }
    if (cmd == "delete") {
        // A key listed as unreadable counts as present even if has() does not know it, so that a
        // damaged entry can still be deleted instead of being reported as absent.
        bool unreadable = std::find(opened.unreadableKeys.begin(), opened.unreadableKeys.end(),
                                    key) != opened.unreadableKeys.end();
        if (!store.has(key) && !unreadable) return fail(err, kUsage, "no key " + quoteText(key));
        store.erase(key);
        return saveOrFail(opened, err);
    }
    // Every other subcommand has returned by now. A new one without a branch of its own above
    // would fall through to here and remove every key.
    store.clear(); // clear --yes
    return saveOrFail(opened, err);
}

} // namespace village
