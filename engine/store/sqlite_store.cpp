#include "engine/store/sqlite_store.h"

#include "engine/quote.h"
#include "engine/store/store_file.h"
#include "engine/store/store_log.h"

#include <sqlite3.h>

#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace village {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kApplicationId = 0x56696c6c; // "Vill": tells our files from other SQLite files
// user_version: 1 records without checksums, 2 with them; a store of this format holds its
// identity there instead (kIdentityMark set), the records as in 2.
constexpr int kSchemaVersion = 2;
bool isIdentity(sqlite3_int64 v) {
    return v > 0 && v <= 0x7fffffff && (static_cast<std::uint32_t>(v) & kIdentityMark) != 0;
}
std::uint32_t newIdentity() {
    std::random_device r;
    return (static_cast<std::uint32_t>(r()) & 0x7fffffffu) | kIdentityMark;
}
// A -wal that keeps growing makes every commit's sync also write the file's new size. Folded
// back into the store every 64 commits, the -wal starts over and later commits write over
// frames already there, which costs a plain data sync.
constexpr const char* kWalPolicy =
    "PRAGMA wal_autocheckpoint=64"; // 1: no checksums; upgraded when opened for writing

using ValueMap = std::map<std::string, PrefValue, std::less<>>;
// A record as the file holds it: its value (none when the game cannot read it) and checksum.
struct OnDisk {
    std::optional<PrefValue> value;
    std::uint64_t sum = 0;
};
using DiskMap = std::map<std::string, OnDisk, std::less<>>;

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

void rollback(sqlite3* db) {
    if (!sqlite3_get_autocommit(db)) exec(db, "ROLLBACK");
}

// One integer from a one-row query such as a pragma.
std::optional<sqlite3_int64> queryInt(sqlite3* db, const char* sql, int& rc) {
    Stmt s = prepare(db, sql);
    if (!s) {
        rc = sqlite3_extended_errcode(db);
        return std::nullopt;
    }
    rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) return std::nullopt;
    rc = SQLITE_OK;
    return sqlite3_column_int64(s.get(), 0);
}

int primary(int rc) {
    return rc & 0xff;
}
bool isBusy(int rc) {
    return primary(rc) == SQLITE_BUSY || primary(rc) == SQLITE_LOCKED;
}
// Failures of the machine rather than of the file's contents: the file is not to blame.
bool isEnvironment(int rc) {
    switch (primary(rc)) {
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_FULL:
    case SQLITE_NOMEM:
    case SQLITE_AUTH:
    case SQLITE_INTERRUPT:
        return true;
    default:
        return false;
    }
}

// ---- record checksums -----------------------------------------------------------------------

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

void mix(std::uint64_t& h, std::string_view bytes) {
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= kFnvPrime;
    }
}
void mixLength(std::uint64_t& h, std::size_t n) {
    char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<char>((static_cast<std::uint64_t>(n) >> (8 * i)));
    mix(h, std::string_view(b, 8));
}

// FNV-1a over both types, both lengths and both byte strings: a change of one byte anywhere
// always gives another sum.
std::uint64_t sumOf(int keyType, std::string_view key, int valueType, std::string_view value) {
    std::uint64_t h = kFnvOffset;
    mix(h, std::string_view(reinterpret_cast<const char*>(&keyType), 1));
    mixLength(h, key.size());
    mix(h, key);
    mix(h, std::string_view(reinterpret_cast<const char*>(&valueType), 1));
    mixLength(h, value.size());
    mix(h, value);
    return h;
}

std::string intBytes(std::int64_t v) {
    std::string b(8, '\0');
    for (int i = 0; i < 8; ++i)
        b[static_cast<std::size_t>(i)] =
            static_cast<char>(static_cast<std::uint64_t>(v) >> (8 * i));
    return b;
}

std::string_view columnBytes(sqlite3_stmt* s, int col, int type, std::string& scratch) {
    switch (type) {
    case SQLITE_INTEGER:
        scratch = intBytes(sqlite3_column_int64(s, col));
        return scratch;
    case SQLITE_FLOAT: {
        double d = sqlite3_column_double(s, col);
        std::int64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        scratch = intBytes(bits);
        return scratch;
    }
    case SQLITE_TEXT: {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
        return {t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(s, col))};
    }
    case SQLITE_BLOB: {
        const char* b = static_cast<const char*>(sqlite3_column_blob(s, col));
        return {b ? b : "", static_cast<std::size_t>(sqlite3_column_bytes(s, col))};
    }
    default:
        return {};
    }
}

// The seal's key: a one-byte blob, which sorts after every text key and is no key the game
// can write.
constexpr char kSealKey[] = {'\0'};
bool isSealKey(sqlite3_stmt* s, int col) {
    return sqlite3_column_type(s, col) == SQLITE_BLOB && sqlite3_column_bytes(s, col) == 1 &&
           static_cast<const char*>(sqlite3_column_blob(s, col))[0] == '\0';
}

// ---- what is in a file ----------------------------------------------------------------------

enum class Verdict { Ours, OlderVersion, Fresh, Damaged, Busy, Unreadable };

struct Loaded {
    Verdict verdict = Verdict::Fresh;
    std::string why; // Damaged, Busy, Unreadable: for the notice
    ValueMap values;
    std::set<std::string, std::less<>> unreadable; // rows kept in the file but read as absent
    DiskMap disk;                                  // every record as the file holds it
    std::uint64_t digest = 0;                      // the checksums folded together
    sqlite3_int64 dataVersion = -1;                // SQLite's count of others' commits, as read
    std::uint32_t identity = 0;                    // 0: a store of an earlier format
    bool besideFailed = false;                     // PATH-id could not be written
};

Loaded verdictFrom(sqlite3* db, int rc) {
    Loaded out;
    out.why = describe(db);
    out.verdict = isBusy(rc)          ? Verdict::Busy
                  : isEnvironment(rc) ? Verdict::Unreadable
                                      : Verdict::Damaged;
    return out;
}

Loaded unreadableBecause(std::string why) {
    Loaded out;
    out.verdict = Verdict::Unreadable;
    out.why = std::move(why);
    return out;
}

