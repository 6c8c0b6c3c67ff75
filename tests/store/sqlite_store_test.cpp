/*
 * Checks the preference stores through their own calls, and the SQLite one also through raw SQL
 * and plain reads of its files. The contract tests take a bool that picks the store kind; the
 * fixture tests work in a temporary folder made for each test, so no file passes from one to the
 * next. The usual path is open, write, commit, then let go of the store before its file is read or
 * opened again, because closing is what settles the -wal. Damage and refused writes come from
 * small functions in case tables, an open hook and a process-wide file size limit. What is
 * compared afterwards is the view in memory, the notices, the kept flag and the bytes on disk.
 */
#include "app/prefs_command.h"
#include "engine/store/sqlite_store.h"
#include "tests/store/store_fixture.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace village {
namespace {

namespace fs = std::filesystem;
using test::rawExec;
using test::rawExecSealed;
using test::rawQuery;
using test::readFile;
using test::writeFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// gtest appends this to the test name and takes only letters, digits and underscores there, with
// no name used twice in a suite.
std::string storeName(const ::testing::TestParamInfo<bool>& p) {
    return p.param ? "Sqlite" : "Memory";
}
// Works for any case struct with a name member. The same limits hold for that name, which is why
// the damage cases are called "ForeignDatabase" and not "foreign-database".
template <class Case> std::string caseName(const ::testing::TestParamInfo<Case>& p) {
    return p.param.name;
}

// The rules every store follows, run against the memory store and the SQLite store alike.
class StoreContract : public test::TempDirTest, public ::testing::WithParamInterface<bool> {
protected:
    // A second call in one test opens the same file again for SQLite, but gives a separate memory
    // store otherwise. The two expectations make every contract test on SQLite check for an open
    // without notices as well.
    std::unique_ptr<PrefStore> make() {
        if (!GetParam()) return makeMemoryStore();
        OpenResult r = openStore(storePath());
        EXPECT_TRUE(r.kept);
        EXPECT_THAT(r.notices, IsEmpty());
        // The store is a member of a local, not a local itself, so it would not be moved out
        // without std::move, and a unique_ptr cannot be copied.
        return std::move(r.store);
    }
};

// Until the commit near the end, the expectations look at pending writes, the erase included, so a
// store that answered from committed rows alone fails at the first one.
TEST_P(StoreContract, ReadsSeeWritesBeforeCommit) {
    auto store = make();
    store->setInt("IntPir", 1);
    store->setString("SVname", "Ali");
    EXPECT_EQ(store->getInt("IntPir"), 1);
    EXPECT_EQ(store->getString("SVname"), "Ali");
    store->setInt("IntPir", 2);
    EXPECT_EQ(store->getInt("IntPir"), 2);
    store->erase("SVname");
    EXPECT_FALSE(store->has("SVname"));
    EXPECT_TRUE(store->commit());
    EXPECT_EQ(store->getInt("IntPir"), 2);
}

// What both getters must give for one key. A getter of the other type gives its default and
// converts nothing: the string "12" reads as the int 0.
struct TypeCase {
    const char* name;
    std::optional<PrefValue> stored; // nullopt: never written
    std::int32_t asInt;
    std::string asString;
};

// The case names double as the keys. They may hold dashes because they never become gtest names.
TEST_P(StoreContract, TypesAndDefaults) {
    // The odd-bytes value is given its length, 9, since it has a NUL as its eighth byte; built
    // from the literal alone it would end after 7 bytes and the case would no longer test a NUL.
    const TypeCase cases[] = {
        {"absent", std::nullopt, 0, ""},
        {"int", PrefValue(42), 42, ""},
        {"negative", PrefValue(-7), -7, ""},
        {"min", PrefValue(INT32_MIN), INT32_MIN, ""},
        {"max", PrefValue(INT32_MAX), INT32_MAX, ""},
        {"digits-string", PrefValue(std::string("12")), 0, "12"},
        {"empty-string", PrefValue(std::string()), 0, ""},
        {"odd-bytes", PrefValue(std::string("a\"b\\c\nd\0e", 9)), 0,
         std::string("a\"b\\c\nd\0e", 9)},
    };
    auto store = make();
    for (const TypeCase& c : cases) {
        // Left unwritten on purpose, so that the second loop finds a key for which has() is false
        // and both getters give defaults.
        if (!c.stored) continue;
        if (const auto* i = std::get_if<std::int32_t>(&*c.stored)) {
            store->setInt(c.name, *i);
        } else {
            store->setString(c.name, std::get<std::string>(*c.stored));
        }
    }
    store->commit();
    // The old store must be gone before make() opens the file again. The memory store skips this,
    // as its values live nowhere but in the object that reset() would destroy.
    if (GetParam()) { // and again from the file
        store.reset();
        store = make();
    }
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store->getInt(c.name), c.asInt);
        EXPECT_EQ(store->getString(c.name), c.asString);
        EXPECT_EQ(store->has(c.name), c.stored.has_value());
        if (c.stored) {
            // An assertion and not an expectation, because the next line dereferences the pointer.
            ASSERT_NE(store->find(c.name), nullptr);
            EXPECT_EQ(*store->find(c.name), *c.stored);
        }
    }
}

