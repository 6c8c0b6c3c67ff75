#include "engine/store/sqlite_store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <map>
#include <set>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace village {
namespace {

namespace fs = std::filesystem;

constexpr int kApplicationId = 0x56696c6c; // "Vill": tells our files from other SQLite files
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 2000; // `village prefs` may run while the game holds the file

using ValueMap = std::map<std::string, PrefValue, std::less<>>;

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

std::string describe(sqlite3* db) {
    return std::string(sqlite3_errmsg(db)) + " (SQLite code " +
           std::to_string(sqlite3_extended_errcode(db)) + ")";
}

std::string shown(const fs::path& p) {
    return quoteText(p.string());
}

Stmt prepare(sqlite3* db, const char* sql, unsigned flags = 0) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, flags, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    return Stmt(s);
}

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// One integer from a one-row query such as a pragma.
std::optional<sqlite3_int64> queryInt(sqlite3* db, const char* sql, int& rc) {
    Stmt s = prepare(db, sql);
    if (!s) {
        rc = sqlite3_errcode(db);
        return std::nullopt;
    }
    rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) return std::nullopt;
    rc = SQLITE_OK;
    return sqlite3_column_int64(s.get(), 0);
}

void syncDirectory(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool isDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

enum class Verdict { Ours, Fresh, Damaged, Unusable };

struct Check {
    Verdict verdict;
    std::string why;
};

// Reads only: a file we cannot use must stay exactly as it was until it is moved aside.
Check inspect(sqlite3* db) {
    int rc = SQLITE_OK;
    // A file that is not a database opens fine and fails at its first statement.
    std::optional<sqlite3_int64> objects = queryInt(db, "SELECT count(*) FROM sqlite_schema", rc);
    if (!objects) {
        return {isDamageCode(rc) ? Verdict::Damaged : Verdict::Unusable, describe(db)};
    }
    {
        Stmt s = prepare(db, "PRAGMA quick_check");
        if (!s)
            return {isDamageCode(sqlite3_errcode(db)) ? Verdict::Damaged : Verdict::Unusable,
                    describe(db)};
        rc = sqlite3_step(s.get());
        if (rc != SQLITE_ROW) {
            return {isDamageCode(rc) ? Verdict::Damaged : Verdict::Unusable, describe(db)};
        }
        const unsigned char* first = sqlite3_column_text(s.get(), 0);
        std::string result = first ? reinterpret_cast<const char*>(first) : "";
        if (result != "ok") {
            // Its report can run to many lines: the first finding is enough for the notice.
            std::string finding = result;
            if (auto nl = finding.find('\n'); nl != std::string::npos) {
                std::size_t next = finding.find('\n', nl + 1);
                finding = finding.substr(nl + 1, next == std::string::npos ? next : next - nl - 1);
            }
            if (finding.size() > 120) finding = finding.substr(0, 120) + "...";
            return {Verdict::Damaged, "quick_check: " + quoteText(finding)};
        }
    }
    std::optional<sqlite3_int64> appId = queryInt(db, "PRAGMA application_id", rc);
    std::optional<sqlite3_int64> version = queryInt(db, "PRAGMA user_version", rc);
    if (!appId || !version) return {Verdict::Unusable, describe(db)};
    if (*objects == 0 && *appId == 0 && *version == 0) return {Verdict::Fresh, {}};
    if (*appId != kApplicationId) return {Verdict::Damaged, "not a Village preference store"};
    if (*version != kSchemaVersion) {
        return {Verdict::Damaged, "store version " + std::to_string(*version) +
                                      ", this game reads version " +
                                      std::to_string(kSchemaVersion)};
    }
    Stmt cols = prepare(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid");
    if (!cols) return {Verdict::Unusable, describe(db)};
    std::vector<std::string> names;
    while ((rc = sqlite3_step(cols.get())) == SQLITE_ROW) {
        const unsigned char* n = sqlite3_column_text(cols.get(), 0);
        names.emplace_back(n ? reinterpret_cast<const char*>(n) : "");
    }
    if (rc != SQLITE_DONE) return {Verdict::Unusable, describe(db)};
    if (names != std::vector<std::string>{"key", "value"}) {
        return {Verdict::Damaged, "the prefs table is missing or has other columns"};
    }
    return {Verdict::Ours, {}};
}

struct Loaded {
    ValueMap values;
    std::set<std::string, std::less<>> unreadable; // rows kept in the file but read as absent
    std::string error;                             // empty when the load worked
};

Loaded load(sqlite3* db) {
    Loaded out;
    Stmt s = prepare(db, "SELECT key, value FROM prefs");
    if (!s) {
        out.error = describe(db);
        return out;
    }
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        if (sqlite3_column_type(s.get(), 0) != SQLITE_TEXT) continue; // no key the game uses
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
        std::string key(k, static_cast<std::size_t>(sqlite3_column_bytes(s.get(), 0)));
        switch (sqlite3_column_type(s.get(), 1)) {
        case SQLITE_INTEGER: {
            sqlite3_int64 v = sqlite3_column_int64(s.get(), 1);
            if (v < std::numeric_limits<std::int32_t>::min() ||
                v > std::numeric_limits<std::int32_t>::max()) {
                out.unreadable.insert(std::move(key));
            } else {
                out.values.insert_or_assign(std::move(key),
                                            PrefValue(static_cast<std::int32_t>(v)));
            }
            break;
        }
        case SQLITE_TEXT: {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1));
            std::string text(t, static_cast<std::size_t>(sqlite3_column_bytes(s.get(), 1)));
            out.values.insert_or_assign(std::move(key), PrefValue(std::move(text)));
            break;
        }
        default: // a real, a blob or a null: not something the game ever writes
            out.unreadable.insert(std::move(key));
            break;
        }
    }
    if (rc != SQLITE_DONE) out.error = describe(db);
    return out;
}