Loaded damaged(std::string why) {
    Loaded out;
    out.verdict = Verdict::Damaged;
    out.why = std::move(why);
    return out;
}

// Reads the rows of a version-2 store and checks each against its checksum and all of them
// against the seal. Also used by a commit that finds another program has written since.
Loaded loadRows(sqlite3* db, bool withSums) {
    Loaded out;
    out.verdict = withSums ? Verdict::Ours : Verdict::OlderVersion;
    Stmt s = prepare(db, withSums ? "SELECT key, value, sum FROM prefs"
                                  : "SELECT key, value FROM prefs");
    if (!s) return verdictFrom(db, sqlite3_extended_errcode(db));
    bool sealed = false;
    sqlite3_int64 sealRows = 0;
    std::uint64_t sealDigest = 0;
    std::int64_t rows = 0;
    std::string keyScratch, valueScratch;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        const int keyType = sqlite3_column_type(s.get(), 0);
        const int valueType = sqlite3_column_type(s.get(), 1);
        if (withSums && isSealKey(s.get(), 0)) {
            if (valueType != SQLITE_INTEGER || sqlite3_column_type(s.get(), 2) != SQLITE_INTEGER)
                return damaged("the seal record is malformed");
            sealed = true;
            sealRows = sqlite3_column_int64(s.get(), 1);
            sealDigest = static_cast<std::uint64_t>(sqlite3_column_int64(s.get(), 2));
            continue;
        }
        std::string_view key = columnBytes(s.get(), 0, keyType, keyScratch);
        std::string_view value = columnBytes(s.get(), 1, valueType, valueScratch);
        if (withSums) {
            const std::uint64_t sum = sumOf(keyType, key, valueType, value);
            if (sqlite3_column_type(s.get(), 2) != SQLITE_INTEGER ||
                static_cast<std::uint64_t>(sqlite3_column_int64(s.get(), 2)) != sum) {
                std::string shownKey(key.substr(0, 60));
                return damaged("the record " + quoteText(shownKey) + " fails its checksum");
            }
            out.digest ^= sum;
            ++rows;
        }
        if (keyType != SQLITE_TEXT) continue; // no key the game uses
        std::string k(key);
        std::optional<PrefValue> readable;
        if (valueType == SQLITE_INTEGER) {
            sqlite3_int64 v = sqlite3_column_int64(s.get(), 1);
            if (v >= std::numeric_limits<std::int32_t>::min() &&
                v <= std::numeric_limits<std::int32_t>::max()) {
                readable = PrefValue(static_cast<std::int32_t>(v));
            }
        } else if (valueType == SQLITE_TEXT) {
            readable = PrefValue(std::string(value));
        } // a real, a blob, a null or a wider integer: not something the game ever writes
        out.disk.insert_or_assign(k, OnDisk{readable, sumOf(keyType, key, valueType, value)});
        if (readable) {
            out.values.insert_or_assign(std::move(k), std::move(*readable));
        } else {
            out.unreadable.insert(std::move(k));
        }
    }
    if (rc != SQLITE_DONE) return verdictFrom(db, rc);
    if (withSums) {
        if (!sealed) return damaged("the seal record is missing");
        if (sealRows != rows || sealDigest != out.digest) {
            return damaged("records are missing or changed (" + std::to_string(rows) + " found, " +
                           std::to_string(sealRows) + " sealed)");
        }
    }
    return out;
}

Loaded inspectRows(sqlite3* db);

// Reads only: a file we cannot use must stay exactly as it was until it is moved aside.
// Runs inside a transaction the caller opened, so the sums and the data version read agree.
Loaded inspect(sqlite3* db) {
    Loaded out = inspectRows(db);
    int rc = SQLITE_OK;
    if (auto v = queryInt(db, "PRAGMA data_version", rc)) out.dataVersion = *v;
    return out;
}

Loaded inspectRows(sqlite3* db) {
    int rc = SQLITE_OK;
    // A file that is not a database opens fine and fails at its first statement.
    std::optional<sqlite3_int64> objects = queryInt(db, "SELECT count(*) FROM sqlite_schema", rc);
    if (!objects) return verdictFrom(db, rc);
    {
        Stmt s = prepare(db, "PRAGMA quick_check");
        if (!s) return verdictFrom(db, sqlite3_extended_errcode(db));
        rc = sqlite3_step(s.get());
        if (rc != SQLITE_ROW) return verdictFrom(db, rc);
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
            return damaged("quick_check: " + quoteText(finding));
        }
    }
    std::optional<sqlite3_int64> appId = queryInt(db, "PRAGMA application_id", rc);
    if (!appId) return verdictFrom(db, rc);
    std::optional<sqlite3_int64> version = queryInt(db, "PRAGMA user_version", rc);
    if (!version) return verdictFrom(db, rc);
    if (*objects == 0 && *appId == 0 && *version == 0) return Loaded{};
    if (*appId != kApplicationId) return damaged("not a Village preference store");
    if (*version != 1 && *version != kSchemaVersion && !isIdentity(*version)) {
        return damaged("store version " + std::to_string(*version) + ", this game reads version " +
                       std::to_string(kSchemaVersion) + " and its own");
    }
    Stmt cols = prepare(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid");
    if (!cols) return verdictFrom(db, sqlite3_extended_errcode(db));
    std::vector<std::string> names;
    while ((rc = sqlite3_step(cols.get())) == SQLITE_ROW) {
        const unsigned char* n = sqlite3_column_text(cols.get(), 0);
        names.emplace_back(n ? reinterpret_cast<const char*>(n) : "");
    }
    if (rc != SQLITE_DONE) return verdictFrom(db, rc);
    const bool withSums = *version != 1;
    const std::vector<std::string> expected = withSums
                                                  ? std::vector<std::string>{"key", "value", "sum"}
                                                  : std::vector<std::string>{"key", "value"};
    if (names != expected) return damaged("the prefs table is missing or has other columns");
    Loaded out = loadRows(db, withSums);
    if (isIdentity(*version)) out.identity = static_cast<std::uint32_t>(*version);
    return out;
}