// The result of commit() says whether writes were waiting. Erasing an absent key leaves nothing
// waiting, while clear() on a store that holds "a" does, and a second commit straight after the
// first finds nothing.
TEST_P(StoreContract, CommitReportsWhetherAnythingWasPending) {
    auto store = make();
    EXPECT_FALSE(store->commit());
    store->erase("never-there"); // nothing happens
    EXPECT_FALSE(store->commit());
    store->setInt("a", 1);
    EXPECT_TRUE(store->commit());
    EXPECT_FALSE(store->commit());
    store->clear();
    EXPECT_TRUE(store->commit());
    EXPECT_FALSE(store->has("a"));
}

// Keys go in as b, a, c and must come out sorted, with c gone. Nothing is committed, so the
// listing too has to include pending writes and erases.
TEST_P(StoreContract, EntriesInKeyOrder) {
    auto store = make();
    store->setInt("b", 2);
    store->setString("a", "x");
    store->setInt("c", 3);
    store->erase("c");
    std::vector<std::string> keys;
    for (const PrefEntry& e : store->entries()) keys.push_back(e.key);
    EXPECT_THAT(keys, ElementsAre("a", "b"));
    store->clear();
    EXPECT_THAT(store->entries(), IsEmpty());
}

// Gives each contract test twice, ending in /Memory for false and /Sqlite for true.
INSTANTIATE_TEST_SUITE_P(Stores, StoreContract, ::testing::Values(false, true), storeName);

class SqliteStoreTest : public test::TempDirTest {
protected:
    // Checks nothing itself, unlike make() above, because many callers expect notices or a store
    // that is not kept.
    OpenResult open() { return openStore(storePath()); }
};

// The inner scope destroys the store with "lost" still pending, which shows that closing does not
// commit for the caller.
TEST_F(SqliteStoreTest, CommittedWritesSurviveReopenAndUncommittedDoNot) {
    {
        OpenResult r = open();
        r.store->setInt("kept", 5);
        r.store->setString("name", "Ali");
        r.store->commit();
        r.store->setInt("lost", 9); // never committed
    }
    OpenResult r = open();
    EXPECT_EQ(r.store->getInt("kept"), 5);
    EXPECT_EQ(r.store->getString("name"), "Ali");
    EXPECT_FALSE(r.store->has("lost"));

    // One commit carries an erase, a clear and a write. Their order has to hold: if the clear were
    // applied last, "after-clear" would be gone as well.
    r.store->erase("kept");
    r.store->clear();
    r.store->setInt("after-clear", 1);
    r.store->commit();
    r.store.reset();
    // The typeof filter leaves out the seal, whose key is a blob and not text, so the result lists
    // just the preferences.
    EXPECT_EQ(
        rawQuery(storePath(), "SELECT group_concat(key) FROM prefs WHERE typeof(key) = 'text'"),
        "after-clear");
}