std::string unreadableNotice(const fs::path& path, const std::set<std::string, std::less<>>& keys) {
    std::string line = "prefs: " + shown(path) + ": " + std::to_string(keys.size()) +
                       (keys.size() == 1 ? " key holds a value" : " keys hold values") +
                       " the game cannot read, used as unset (left in the file):";
    std::size_t listed = 0;
    for (const std::string& k : keys) {
        if (listed++ == 10) {
            line += " ...";
            break;
        }
        line += " " + quoteText(k);
    }
    return line;
}

class SqliteStore final : public PrefStore {
public:
    SqliteStore(Db db, fs::path path, Loaded loaded)
        : db_(std::move(db)), path_(std::move(path)), view_(std::move(loaded.values)),
          unreadable_(std::move(loaded.unreadable)) {}

    // Prepared once and reused by every commit.
    bool prepareStatements() {
        const unsigned keep = SQLITE_PREPARE_PERSISTENT;
        begin_ = prepare(db_.get(), "BEGIN IMMEDIATE", keep);
        end_ = prepare(db_.get(), "COMMIT", keep);
        upsert_ = prepare(db_.get(),
                          "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                          "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                          keep);
        remove_ = prepare(db_.get(), "DELETE FROM prefs WHERE key = ?1", keep);
        removeAll_ = prepare(db_.get(), "DELETE FROM prefs", keep);
        return begin_ && end_ && upsert_ && remove_ && removeAll_;
    }
    std::string lastError() const { return describe(db_.get()); }

    const PrefValue* find(std::string_view key) const override {
        auto it = view_.find(key);
        return it == view_.end() ? nullptr : &it->second;
    }

    void setInt(std::string_view key, std::int32_t value) override { put(key, PrefValue(value)); }
    void setString(std::string_view key, std::string_view value) override {
        put(key, PrefValue(std::string(value)));
    }
    void erase(std::string_view key) override {
        auto it = view_.find(key);
        auto bad = unreadable_.find(key);
        if (it == view_.end() && bad == unreadable_.end()) return;
        if (it != view_.end()) view_.erase(it);
        if (bad != unreadable_.end()) unreadable_.erase(bad);
        pending_.insert_or_assign(std::string(key), std::nullopt);
    }
    void clear() override {
        view_.clear();
        unreadable_.clear();
        pending_.clear();
        clearPending_ = true;
    }