// PATH-id names the store and the generation of its log now on disk (which opening has found
// to be its own); written before the store's header says it has an identity.
bool keepIdentity(const fs::path& path, std::uint32_t identity) {
    std::optional<StoreIdentity> id = readIdentity(path);
    if (id && id->store == identity) return true;
    StoreIdentity fresh;
    fresh.store = identity;
    fs::path wal = path;
    wal += "-wal";
    if (std::optional<LogHeader> log = readLogHeader(wal)) {
        fresh.hasCurrent = true;
        fresh.current1 = log->salt1;
        fresh.current2 = log->salt2;
    }
    return writeIdentity(path, fresh);
}

// `besideFirst`: PATH-id is written before the header names the identity (a store with a log
// to vouch for); a store being made gets it once its schema has landed.
bool setIdentity(sqlite3* db, const fs::path& path, Loaded& loaded, bool besideFirst = true) {
    const std::uint32_t identity = newIdentity();
    if (besideFirst && !keepIdentity(path, identity)) {
        loaded.besideFailed = true;
        return false;
    }
    const std::string sql = "PRAGMA user_version = " + std::to_string(identity);
    if (exec(db, sql.c_str()) != SQLITE_OK) return false;
    loaded.identity = identity;
    return true;
}

// Inside the caller's write transaction: a fresh file gets the schema, an older one its
// checksums. `loaded` is what inspect() found and becomes what the file now holds.
bool setUp(sqlite3* db, const fs::path& path, Loaded& loaded) {
    if (loaded.verdict == Verdict::Fresh) {
        const std::string schema =
            "CREATE TABLE IF NOT EXISTS prefs (key PRIMARY KEY NOT NULL, value, sum) WITHOUT ROWID;"
            "INSERT INTO prefs VALUES (x'00', 0, 0);"
            "PRAGMA application_id = " +
            std::to_string(kApplicationId) + ";";
        if (exec(db, schema.c_str()) != SQLITE_OK || !setIdentity(db, path, loaded, false))
            return false;
        loaded.verdict = Verdict::Ours;
        return true;
    }
    if (loaded.verdict == Verdict::Ours) {
        // A store of the earlier format gets its identity; one of this format its PATH-id back.
        if (loaded.identity == 0) return setIdentity(db, path, loaded);
        loaded.besideFailed = !keepIdentity(path, loaded.identity);
        return !loaded.besideFailed;
    }
    if (loaded.verdict != Verdict::OlderVersion) return true;
    if (exec(db, "ALTER TABLE prefs ADD COLUMN sum") != SQLITE_OK) return false;
    Stmt rows = prepare(db, "SELECT key, value FROM prefs");
    Stmt update = prepare(db, "UPDATE prefs SET sum = ?2 WHERE key = ?1");
    if (!rows || !update) return false;
    std::uint64_t digest = 0;
    std::int64_t count = 0;
    std::string keyScratch, valueScratch;
    int rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        const int keyType = sqlite3_column_type(rows.get(), 0);
        const int valueType = sqlite3_column_type(rows.get(), 1);
        std::string_view key = columnBytes(rows.get(), 0, keyType, keyScratch);
        std::string_view value = columnBytes(rows.get(), 1, valueType, valueScratch);
        const std::uint64_t sum = sumOf(keyType, key, valueType, value);
        digest ^= sum;
        ++count;
        if (keyType == SQLITE_TEXT) {
            auto v = loaded.values.find(key);
            loaded.disk.insert_or_assign(
                std::string(key),
                OnDisk{v == loaded.values.end() ? std::nullopt : std::optional(v->second), sum});
        }
        sqlite3_bind_value(update.get(), 1, sqlite3_column_value(rows.get(), 0));
        sqlite3_bind_int64(update.get(), 2, static_cast<sqlite3_int64>(sum));
        if (sqlite3_step(update.get()) != SQLITE_DONE) return false;
        sqlite3_reset(update.get());
    }
    if (rc != SQLITE_DONE) return false;
    const std::string seal = "INSERT INTO prefs VALUES (x'00', " + std::to_string(count) + ", " +
                             std::to_string(static_cast<sqlite3_int64>(digest)) + ");";
    if (exec(db, seal.c_str()) != SQLITE_OK || !setIdentity(db, path, loaded)) return false;
    loaded.digest = digest;
    loaded.verdict = Verdict::Ours;
    return true;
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

// ---- the recovery file ----------------------------------------------------------------------
// Text lines, keys and strings in hex: "village-recovery 1", an optional "clear", then "int KEY
// N", "string KEY TEXT" or "delete KEY", and "end SUM" over every byte before that line.

struct Recovery {
    bool clear = false;
    std::vector<std::pair<std::string, std::optional<PrefValue>>> writes; // nullopt: delete
};

fs::path recoveryPath(const fs::path& store) {
    fs::path p = store;
    p += "-recovery";
    return p;
}

std::string hexOf(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2 + 1);
    out += 'x'; // never an empty word
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        out += kHex[u >> 4];
        out += kHex[u & 15];
    }
    return out;
}

std::optional<std::string> fromHex(std::string_view h) {
    if (h.empty() || h[0] != 'x' || h.size() % 2 == 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i + 1 < h.size(); i += 2) {
        int v = 0;
        for (char c : h.substr(i, 2)) {
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= c - '0';
            else if (c >= 'a' && c <= 'f')
                v |= c - 'a' + 10;
            else
                return std::nullopt;
        }
        out += static_cast<char>(v);
    }
    return out;
}

std::uint64_t textSum(std::string_view text) {
    std::uint64_t h = kFnvOffset;
    mix(h, text);
    return h;
}