TEST_F(SqliteStoreTest, CreatesFoldersAndSetsUpTheSchema) {
    // Neither "a" nor "b" exists yet, so the open has to make two levels of folders.
    fs::path deep = dir_ / "a" / "b" / "prefs.sqlite3";
    OpenResult r = openStore(deep);
    EXPECT_TRUE(r.kept);
    EXPECT_THAT(r.notices, IsEmpty());
    r.store.reset();
    // The store's identity, also kept beside it in prefs.sqlite3-id.
    EXPECT_GE(std::stoll(rawQuery(deep, "PRAGMA user_version")), 0x40000000);
    EXPECT_TRUE(fs::exists(dir_ / "a" / "b" / "prefs.sqlite3-id"));
    // SQLite records WAL mode in the file itself, which is why a new raw connection can still see
    // it after the store has closed.
    EXPECT_EQ(rawQuery(deep, "PRAGMA journal_mode"), "wal");
}

// A store is never empty (it holds its seal at least): an empty file is saves lost, said and
// kept aside as any damaged store.
TEST_F(SqliteStoreTest, ZeroByteFileIsSaidAndKeptAside) {
    {
        // A real store is made first so that the -id file exists; that file is what sets this case
        // apart from the next test.
        OpenResult r = open();
        r.store->setInt("lost", 1);
        r.store->commit();
    }
    writeFile(storePath(), ""); // its PATH-id says a store was here
    std::ostringstream out, err;
    // The command has to run before open(): it reports the empty file and gives 1 but leaves the
    // file in place, and the open below then finds it and moves it aside.
    EXPECT_EQ(runPrefsCommand({"--store", storePath().string(), "list"}, out, err), 1);
    EXPECT_THAT(err.str(), HasSubstr("an empty file"));
    OpenResult r = open();
    EXPECT_TRUE(r.kept);
    ASSERT_THAT(r.notices, SizeIs(1));
    EXPECT_THAT(r.notices[0], HasSubstr("(an empty file); kept it as"));
    EXPECT_TRUE(fs::exists(dir_ / "prefs.sqlite3.damaged-1"));
    r.store->setInt("a", 1);
    r.store->commit();
    r.store.reset();
    EXPECT_EQ(open().store->getInt("a"), 1);
}

// A game killed while it made the store leaves an empty file and no PATH-id: nothing was
// ever saved there, and the next start makes the store without a word.
TEST_F(SqliteStoreTest, AnEmptyFileNeverAStoreIsMadeOne) {
    // No store was opened here before, so there is no -id file and the same zero bytes must cause
    // no notice.
    writeFile(storePath(), "");
    OpenResult r = open();
    EXPECT_TRUE(r.kept);
    EXPECT_THAT(r.notices, IsEmpty());
    EXPECT_FALSE(fs::exists(dir_ / "prefs.sqlite3.damaged-1"));
}

// Bytes this process has passed to write() and friends. The sanitizers write to pipes of
// their own, so there it says nothing about the store.
std::optional<std::uint64_t> bytesWritten() {
#if defined(__SANITIZE_ADDRESS__)
    return std::nullopt;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return std::nullopt;
#endif
#endif
    // The file holds lines such as "wchar: 1234". The stream splits at white space, so the colon
    // stays part of the name. If the file cannot be read the loop ends at once and the caller gets
    // nullopt.
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value) {
        if (name == "wchar:") return value;
    }
    return std::nullopt;
}

// Size and last change of each of the store's files, to the nanosecond.
std::vector<std::pair<std::uintmax_t, fs::file_time_type>> fileStamps(const fs::path& db) {
    std::vector<std::pair<std::uintmax_t, fs::file_time_type>> out;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::path p = db;
        // += joins the suffix to the file name, giving prefs.sqlite3-wal; / would look for a file
        // inside a folder of the store's name.
        p += suffix;
        std::error_code ec;
        // With an error code a missing file throws nothing and gives fixed error values instead,
        // so a -wal that appears or goes away also changes the stamps.
        out.emplace_back(fs::file_size(p, ec), fs::last_write_time(p, ec));
    }
    return out;
}