    bool commit() override {
        if (!clearPending_ && pending_.empty()) return false; // nothing to write: no disk work
        std::string why;
        if (writeOut(why)) {
            pending_.clear();
            clearPending_ = false;
            if (failing_) {
                failing_ = false;
                notice_ = "prefs: saving to " + shown(path_) + " works again";
            }
        } else if (!failing_) {
            failing_ = true;
            notice_ = "prefs: could not save to " + shown(path_) + " (" + why +
                      "); progress is not being kept, will try again";
        }
        return true;
    }

    std::vector<PrefEntry> entries() const override {
        std::vector<PrefEntry> out;
        out.reserve(view_.size());
        for (const auto& [k, v] : view_) out.push_back({k, v});
        return out;
    }

    std::optional<std::string> takeNotice() { return std::exchange(notice_, std::nullopt); }
    bool failing() const { return failing_; }

private:
    void put(std::string_view key, PrefValue value) {
        // A write of the value already there still commits, as with the memory store.
        if (auto bad = unreadable_.find(key); bad != unreadable_.end()) unreadable_.erase(bad);
        view_.insert_or_assign(std::string(key), value);
        pending_.insert_or_assign(std::string(key), std::move(value));
    }

    bool step(sqlite3_stmt* s) {
        int rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc == SQLITE_DONE;
    }

    static void bindText(sqlite3_stmt* s, int index, std::string_view text) {
        sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }

    // Everything since the last commit, in one transaction; on failure the file is unchanged
    // and the pending writes stay for the next try.
    bool writeOut(std::string& why) {
        sqlite3* db = db_.get();
        bool ok = step(begin_.get());
        if (ok && clearPending_) ok = step(removeAll_.get());
        for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
            const auto& [key, value] = *it;
            if (!value) {
                bindText(remove_.get(), 1, key);
                ok = step(remove_.get());
            } else if (const auto* i = std::get_if<std::int32_t>(&*value)) {
                bindText(upsert_.get(), 1, key);
                sqlite3_bind_int(upsert_.get(), 2, *i);
                ok = step(upsert_.get());
            } else {
                bindText(upsert_.get(), 1, key);
                bindText(upsert_.get(), 2, std::get<std::string>(*value));
                ok = step(upsert_.get());
            }
        }
        if (ok) ok = step(end_.get());
        if (!ok) {
            why = describe(db);
            if (!sqlite3_get_autocommit(db)) exec(db, "ROLLBACK");
        }
        return ok;
    }

    Db db_;
    fs::path path_;
    ValueMap view_; // what reads see: the file plus everything pending
    std::set<std::string, std::less<>> unreadable_;
    std::map<std::string, std::optional<PrefValue>, std::less<>> pending_; // nullopt: delete
    bool clearPending_ = false;
    bool failing_ = false;
    std::optional<std::string> notice_;
    Stmt begin_, end_, upsert_, remove_, removeAll_;
};

OpenResult inMemory(std::vector<std::string> notices, const ValueMap& values = {}) {
    OpenResult out;
    out.store = makeMemoryStore();
    for (const auto& [k, v] : values) {
        if (const auto* i = std::get_if<std::int32_t>(&v)) {
            out.store->setInt(k, *i);
        } else {
            out.store->setString(k, std::get<std::string>(v));
        }
    }
    out.store->commit();
    out.notices = std::move(notices);
    out.kept = false;
    return out;
}

std::string notKept(const fs::path& path, const std::string& why) {
    return "prefs: cannot keep progress in " + shown(path) + " (" + why +
           "); this run's progress will not be kept";
}