bool writeRecovery(const fs::path& path, const Recovery& r) {
    std::string text = "village-recovery 1\n";
    if (r.clear) text += "clear\n";
    for (const auto& [key, value] : r.writes) {
        if (!value)
            text += "delete " + hexOf(key) + "\n";
        else if (const auto* i = std::get_if<std::int32_t>(&*value))
            text += "int " + hexOf(key) + " " + std::to_string(*i) + "\n";
        else
            text += "string " + hexOf(key) + " " + hexOf(std::get<std::string>(*value)) + "\n";
    }
    text += "end " + std::to_string(textSum(text)) + "\n";
    fs::path temp = path;
    temp += "." + std::to_string(::getpid());
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    if (ok) syncDirectory(path.parent_path());
    return ok;
}

std::optional<Recovery> readRecovery(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uint64_t>(st.st_size) <= kMaxStoreFileBytes) {
        text.resize(static_cast<std::size_t>(st.st_size));
        if (::pread(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
            text.clear();
    }
    ::close(fd);
    const std::size_t endAt = text.rfind("end ");
    if (text.rfind("village-recovery 1\n", 0) != 0 || endAt == std::string::npos ||
        text.back() != '\n' ||
        text.substr(endAt + 4, text.size() - endAt - 5) !=
            std::to_string(textSum(std::string_view(text).substr(0, endAt))))
        return std::nullopt;
    Recovery r;
    std::string_view rest = std::string_view(text).substr(19, endAt - 19);
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest.remove_prefix(nl + 1);
        std::vector<std::string_view> words;
        while (!line.empty()) {
            const std::size_t sp = line.find(' ');
            words.push_back(line.substr(0, sp));
            line.remove_prefix(sp == std::string_view::npos ? line.size() : sp + 1);
        }
        if (words.size() == 1 && words[0] == "clear") {
            r.clear = true;
            continue;
        }
        if (words.size() < 2) return std::nullopt;
        std::optional<std::string> key = fromHex(words[1]);
        if (!key) return std::nullopt;
        if (words[0] == "delete" && words.size() == 2) {
            r.writes.emplace_back(std::move(*key), std::nullopt);
        } else if (words[0] == "int" && words.size() == 3) {
            std::int32_t v = 0;
            auto [end, ec] = std::from_chars(words[2].data(), words[2].data() + words[2].size(), v);
            if (ec != std::errc() || end != words[2].data() + words[2].size()) return std::nullopt;
            r.writes.emplace_back(std::move(*key), PrefValue(v));
        } else if (words[0] == "string" && words.size() == 3) {
            std::optional<std::string> v = fromHex(words[2]);
            if (!v) return std::nullopt;
            r.writes.emplace_back(std::move(*key), PrefValue(std::move(*v)));
        } else {
            return std::nullopt;
        }
    }
    return r;
}

int waitMs(std::chrono::milliseconds ms) {
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(ms.count(), 1 << 30));
}

class SqliteStore final : public PrefStore {
public:
    SqliteStore(Db db, StoreFile file, fs::path path, Loaded loaded, const OpenOptions& options,
                bool setUpPending)
        : db_(std::move(db)), file_(std::move(file)), path_(std::move(path)),
          view_(std::move(loaded.values)), unreadable_(std::move(loaded.unreadable)),
          disk_(std::move(loaded.disk)), digest_(loaded.digest), dataVersion_(loaded.dataVersion),
          options_(options), setUpPending_(setUpPending) {}

    // Prepared once and reused by every commit.
    bool prepareStatements() {
        const unsigned keep = SQLITE_PREPARE_PERSISTENT;
        begin_ = prepare(db_.get(), "BEGIN IMMEDIATE", keep);
        end_ = prepare(db_.get(), "COMMIT", keep);
        version_ = prepare(db_.get(), "PRAGMA data_version", keep);
        if (!(begin_ && end_ && version_)) return false;
        sqlite3_busy_timeout(db_.get(), waitMs(options_.commitWait));
        // A store begun under another program's lock may have no table yet.
        return setUpPending_ || prepareTableStatements();
    }
    bool prepareTableStatements() {
        const unsigned keep = SQLITE_PREPARE_PERSISTENT;
        upsert_ =
            prepare(db_.get(),
                    "INSERT INTO prefs(key, value, sum) VALUES(?1, ?2, ?3) "
                    "ON CONFLICT(key) DO UPDATE SET value = excluded.value, sum = excluded.sum",
                    keep);
        remove_ = prepare(db_.get(), "DELETE FROM prefs WHERE key = ?1", keep);
        removeAll_ = prepare(db_.get(), "DELETE FROM prefs", keep);
        return upsert_ && remove_ && removeAll_;
    }
    std::string lastError() const { return describe(db_.get()); }
    // Opened while another program held the lock: saving waits until it is free.
    void startHeld() {
        failing_ = true;
        heldSince_ = Clock::now();
    }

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

    CommitResult commit() override {
        if (!clearPending_ && pending_.empty()) return {}; // nothing to write: no disk work
        const CommitOutcome outcome = writeOut();
        if (outcome == CommitOutcome::Written) {
            pending_.clear();
            clearPending_ = false;
            if (std::exchange(recoveryPending_, false)) {
                ::unlink(recoveryPath(path_).c_str());
                syncDirectory(path_.parent_path());
            }
            heldSince_.reset();
            if (failing_) {
                failing_ = false;
                notice_ = "prefs: saving to " + shown(path_) + " works again";
            }
            return {outcome, {}};
        }
        if (outcome == CommitOutcome::Held) {
            const auto now = Clock::now();
            if (!heldSince_) heldSince_ = now;
            if (!failing_ && now - *heldSince_ >= options_.heldNoticeAfter) {
                failing_ = true;
                notice_ = "prefs: could not save to " + shown(path_) +
                          " (another program holds it locked); progress is not being kept, "
                          "will try again";
            }
            return {outcome, "locked"};
        }
        if (!failing_) {
            failing_ = true;
            notice_ = "prefs: could not save to " + shown(path_) + " (" + why_ +
                      "); progress is not being kept, will try again";
        }
        return {outcome, failReason_};
    }