TEST_F(SqliteStoreTest, CommitWithoutWritesDoesNotTouchTheDisk) {
    OpenResult r = open();
    r.store->setInt("a", 1);
    r.store->commit();
    const auto stamps = fileStamps(storePath());
    // Where bytes cannot be counted this is nullopt, and so is the later reading; the equality
    // below then holds trivially and the file stamps alone carry the test.
    const std::optional<std::uint64_t> before = bytesWritten();
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(r.store->commit());
    EXPECT_EQ(bytesWritten(), before);
    EXPECT_EQ(fileStamps(storePath()), stamps);

    // Without this second half, measures that saw no change whatever happened would let the test
    // pass.
    r.store->setInt("a", 2);
    r.store->commit(); // the measures do see a real commit
    EXPECT_NE(fileStamps(storePath()), stamps);
    if (before) {
        EXPECT_GT(bytesWritten(), before);
    }
}

TEST_F(SqliteStoreTest, UnreadableValuesReadAsDefaultsAndStayInTheFile) {
    // Opening and closing once makes the file and its table, which the raw INSERT needs.
    open().store.reset();
    // The helper renews the checksums and the seal, so the rows differ from good ones only in type
    // or range. Big is 2^32 and Small is one below INT32_MIN: cut to 32 bits they would read as 0
    // and 2147483647, while Edge is the lowest value that fits.
    rawExecSealed(storePath(), "INSERT INTO prefs(key, value) VALUES ('Real', 1.5), "
                               "('Blob', x'00ff'), ('Big', 4294967296), ('Small', -2147483649), "
                               "('Null', NULL), ('Good', 7), ('Edge', -2147483648)");
    OpenResult r = open();
    EXPECT_TRUE(r.kept);
    // The keys come back sorted, not in the order of the INSERT.
    EXPECT_THAT(r.unreadableKeys, ElementsAre("Big", "Blob", "Null", "Real", "Small"));
    ASSERT_THAT(r.notices, SizeIs(1));
    EXPECT_THAT(r.notices[0], HasSubstr("5 keys"));
    for (const char* k : {"Real", "Blob", "Big", "Small", "Null"}) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(r.store->has(k));
        EXPECT_EQ(r.store->getInt(k), 0);
        EXPECT_EQ(r.store->getString(k), "");
    }
    EXPECT_EQ(r.store->getInt("Good"), 7);
    EXPECT_EQ(r.store->getInt("Edge"), INT32_MIN);

    // Other writes leave them alone; writing or erasing one of them replaces it.
    r.store->setInt("Other", 1);
    r.store->setInt("Real", 3);
    r.store->erase("Blob");
    r.store->commit();
    r.store.reset();
    // Joining the type and the value shows in one string that the row is still an integer and
    // still too large for 32 bits.
    EXPECT_EQ(rawQuery(storePath(), "SELECT typeof(value) || value FROM prefs WHERE key='Big'"),
              "integer4294967296");
    EXPECT_EQ(rawQuery(storePath(), "SELECT value FROM prefs WHERE key='Real'"), "3");
    EXPECT_EQ(rawQuery(storePath(), "SELECT count(*) FROM prefs WHERE key='Blob'"), "0");
}

// make is given a path where no file is yet and must leave one there, closed, since the test reads
// its bytes straight after.
struct DamageCase {
    const char* name;
    void (*make)(const fs::path&);
    const char* why; // part of the notice
};