// Moves `from` to `to` unless `to` exists; never replaces a file.
bool moveNoReplace(const fs::path& from, const fs::path& to, std::string& why) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0) return true;
        why = std::error_code(errno, std::generic_category()).message();
        ::unlink(to.c_str());
        return false;
    }
    if (errno == EEXIST) {
        why = "file exists";
        return false;
    }
    // File systems without hard links: check, then rename.
    std::error_code ec;
    if (fs::exists(to, ec) || ec) {
        why = ec ? ec.message() : "file exists";
        return false;
    }
    fs::rename(from, to, ec);
    if (ec) why = ec.message();
    return !ec;
}

// Keeps a file we cannot read beside it under a name no earlier one has, with its companions.
std::optional<fs::path> putAside(const fs::path& path, std::string& why) {
    static constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};
    for (int n = 1; n < 10000; ++n) {
        fs::path target = path;
        target += ".damaged-" + std::to_string(n);
        std::error_code ec;
        bool taken = fs::exists(target, ec);
        for (const char* suffix : kCompanions) {
            fs::path t = target;
            t += suffix;
            taken = taken || fs::exists(t, ec);
        }
        if (taken) continue;
        // Companions first: a -wal left beside a new empty file would be replayed into it.
        for (const char* suffix : kCompanions) {
            fs::path from = path, to = target;
            from += suffix;
            to += suffix;
            if (!fs::exists(from, ec)) continue;
            if (!moveNoReplace(from, to, why)) {
                why = "could not move " + shown(from) + ": " + why;
                return std::nullopt;
            }
        }
        if (!moveNoReplace(path, target, why)) {
            if (why == "file exists") continue;
            why = "could not move it: " + why;
            return std::nullopt;
        }
        syncDirectory(path.parent_path());
        return target;
    }
    why = "no free name to move it to";
    return std::nullopt;
}

bool hasSqliteHeader(const fs::path& path) {
    static constexpr char kHeader[] = "SQLite format 3"; // with its NUL: 16 bytes
    std::error_code ec;
    if (fs::file_size(path, ec) == 0 && !ec) return true; // an empty file is an empty database
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true; // SQLite will say what is wrong
    char head[sizeof kHeader] = {};
    ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    if (got < 0) return true;
    return got == static_cast<ssize_t>(sizeof head) && std::memcmp(head, kHeader, sizeof head) == 0;
}

OpenResult openAt(const fs::path& path, std::vector<std::string> notices, bool afterPutAside);

OpenResult putAsideAndReopen(const fs::path& path, std::vector<std::string> notices,
                             const std::string& damage, Db db) {
    db.reset();
    std::string why;
    std::optional<fs::path> aside = putAside(path, why);
    if (!aside) {
        notices.push_back(notKept(path, "it cannot be read (" + damage +
                                            ") and could not be moved aside: " + why));
        return inMemory(std::move(notices));
    }
    notices.push_back("prefs: " + shown(path) + " could not be read (" + damage + "); kept it as " +
                      shown(*aside) + " and started with empty progress");
    return openAt(path, std::move(notices), true);
}