    // Waits a bounded time for the lock; progress that still cannot be saved is kept in
    // PATH-recovery, which the next start saves.
    CommitResult commitBeforeQuit() override {
        sqlite3_busy_timeout(db_.get(), waitMs(options_.quitWait));
        CommitResult r = commit();
        sqlite3_busy_timeout(db_.get(), waitMs(options_.commitWait));
        if ((r.outcome == CommitOutcome::Held || r.outcome == CommitOutcome::Failed) &&
            hasUnsavedWrites()) {
            const std::string why = r.outcome == CommitOutcome::Held
                                        ? std::string("another program holds it locked")
                                        : why_;
            const fs::path recovery = recoveryPath(path_);
            notice_ = writeRecovery(recovery)
                          ? "prefs: could not save to " + shown(path_) + " before quitting (" +
                                why + "); the unsaved progress is kept in " + shown(recovery) +
                                " and saved at the next start"
                          : "prefs: could not save to " + shown(path_) + " before quitting (" +
                                why + ") nor keep it in " + shown(recovery) +
                                "; the last progress is lost";
        }
        return r;
    }

    // Progress a game could not save when it quit: taken in as this run's writes, and the file
    // removed once they are saved.
    std::optional<std::string> foldRecovery() {
        const fs::path recovery = recoveryPath(path_);
        std::error_code ec;
        if (!fs::exists(recovery, ec)) return std::nullopt;
        std::optional<Recovery> r = readRecovery(recovery);
        if (!r) return "prefs: " + shown(recovery) + " cannot be read; left as it is";
        if (r->clear) clear();
        for (auto& [key, value] : r->writes) {
            if (value)
                put(key, std::move(*value));
            else
                erase(key);
        }
        recoveryPending_ = true;
        if (commit().outcome == CommitOutcome::Written) {
            takeNotice();
            return "prefs: saved the progress kept in " + shown(recovery) +
                   " when the game last quit";
        }
        takeNotice();
        return "prefs: " + shown(recovery) +
               " holds progress not saved when the game last quit; it is saved as soon as the "
               "store can be written";
    }

    std::optional<std::string> takeNotice() override {
        return std::exchange(notice_, std::nullopt);
    }
    bool hasUnsavedWrites() const override { return clearPending_ || !pending_.empty(); }

    std::vector<PrefEntry> entries() const override {
        std::vector<PrefEntry> out;
        out.reserve(view_.size());
        for (const auto& [k, v] : view_) out.push_back({k, v});
        return out;
    }

private:
    bool writeRecovery(const fs::path& recovery) const {
        Recovery r;
        r.clear = clearPending_;
        for (const auto& [key, value] : pending_) r.writes.emplace_back(key, value);
        return village::writeRecovery(recovery, r);
    }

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

    bool nothingChanges() const {
        for (const auto& [key, value] : pending_) {
            auto old = disk_.find(key);
            if (old == disk_.end() ? value.has_value() : !value || old->second.value != value)
                return false;
        }
        return true;
    }

    sqlite3_int64 readDataVersion() {
        sqlite3_int64 v = -1;
        if (sqlite3_step(version_.get()) == SQLITE_ROW) v = sqlite3_column_int64(version_.get(), 0);
        sqlite3_reset(version_.get());
        return v;
    }

    static void bindText(sqlite3_stmt* s, int index, std::string_view text) {
        sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }

    CommitOutcome fail(CommitOutcome outcome) {
        why_ = describe(db_.get());
        failReason_ = sqlite3_errstr(sqlite3_extended_errcode(db_.get()));
        rollback(db_.get());
        return outcome;
    }

    // Everything since the last commit, in one transaction with the seal; on failure the file
    // is unchanged and the pending writes stay for the next try.
    CommitOutcome writeOut() {
        sqlite3* db = db_.get();
        // A Save that rewrites what the file already holds needs no transaction and no sync,
        // unless another program has written since.
        if (!clearPending_ && !setUpPending_ && nothingChanges() &&
            readDataVersion() == dataVersion_)
            return CommitOutcome::Written;
        const int began = sqlite3_step(begin_.get());
        sqlite3_reset(begin_.get());
        if (began != SQLITE_DONE)
            return isBusy(began) ? CommitOutcome::Held : fail(CommitOutcome::Failed);
        if (setUpPending_ || readDataVersion() != dataVersion_) {
            // First save after a start under another program's lock, or that program (another
            // copy of the game, `village prefs`) has written since: learn the file's sums again.
            Loaded now = inspect(db);
            if ((now.verdict != Verdict::Ours && now.verdict != Verdict::Fresh &&
                 now.verdict != Verdict::OlderVersion) ||
                !setUp(db, path_, now)) {
                if (now.verdict == Verdict::Damaged) {
                    why_ = "the file is damaged: " + now.why;
                    failReason_ = "damaged";
                    rollback(db);
                    return CommitOutcome::Failed;
                }
                return fail(isBusy(sqlite3_extended_errcode(db)) ? CommitOutcome::Held
                                                                 : CommitOutcome::Failed);
            }
            if (!upsert_ && !prepareTableStatements()) return fail(CommitOutcome::Failed);
            disk_ = std::move(now.disk);
            digest_ = now.digest;
            dataVersion_ = now.dataVersion;
            if (setUpPending_) madeIdentity_ = now.identity;
            setUpPending_ = false;
        }
        std::uint64_t digest = clearPending_ ? 0 : digest_;
        std::int64_t rows = clearPending_ ? 0 : static_cast<std::int64_t>(disk_.size());
        bool ok = true;
        if (clearPending_) ok = step(removeAll_.get());
        for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
            const auto& [key, value] = *it;
            if (!clearPending_) {
                auto old = disk_.find(key);
                // Already so in the file (an unreadable record is there to be replaced).
                if (old == disk_.end() ? !value : value && old->second.value == value) continue;
                if (old != disk_.end()) {
                    digest ^= old->second.sum;
                    --rows;
                }
            }
            if (!value) {
                bindText(remove_.get(), 1, key);
                ok = step(remove_.get());
                continue;
            }
            const std::uint64_t sum = recordSum(key, *value);
            digest ^= sum;
            ++rows;
            bindText(upsert_.get(), 1, key);
            if (const auto* i = std::get_if<std::int32_t>(&*value)) {
                sqlite3_bind_int(upsert_.get(), 2, *i);
            } else {
                bindText(upsert_.get(), 2, std::get<std::string>(*value));
            }
            sqlite3_bind_int64(upsert_.get(), 3, static_cast<sqlite3_int64>(sum));
            ok = step(upsert_.get());
        }
        if (ok) {
            sqlite3_bind_blob(upsert_.get(), 1, kSealKey, 1, SQLITE_STATIC);
            sqlite3_bind_int64(upsert_.get(), 2, rows);
            sqlite3_bind_int64(upsert_.get(), 3, static_cast<sqlite3_int64>(digest));
            ok = step(upsert_.get());
        }
        if (ok) ok = step(end_.get());
        if (!ok) return fail(CommitOutcome::Failed);
        // A store made under another program's lock: its PATH-id once its schema has landed.
        if (const std::uint32_t id = std::exchange(madeIdentity_, 0)) keepIdentity(path_, id);
        // Landed: what we know of the file is what it holds now.
        if (clearPending_) disk_.clear();
        for (auto& [key, value] : pending_) {
            if (!value) {
                if (auto old = disk_.find(key); old != disk_.end()) disk_.erase(old);
            } else {
                const std::uint64_t sum = recordSum(key, *value);
                disk_.insert_or_assign(key, OnDisk{std::move(value), sum});
            }
        }
        digest_ = digest;
        return CommitOutcome::Written;
    }

    Db db_;
    StoreFile file_; // held open with a shared lock: no other copy moves the file while we run
    fs::path path_;
    ValueMap view_; // what reads see: the file plus everything pending
    std::set<std::string, std::less<>> unreadable_;
    DiskMap disk_;         // each record as the file holds it
    std::uint64_t digest_; // the seal's fold of them
    sqlite3_int64 dataVersion_ = -1;
    std::map<std::string, std::optional<PrefValue>, std::less<>> pending_; // nullopt: delete
    OpenOptions options_;
    bool setUpPending_;
    bool clearPending_ = false;
    bool recoveryPending_ = false;
    std::uint32_t madeIdentity_ = 0;
    bool failing_ = false;
    std::optional<Clock::time_point> heldSince_;
    std::string why_;
    std::string failReason_;
    std::optional<std::string> notice_;
    Stmt begin_, end_, upsert_, remove_, removeAll_, version_;
};