// The bytes lack the header a SQLite file starts with, so this fails before any table is looked
// at.
void garbage(const fs::path& p) {
    writeFile(p, std::string(8192, 'x'));
}
// A sound SQLite file with another program's table: the database opens, and just its content shows
// that it is no preference store.
void foreignDb(const fs::path& p) {
    rawExec(p, "CREATE TABLE scores (who TEXT, points INTEGER); INSERT INTO scores VALUES('a',1)");
}
// Overwrites the large identity number kept in user_version with a small one, which is then read
// as a store version; hence the "store version 3" in the notice.
void newerVersion(const fs::path& p) {
    openStore(p).store.reset();
    rawExec(p, "PRAGMA user_version = 3");
}
// The identity number and the -id file stay as they were, so the missing table is the one thing
// wrong.
void noTable(const fs::path& p) {
    openStore(p).store.reset();
    rawExec(p, "DROP TABLE prefs");
}
void brokenPage(const fs::path& p) {
    {
        OpenResult r = openStore(p);
        // 400 values of 200 bytes come to 80,000 bytes, some twenty pages of 4096, which makes
        // sure that page 4 is in use when it is overwritten.
        for (int i = 0; i < 400; ++i)
            r.store->setString("k" + std::to_string(i), std::string(200, 'v'));
        r.store->commit();
    } // closing folds the -wal into the file
    // Opening with in and out together keeps the content; out alone would cut the file to nothing.
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    // SQLite counts pages from 1, so page 4 covers bytes 12288 to 16383 at 4096 bytes a page. The
    // write runs from 12388 to 15387 and stays within it, which is why the notice must name page
    // 4.
    f.seekp(4096 * 3 + 100);
    f << std::string(3000, '\xab');
}

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedStore : public SqliteStoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedStore, IsKeptAsideAndTheGameStartsEmpty) {
    GetParam().make(storePath());
    // Written after make() has closed any store it opened, as SQLite could otherwise take this
    // -wal for its own and remove it.
    writeFile(dir_ / "prefs.sqlite3-wal", "leftover wal");
    // Read before open(), which moves the file away and puts a new store at the same path.
    const std::string original = readFile(storePath());

    OpenResult r = open();
    EXPECT_TRUE(r.kept);
    EXPECT_THAT(r.store->entries(), IsEmpty());
    fs::path aside = dir_ / "prefs.sqlite3.damaged-1";
    ASSERT_THAT(r.notices, SizeIs(1));
    EXPECT_THAT(r.notices[0], HasSubstr(storePath().string()));
    EXPECT_THAT(r.notices[0], HasSubstr(aside.string()));
    EXPECT_THAT(r.notices[0], HasSubstr(GetParam().why));
    EXPECT_EQ(readFile(aside), original);
    EXPECT_EQ(readFile(dir_ / "prefs.sqlite3.damaged-1-wal"), "leftover wal");
    // The new store may have a -wal of its own by now, so the content is compared and not whether
    // the file exists.
    EXPECT_NE(readFile(dir_ / "prefs.sqlite3-wal"), "leftover wal");

    // The new store works and is kept.
    r.store->setInt("a", 1);
    r.store->commit();
    r.store.reset();
    EXPECT_EQ(open().store->getInt("a"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedStore,
    ::testing::Values(DamageCase{"Garbage", garbage, "not a SQLite database"},
                      DamageCase{"ForeignDatabase", foreignDb, "not a Village preference store"},
                      DamageCase{"NewerVersion", newerVersion, "store version 3"},
                      DamageCase{"MissingTable", noTable, "prefs table"},
                      DamageCase{"BrokenPage", brokenPage, "quick_check: \"Page 4"}),
    caseName<DamageCase>);

TEST_F(SqliteStoreTest, EarlierDamagedFilesAreNeverOverwritten) {
    writeFile(dir_ / "prefs.sqlite3.damaged-1", "first");
    // Number 2 has only a -wal, with no main file. It still counts as taken, so the next set must
    // go to 3; otherwise the new -wal would replace this one.
    writeFile(dir_ / "prefs.sqlite3.damaged-2-wal", "second's wal");
    garbage(storePath());
    writeFile(dir_ / "prefs.sqlite3-wal", "its wal");
    writeFile(dir_ / "prefs.sqlite3-journal", "its journal");
    OpenResult r = open();
    EXPECT_TRUE(r.kept);
    EXPECT_EQ(readFile(dir_ / "prefs.sqlite3.damaged-1"), "first");
    EXPECT_EQ(readFile(dir_ / "prefs.sqlite3.damaged-2-wal"), "second's wal");
    EXPECT_EQ(readFile(dir_ / "prefs.sqlite3.damaged-3"), std::string(8192, 'x'));
    EXPECT_EQ(readFile(dir_ / "prefs.sqlite3.damaged-3-wal"), "its wal");
    EXPECT_EQ(readFile(dir_ / "prefs.sqlite3.damaged-3-journal"), "its journal");
    EXPECT_FALSE(fs::exists(dir_ / "prefs.sqlite3-journal"));
}

// The function prepares the obstacle in the test's folder and returns the path to try, which may
// be empty.
struct UnwritableCase {
    const char* name;
    fs::path (*make)(const fs::path& dir); // gives the store path
};

void PrintTo(const UnwritableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnwritablePlace : public SqliteStoreTest,
                        public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritablePlace, FallsBackToMemoryWithOneNotice) {
    fs::path path = GetParam().make(dir_);
    OpenResult r = openStore(path);
    EXPECT_FALSE(r.kept);
    ASSERT_THAT(r.notices, SizeIs(1));
    EXPECT_THAT(r.notices[0], HasSubstr("will not be kept"));
    r.store->setInt("a", 1);
    r.store->commit();
    EXPECT_EQ(r.store->getInt("a"), 1);
    // The open already gave its notice in r.notices, so a commit that goes to memory must not add
    // another.
    EXPECT_EQ(r.store->takeNotice(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Places, UnwritablePlace,
    ::testing::Values(UnwritableCase{"FolderUnderAFile",
                                     [](const fs::path& d) {
                                         // A plain file stands where a folder is needed. This
                                         // stops root too, which permission bits would not.
                                         writeFile(d / "file", "");
                                         return d / "file" / "village" / "prefs.sqlite3";
                                     }},
                      UnwritableCase{"PathIsAFolder",
                                     [](const fs::path& d) {
                                         fs::create_directory(d / "prefs.sqlite3");
                                         return d / "prefs.sqlite3";
                                     }},
                      UnwritableCase{"NoPathAtAll", [](const fs::path&) { return fs::path(); }}),
    caseName<UnwritableCase>);

// Opens files as a read-only file system would: every attempt to write is refused.
int openRefusingWrites(const char* path, int flags, mode_t mode) {
    // The access mode is a two-bit field, not separate flags, so it is masked before the
    // comparison. Both O_WRONLY and O_RDWR are refused, and reads go to the real open.
    if ((flags & O_ACCMODE) != O_RDONLY) {
        errno = EACCES;
        return -1;
    }
    return ::open(path, flags, mode);
}

TEST_F(SqliteStoreTest, ReadOnlyFileGivesItsProgressInMemory) {
    {
        OpenResult r = open();
        r.store->setInt("a", 4);
        r.store->commit();
    }
    const std::string before = readFile(storePath());
    OpenOptions readOnlyFile;
    readOnlyFile.openFile = openRefusingWrites;
    OpenResult r = openStore(storePath(), readOnlyFile);
    EXPECT_FALSE(r.kept);
    ASSERT_THAT(r.notices, SizeIs(1));
    EXPECT_THAT(r.notices[0], HasSubstr("read-only"));
    EXPECT_EQ(r.store->getInt("a"), 4);
    r.store->setInt("a", 5);
    // NotKept tells the caller that the write stays in memory for this run; the byte comparison
    // below confirms that the file was left alone.
    EXPECT_EQ(r.store->commit().outcome, CommitOutcome::NotKept);
    r.store.reset();
    EXPECT_EQ(readFile(storePath()), before);
}

// Makes every write past the first byte of any file fail, as a full disk would.
class FullDisk {
public:
    // The signal is ignored before the limit drops, because SIGXFSZ ends the process by default.
    // With it ignored, a write past the limit fails with an error that the store can handle.
    FullDisk() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &oldAction_);
        getrlimit(RLIMIT_FSIZE, &old_);
        // The hard limit keeps its value and only the soft one drops to 1. A process without
        // privileges may raise its soft limit again, but not a hard one it has lowered.
        rlimit tiny = old_;
        tiny.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~FullDisk() { lift(); }
    // Lets a test end the limit before the scope does; the flag makes the destructor's second call
    // do nothing. The limit covers the entire process, so an object of this class should live
    // briefly.
    void lift() {
        if (lifted_) return;
        lifted_ = true;
        setrlimit(RLIMIT_FSIZE, &old_);
        sigaction(SIGXFSZ, &oldAction_, nullptr);
    }

private:
    rlimit old_{};
    struct sigaction oldAction_ {};
    bool lifted_ = false;
};

TEST_F(SqliteStoreTest, FailedCommitKeepsTheViewSaysSoOnceAndRetries) {
    OpenResult r = open();
    r.store->setInt("before", 1);
    r.store->commit();
    {
        FullDisk full;
        // The clear and the 34 writes form one commit, so the file must later show either the old
        // state or the new one, not a mixture.
        r.store->clear();
        for (int i = 0; i < 34; ++i) r.store->setInt("Save" + std::to_string(i), i);
        // True although the disk refuses: it says that writes were pending. Whether they are still
        // waiting is what hasUnsavedWrites() tells.
        EXPECT_TRUE(r.store->commit());
        EXPECT_TRUE(r.store->hasUnsavedWrites());
        std::optional<std::string> notice = r.store->takeNotice();
        ASSERT_TRUE(notice);
        EXPECT_THAT(*notice, HasSubstr(storePath().string()));
        EXPECT_THAT(*notice, HasSubstr("not being kept"));
        // No new write came in between. The pending ones are tried again and fail again, this time
        // without a notice.
        EXPECT_TRUE(r.store->commit());
        EXPECT_EQ(r.store->takeNotice(), std::nullopt); // said once
        EXPECT_EQ(r.store->getInt("Save33"), 33);
        EXPECT_FALSE(r.store->has("before"));
        // Lifted inside the block so that the raw query runs without the limit, and before the
        // next commit, so the file still shows what the failure left.
        full.lift();
        // Nothing of the failed frame reached the file: not the clear, not one key.
        EXPECT_EQ(
            rawQuery(storePath(), "SELECT group_concat(key) FROM prefs WHERE typeof(key) = 'text'"),
            "before");
    }
    // The same pending writes now get through, with nothing written anew, and the recovery gets
    // one notice of its own.
    EXPECT_TRUE(r.store->commit());
    EXPECT_FALSE(r.store->hasUnsavedWrites());
    EXPECT_THAT(r.store->takeNotice().value_or(""), HasSubstr("works again"));
    r.store.reset();
    OpenResult again = open();
    EXPECT_FALSE(again.store->has("before"));
    EXPECT_THAT(again.store->entries(), SizeIs(34));
}

struct PathCase {
    const char* xdg;
    const char* home;
    const char* expected;
};

// A relative XDG value is passed over just as an empty one is. With both empty the result is an
// empty path, which openStore() answers with a store in memory.
TEST(DefaultStorePath, FollowsXdgThenHome) {
    const PathCase cases[] = {
        {"/data", "/home/ali", "/data/village/prefs.sqlite3"},
        {"", "/home/ali", "/home/ali/.local/share/village/prefs.sqlite3"},
        {"relative/dir", "/home/ali", "/home/ali/.local/share/village/prefs.sqlite3"},
        {"/data", "", "/data/village/prefs.sqlite3"},
        {"", "", ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(std::string(c.xdg) + " | " + c.home);
        EXPECT_EQ(defaultStorePath(c.xdg, c.home), fs::path(c.expected));
    }
}

} // namespace
} // namespace village