OpenResult openAt(const fs::path& path, std::vector<std::string> notices, bool afterPutAside) {
    std::error_code ec;
    fs::path dir = path.parent_path();
    bool created = false;
    if (!dir.empty() && !fs::is_directory(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) {
            notices.push_back(
                notKept(path, "cannot create folder " + shown(dir) + ": " + ec.message()));
            return inMemory(std::move(notices));
        }
        created = true;
    }
    fs::file_status st = fs::status(path, ec);
    if (fs::exists(st) && !fs::is_regular_file(st)) {
        notices.push_back(notKept(path, "it is not a regular file"));
        return inMemory(std::move(notices));
    }
    created = created || !fs::exists(st);

    // Not even SQLite's header: put it aside without letting SQLite near it, so that a journal
    // beside it is kept as it is rather than played back into a file it does not belong to.
    if (!afterPutAside && fs::exists(st) && !hasSqliteHeader(path)) {
        return putAsideAndReopen(path, std::move(notices), "not a SQLite database", nullptr);
    }

    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        notices.push_back(notKept(path, raw ? describe(raw) : "out of memory"));
        return inMemory(std::move(notices));
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);

    Check check = inspect(raw);
    if (check.verdict == Verdict::Damaged && !afterPutAside) {
        // Closing must not fold a -wal into the file: both are kept as they are.
        sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        return putAsideAndReopen(path, std::move(notices), check.why, std::move(db));
    }
    if (check.verdict == Verdict::Damaged || check.verdict == Verdict::Unusable) {
        notices.push_back(notKept(path, check.why));
        return inMemory(std::move(notices));
    }

    Loaded loaded;
    if (check.verdict == Verdict::Ours) {
        loaded = load(raw);
        if (!loaded.error.empty()) {
            notices.push_back(notKept(path, loaded.error));
            return inMemory(std::move(notices));
        }
    }
    if (sqlite3_db_readonly(raw, "main") == 1) {
        notices.push_back(notKept(path, "the file is read-only"));
        return inMemory(std::move(notices), loaded.values);
    }

    // WAL with full sync: one fsync per commit, and neither a crash nor a power loss can tear
    // a transaction or lose one that was reported committed.
    {
        Stmt mode = prepare(raw, "PRAGMA journal_mode=WAL");
        if (!mode || sqlite3_step(mode.get()) != SQLITE_ROW) {
            notices.push_back(notKept(path, describe(raw)));
            return inMemory(std::move(notices), loaded.values);
        }
        // A file system without shared memory keeps the rollback journal, which is as safe.
    }
    if (exec(raw, "PRAGMA synchronous=FULL") != SQLITE_OK) {
        notices.push_back(notKept(path, describe(raw)));
        return inMemory(std::move(notices), loaded.values);
    }

    // Creating the schema is also the proof that we can write here; an existing store gets an
    // empty write transaction for the same proof.
    const std::string schema =
        "BEGIN IMMEDIATE;"
        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;"
        "PRAGMA application_id = " +
        std::to_string(kApplicationId) +
        ";PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";COMMIT;";
    rc = exec(raw, check.verdict == Verdict::Fresh ? schema.c_str() : "BEGIN IMMEDIATE;COMMIT;");
    if (rc != SQLITE_OK) {
        std::string why = describe(raw);
        if (!sqlite3_get_autocommit(raw)) exec(raw, "ROLLBACK");
        notices.push_back(notKept(path, why));
        return inMemory(std::move(notices), loaded.values);
    }
    if (created) syncDirectory(dir);

    OpenResult out;
    out.unreadableKeys.assign(loaded.unreadable.begin(), loaded.unreadable.end());
    if (!loaded.unreadable.empty()) notices.push_back(unreadableNotice(path, loaded.unreadable));
    auto store = std::make_unique<SqliteStore>(std::move(db), path, std::move(loaded));
    if (!store->prepareStatements()) {
        notices.push_back(notKept(path, store->lastError()));
        return inMemory(std::move(notices));
    }
    out.store = std::move(store);
    out.notices = std::move(notices);
    out.kept = true;
    return out;
}

} // namespace

OpenResult openStore(const fs::path& path) {
    if (path.empty()) {
        return inMemory({"prefs: no place to keep progress (neither XDG_DATA_HOME nor HOME is "
                         "set); this run's progress will not be kept"});
    }
    return openAt(path, {}, false);
}

fs::path defaultStorePath(std::string_view xdgDataHome, std::string_view home) {
    fs::path base;
    if (!xdgDataHome.empty() && fs::path(xdgDataHome).is_absolute()) {
        base = fs::path(xdgDataHome);
    } else if (!home.empty()) {
        base = fs::path(home) / ".local" / "share";
    } else {
        return {};
    }
    return base / "village" / "prefs.sqlite3";
}

fs::path defaultStorePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    return defaultStorePath(xdg ? xdg : "", home ? home : "");
}

std::optional<std::string> takeCommitNotice(PrefStore& store) {
    auto* s = dynamic_cast<SqliteStore*>(&store);
    return s ? s->takeNotice() : std::nullopt;
}

bool commitFailing(const PrefStore& store) {
    const auto* s = dynamic_cast<const SqliteStore*>(&store);
    return s && s->failing();
}

std::string quoteText(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

} // namespace village