OpenResult inMemory(std::vector<std::string> notices, const ValueMap& values = {}) {
    OpenResult out;
    out.store = makeFallbackStore();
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

// What one try at opening found.
struct Attempt {
    enum Kind { Done, Unreadable, Retry, Again } kind = Done;
    OpenResult result;  // Done
    std::string damage; // Unreadable
};

Attempt done(OpenResult r) {
    Attempt a;
    a.result = std::move(r);
    return a;
}
Attempt retry(Attempt::Kind kind = Attempt::Retry) {
    Attempt a;
    a.kind = kind;
    return a;
}

class Opener {
public:
    Opener(fs::path path, const OpenOptions& options)
        : path_(std::move(path)), options_(options), deadline_(Clock::now() + options.openWait) {}

    OpenResult run() {
        if (!options_.readOnly && !makeFolder()) return inMemory(std::move(notices_));
        for (;;) {
            Attempt a = once();
            if (a.kind == Attempt::Done) {
                for (auto& n : a.result.notices) notices_.push_back(std::move(n));
                a.result.notices = std::move(notices_);
                return std::move(a.result);
            }
            if (a.kind == Attempt::Unreadable) {
                notices_.push_back("prefs: " + shown(path_) + " cannot be read (" + a.damage +
                                   "); left as it is");
                OpenResult r = inMemory(std::move(notices_));
                r.unreadable = true;
                return r;
            }
            if (a.kind == Attempt::Again) continue;
            // Damage seen while another program has the file open may be that program still
            // writing it: look again, and move nothing while anyone else holds it.
            if (Clock::now() >= deadline_) {
                std::string why =
                    lastDamage_.empty()
                        ? "another program holds it locked"
                        : "it cannot be read (" + lastDamage_ +
                              ") and another program has it open, so it was left as it is";
                notices_.push_back(notKept(path_, why));
                OpenResult r = inMemory(std::move(notices_));
                r.unreadable = options_.readOnly;
                return r;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    bool makeFolder() {
        std::error_code ec;
        fs::path dir = path_.parent_path();
        if (dir.empty() || fs::is_directory(dir, ec)) return true;
        fs::create_directories(dir, ec);
        if (!ec) {
            syncDirectory(dir.parent_path());
            return true;
        }
        notices_.push_back(
            notKept(path_, "cannot create folder " + shown(dir) + ": " + ec.message()));
        return false;
    }

    Attempt once() {
        exclusive_ = false;
        StoreFile file;
        std::string why;
        switch (StoreFile::open(path_, options_, file, why)) {
        case StoreFile::Opened:
            break;
        case StoreFile::Missing:
            return done(inMemory({})); // read-only: nothing there yet
        case StoreFile::Busy:
            return retry();
        case StoreFile::Failed: {
            if (options_.readOnly) {
                Attempt a = retry(Attempt::Unreadable);
                a.damage = why;
                return a;
            }
            return done(inMemory({notKept(path_, why)}));
        }
        }
        // After damage was seen, the next look is made alone with the file if we can be.
        if (!lastDamage_.empty() && file.tryExclusive()) exclusive_ = true;

        // Not even SQLite's header: judge it without letting SQLite near it, so that a journal
        // beside it is kept as it is rather than played back into a file it does not belong to.
        Db none;
        if (auto damage = file.damageBeforeSqlite()) return judged(file, none, *damage);

        const bool write = file.writable() && !options_.readOnly;
        if (!write) {
            return lookOnly(file, options_.readOnly ? "" : "the file is read-only");
        }
        // Another store's log is never played into this one: it is put aside, by a process
        // alone with the file, before SQLite opens it.
        if (auto foreign = foreignLog(path_, file.fd())) {
            if (!exclusive_ && !file.tryExclusive()) {
                if (Clock::now() < deadline_) return retry();
                return lookOnly(file, "a log that is not its own is beside it and another "
                                      "program has it open");
            }
            fs::path wal = path_;
            wal += "-wal";
            std::optional<fs::path> aside = putLogAside(path_, why);
            if (!aside)
                return lookOnly(file, "a log that is not its own is beside it and could not be "
                                      "moved: " +
                                          why);
            notices_.push_back("prefs: " + shown(wal) + " is not this store's log (" + *foreign +
                               "); kept it as " + shown(*aside) +
                               " and read the store's own saves");
            return retry(Attempt::Again);
        }

        // SQLite's companions must be files it can make or use; anything else there is the
        // machine's doing, and SQLite would leave files behind finding it out.
        for (const char* suffix : {"-wal", "-shm"}) {
            fs::path companion = path_;
            companion += suffix;
            std::error_code ec;
            const fs::file_status st = fs::symlink_status(companion, ec);
            if (!ec && fs::exists(st) && !fs::is_regular_file(st))
                return lookOnly(file, shown(companion) + " is not a file");
        }
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE, storeVfsName());
        Db db(raw);
        if (rc != SQLITE_OK) {
            std::string failure = raw ? describe(raw) : "out of memory";
            db.reset();
            return lookOnly(file, failure);
        }
        sqlite3_extended_result_codes(raw, 1);
        // Closing must not fold a -wal into a file we may yet move aside.
        sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
        sqlite3_busy_timeout(raw, std::max(1, waitMs(left)));

        // Checking and making the schema are one step under the write lock, so two copies
        // started together agree on what the file is.
        rc = exec(raw, "BEGIN IMMEDIATE");
        if (isBusy(rc)) return heldStart(db, file);
        Loaded loaded = rc == SQLITE_OK ? inspect(raw) : verdictFrom(raw, rc);
        if (loaded.verdict == Verdict::Busy) {
            rollback(raw);
            return heldStart(db, file);
        }
        if (loaded.verdict == Verdict::Damaged) return judged(file, db, loaded.why);
        // A store is never empty (its seal at least): an empty file that no one is making now,
        // under the write lock, with a PATH-id that says a store was here, is saves lost.
        if (loaded.verdict == Verdict::Fresh && !file.created() && file.empty() &&
            readIdentity(path_))
            return judged(file, db, "an empty file");
        if (loaded.verdict == Verdict::Unreadable || sqlite3_db_readonly(raw, "main") == 1) {
            // The machine, not the file: read the saves without SQLite's companions, keep
            // playing, move nothing.
            std::string failure = loaded.verdict == Verdict::Unreadable
                                      ? loaded.why
                                      : "SQLite can open it only read-only";
            rollback(raw);
            db.reset();
            return lookOnly(file, failure);
        }
        if (!setUp(raw, path_, loaded) || exec(raw, "COMMIT") != SQLITE_OK) {
            const int err = sqlite3_extended_errcode(raw);
            std::string failure = describe(raw);
            rollback(raw);
            if (loaded.besideFailed) {
                db.reset();
                fs::path id = identityPath(path_);
                return lookOnly(file, "cannot write " + shown(id));
            }
            if (isBusy(err)) return heldStart(db, file);
            if (!isEnvironment(err) && primary(err) != SQLITE_READONLY)
                return judged(file, db, failure);
            db.reset();
            return lookOnly(file, failure);
        }
        // WAL with full sync: one fsync per commit, and neither a crash nor a power loss can
        // tear a transaction or lose one that was reported committed. A file system without
        // shared memory keeps the rollback journal, which is as safe.
        sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        if (!journalModeWal(raw) || exec(raw, "PRAGMA synchronous=FULL") != SQLITE_OK ||
            exec(raw, kWalPolicy) != SQLITE_OK) {
            std::string failure = describe(raw);
            db.reset();
            return lookOnly(file, failure);
        }
        // A store just made gets its PATH-id now: an empty file without one never held a save.
        if (loaded.identity != 0) keepIdentity(path_, loaded.identity);
        if (file.created()) syncDirectory(path_.parent_path());
        return done(make(std::move(db), std::move(file), std::move(loaded), false));
    }

    // The switch to WAL needs the file to itself for a moment; another copy opening at the
    // same time may briefly hold it.
    bool journalModeWal(sqlite3* db) {
        for (;;) {
            Stmt mode = prepare(db, "PRAGMA journal_mode=WAL");
            if (!mode) return false;
            int rc = sqlite3_step(mode.get());
            if (rc == SQLITE_ROW) return true;
            if (!isBusy(rc) || Clock::now() >= deadline_) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // A file that cannot be used: moved aside, but only by a process alone with it.
    Attempt judged(StoreFile& file, Db& db, const std::string& damage) {
        if (db) rollback(db.get());
        db.reset();
        lastDamage_ = damage;
        if (!exclusive_) return retry(file.tryExclusive() ? Attempt::Again : Attempt::Retry);
        if (options_.readOnly) {
            Attempt a = retry(Attempt::Unreadable);
            a.damage = damage;
            return a;
        }
        std::string why;
        std::optional<fs::path> aside = moveAside(path_, why);
        if (!aside) {
            return done(inMemory({notKept(path_, "it cannot be read (" + damage +
                                                     ") and could not be moved aside: " + why)}));
        }
        notices_.push_back("prefs: " + shown(path_) + " could not be read (" + damage +
                           "); kept it as " + shown(*aside) + " and started with empty progress");
        lastDamage_.clear();
        return retry(Attempt::Again); // the name is free: the next try makes a new store
    }

    OpenResult make(Db db, StoreFile file, Loaded loaded, bool setUpPending) {
        file.share();
        OpenResult out;
        out.unreadableKeys.assign(loaded.unreadable.begin(), loaded.unreadable.end());
        if (!loaded.unreadable.empty())
            out.notices.push_back(unreadableNotice(path_, loaded.unreadable));
        ValueMap values = loaded.values;
        auto store = std::make_unique<SqliteStore>(std::move(db), std::move(file), path_,
                                                   std::move(loaded), options_, setUpPending);
        if (!store->prepareStatements()) {
            return inMemory({notKept(path_, store->lastError())}, values);
        }
        if (setUpPending) store->startHeld();
        if (auto notice = store->foldRecovery()) out.notices.push_back(std::move(*notice));
        out.store = std::move(store);
        out.kept = true;
        return out;
    }

    // Another program holds the write lock for longer than opening waits: read what is there
    // and keep this run's writes until the lock is free.
    Attempt heldStart(Db& db, StoreFile& file) {
        sqlite3* raw = db.get();
        int rc = exec(raw, "BEGIN");
        Loaded loaded = rc == SQLITE_OK ? inspect(raw) : verdictFrom(raw, rc);
        rollback(raw);
        if (loaded.verdict == Verdict::Damaged) return judged(file, db, loaded.why);
        if (loaded.verdict == Verdict::Busy || loaded.verdict == Verdict::Unreadable) {
            return done(inMemory({notKept(path_, loaded.why)}));
        }
        exec(raw, "PRAGMA synchronous=FULL");
        OpenResult r = make(std::move(db), std::move(file), std::move(loaded), true);
        if (r.kept) {
            r.notices.push_back("prefs: " + shown(path_) +
                                " is locked by another program; progress is kept and saved as "
                                "soon as it is free");
        }
        return done(std::move(r));
    }

    // `village prefs list` and `get`, and a store the game cannot save to: the saves read from
    // the files' bytes (no -shm, no lock, nothing created), never changed. `cannotSave` is
    // why the game cannot save; empty for `village prefs`.
    Attempt lookOnly(StoreFile& file, const std::string& cannotSave) {
        std::vector<std::string> notices;
        bool withLog = true;
        if (auto foreign = foreignLog(path_, file.fd())) {
            withLog = false;
            fs::path wal = path_;
            wal += "-wal";
            notices.push_back("prefs: " + shown(wal) + " is not this store's log (" + *foreign +
                              "); read the store's own saves without it and left it as it is");
        }
        std::string why;
        bool again = false;
        std::optional<std::string> image = readStoreImage(file.fd(), path_, withLog, why, again);
        if (again) return retry();
        Loaded loaded;
        if (image && image->empty() && readIdentity(path_)) {
            loaded = damaged("an empty file");
        } else if (image) {
            loaded = inspectImage(*image);
        } else {
            loaded.verdict = Verdict::Unreadable;
            loaded.why = why;
        }
        if (loaded.verdict == Verdict::Damaged && options_.readOnly) {
            Db none;
            return judged(file, none, loaded.why);
        }
        if (loaded.verdict == Verdict::Damaged || loaded.verdict == Verdict::Unreadable) {
            if (options_.readOnly) {
                Attempt a = retry(Attempt::Unreadable);
                a.damage = loaded.why;
                return a;
            }
            // We may not write it, so we cannot move it either: say so, change nothing.
            notices.push_back(notKept(path_, cannotSave + "; and it cannot be read (" + loaded.why +
                                                 "), so it was left as it is"));
            return done(inMemory(std::move(notices)));
        }
        OpenResult out = inMemory(std::move(notices), loaded.values);
        out.unreadableKeys.assign(loaded.unreadable.begin(), loaded.unreadable.end());
        if (!loaded.unreadable.empty())
            out.notices.push_back(unreadableNotice(path_, loaded.unreadable));
        if (!cannotSave.empty())
            out.notices.push_back("prefs: cannot save to " + shown(path_) + " (" + cannotSave +
                                  "); its saves are read, this run's progress will not be kept");
        return done(std::move(out));
    }

    // The store's bytes as an in-memory database, checked as any store is.
    static Loaded inspectImage(const std::string& image) {
        sqlite3* raw = nullptr;
        if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(raw);
            return unreadableBecause("out of memory");
        }
        Db db(raw);
        sqlite3_extended_result_codes(raw, 1);
        if (!image.empty()) {
            auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(image.size()));
            if (!copy) return unreadableBecause("out of memory");
            std::memcpy(copy, image.data(), image.size());
            const auto size = static_cast<sqlite3_int64>(image.size());
            if (sqlite3_deserialize(raw, "main", copy, size, size,
                                    SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) !=
                SQLITE_OK)
                return verdictFrom(raw, sqlite3_extended_errcode(raw));
        }
        int rc = exec(raw, "BEGIN");
        Loaded loaded = rc == SQLITE_OK ? inspect(raw) : verdictFrom(raw, rc);
        rollback(raw);
        // In memory nothing is busy and the machine has no say: what fails is the bytes.
        if (loaded.verdict == Verdict::Busy) loaded.verdict = Verdict::Damaged;
        if (loaded.verdict == Verdict::Unreadable &&
            primary(sqlite3_extended_errcode(raw)) != SQLITE_NOMEM)
            loaded.verdict = Verdict::Damaged;
        return loaded;
    }

    fs::path path_;
    OpenOptions options_;
    Clock::time_point deadline_;
    std::vector<std::string> notices_;
    std::string lastDamage_;
    bool exclusive_ = false;
};

} // namespace

std::uint64_t recordSum(std::string_view key, int type, std::string_view bytes) {
    return sumOf(SQLITE_TEXT, key, type, bytes);
}

std::uint64_t recordSum(std::string_view key, const PrefValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        char b[8];
        for (int k = 0; k < 8; ++k)
            b[k] = static_cast<char>(static_cast<std::uint64_t>(static_cast<std::int64_t>(*i)) >>
                                     (8 * k));
        return sumOf(SQLITE_TEXT, key, SQLITE_INTEGER, std::string_view(b, 8));
    }
    return sumOf(SQLITE_TEXT, key, SQLITE_TEXT, std::get<std::string>(value));
}

OpenResult openStore(const fs::path& path, const OpenOptions& options) {
    if (path.empty()) {
        return inMemory({"prefs: no place to keep progress (neither XDG_DATA_HOME nor HOME is "
                         "set); this run's progress will not be kept"});
    }
    return Opener(path, options).run();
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

} // namespace village
