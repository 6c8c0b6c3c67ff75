// The store shared: two copies of the game started together, a lock held by another program,
// `village prefs` beside a running game, a store read without being changed.

#include "app/prefs_command.h"
#include "engine/store/sqlite_store.h"
#include "tests/store/store_fixture.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace village {
namespace {

namespace fs = std::filesystem;
using test::LockHolder;
using test::rawExec;
using test::rawQuery;
using test::readFile;
using test::writeFile;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Collects what openStore has put aside in this one folder, without going into subfolders. A
// companion such as prefs.sqlite3.damaged-1-wal matches too, so the count is of files, not of
// stores.
std::vector<fs::path> damagedFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().find(".damaged-") != std::string::npos)
            out.push_back(e.path());
    }
    return out;
}

class SharingTest : public test::TempDirTest {
protected:
    OpenResult open(OpenOptions o = {}) { return openStore(storePath(), o); }
};

// Each trial starts copies at the same moment on a store that does not exist yet; each writes
// its own key. Every copy must keep its progress in the one store, and nothing is put aside.
TEST_F(SharingTest, CopiesStartedTogetherOnANewStoreShareIt) {
    constexpr int kTrials = 12;
    constexpr int kCopies = 3;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The pipe is a starting gate. Nobody writes to it: read returns 0 only when every write
        // end is closed, so each child must close its own copy too, or it would wait for itself.
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> children;
        for (int c = 0; c < kCopies; ++c) {
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(go[1]);
                char byte;
                if (::read(go[0], &byte, 1) != 0) ::_exit(9); // starts when the pipe closes
                OpenResult r = openStore(storePath());
                // Each step has its own exit code, so the parent can tell which one failed. _exit
                // leaves without running the test framework's or the parent's cleanup in the
                // child.
                if (!r.kept) ::_exit(2);
                if (!r.notices.empty()) ::_exit(3);
                r.store->setInt("copy" + std::to_string(c), c + 1);
                // _exit runs no destructors, so the store is never closed in an orderly way and
                // the write has to land in this call.
                if (r.store->commitBeforeQuit().outcome != CommitOutcome::Written) ::_exit(4);
                ::_exit(0);
            }
            children.push_back(pid);
        }
        ::close(go[0]);
        ::close(go[1]);
        // Closing the parent's ends just above let the children go. All are waited for before the
        // folder is looked at, so none is still writing.
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            // The number printed is the raw wait status: with the usual encoding, exit code 3
            // shows as 768, which is 3 times 256.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        EXPECT_THAT(damagedFiles(dir_), IsEmpty());
        OpenResult r = open();
        EXPECT_THAT(r.notices, IsEmpty());
        for (int c = 0; c < kCopies; ++c)
            EXPECT_EQ(r.store->getInt("copy" + std::to_string(c)), c + 1);
    }
}

// After the first commit the store holds IntPir 1 and OnlyFirst 7. The second game's clear drops
// both and its later sets leave IntPir 2 and OnlySecond 8. The first game then adds Later 3, so
// three keys remain.
TEST_F(SharingTest, TwoGamesOnOneStoreLastWriterWinsAndTheSealHolds) {
    OpenResult first = open();
    OpenResult second = open();
    first.store->setInt("IntPir", 1);
    first.store->setInt("OnlyFirst", 7);
    ASSERT_EQ(first.store->commit().outcome, CommitOutcome::Written);
    second.store->setInt("IntPir", 2); // written later: wins
    second.store->clear();             // and a clear from the second drops the first's keys
    second.store->setInt("IntPir", 2);
    second.store->setInt("OnlySecond", 8);
    ASSERT_EQ(second.store->commit().outcome, CommitOutcome::Written);
    // Only this change may be written. If the first game saved everything it knows, OnlyFirst
    // would come back and IntPir would return to 1.
    first.store->setInt("Later", 3);
    ASSERT_EQ(first.store->commit().outcome, CommitOutcome::Written);
    first.store.reset();
    second.store.reset();

    OpenResult r = open();
    EXPECT_THAT(r.notices, IsEmpty()) << "the seal must follow both games' writes";
    EXPECT_EQ(r.store->getInt("IntPir"), 2);
    EXPECT_FALSE(r.store->has("OnlyFirst"));
    EXPECT_EQ(r.store->getInt("OnlySecond"), 8);
    EXPECT_EQ(r.store->getInt("Later"), 3);
}

TEST_F(SharingTest, PrefsSetWhileTheGameRunsLandsBesideTheGamesSaves) {
    OpenResult game = open();
    game.store->setInt("IntPir", 1);
    game.store->commit();
    std::ostringstream out, err;
    EXPECT_EQ(runPrefsCommand({"--store", storePath().string(), "set", "SvMusic", "3"}, out, err),
              0)
        << err.str();
    // The game opened the store before SvMusic was set, so its next commit must add its own key
    // without wiping the one that came from outside.
    game.store->setInt("IntBaba", 1);
    EXPECT_EQ(game.store->commit().outcome, CommitOutcome::Written);
    game.store.reset();
    OpenResult r = open();
    EXPECT_THAT(r.notices, IsEmpty());
    EXPECT_EQ(r.store->getInt("SvMusic"), 3);
    EXPECT_EQ(r.store->getInt("IntBaba"), 1);
}

TEST_F(SharingTest, PrefsSetAgainstALockThatStaysSaysNothingWasSaved) {
    // Opens and closes the store once, so that there is a finished database to lock.
    open().store.reset();
    LockHolder other(storePath());
    ASSERT_TRUE(other.held());
    std::ostringstream out, err;
    EXPECT_EQ(runPrefsCommand({"--store", storePath().string(), "set", "a", "1"}, out, err), 1);
    EXPECT_THAT(err.str(), HasSubstr("nothing was saved"));
    // The lock goes first so that the query can read. The count then proves that the refused set
    // left no row behind.
    other.release();
    EXPECT_EQ(rawQuery(storePath(), "SELECT count(*) FROM prefs WHERE key = 'a'"), "0");
}

TEST_F(SharingTest, ALockInMidGameHoldsTheWritesWithoutWaitingAndTheyLandTogether) {
    OpenOptions o;
    // With no delay the notice is due at the first commit that is held, so the test need not wait
    // for it.
    o.heldNoticeAfter = std::chrono::milliseconds(0);
    OpenResult r = open(o);
    r.store->setInt("before", 1);
    r.store->commit();
    {
        LockHolder other(storePath());
        ASSERT_TRUE(other.held());
        for (int i = 0; i < 34; ++i) r.store->setInt("Save" + std::to_string(i), 1);
        CommitResult held = r.store->commit();
        EXPECT_EQ(held.outcome, CommitOutcome::Held);
        EXPECT_EQ(held.reason, "locked");
        EXPECT_TRUE(r.store->hasUnsavedWrites());
        EXPECT_THAT(r.store->takeNotice().value_or(""), HasSubstr("will try again"));
        // These values replace the ones already waiting. In the end each key must hold 2, and no
        // trace of the first round may be needed on disk.
        for (int i = 0; i < 34; ++i)
            r.store->setInt("Save" + std::to_string(i), 2); // a second Save
        r.store->erase("before");
        EXPECT_EQ(r.store->commit().outcome, CommitOutcome::Held);
        EXPECT_EQ(r.store->takeNotice(), std::nullopt); // said once
    }
    // The lock ended with the block above, yet nothing is on disk: held writes wait for the next
    // commit and are not written by themselves.
    EXPECT_EQ(rawQuery(storePath(), "SELECT count(*) FROM prefs WHERE key LIKE 'Save%'"), "0");
    // Nothing new was set since the lock went. The commit writes what was held: 34 keys with their
    // second value, and the erase of "before".
    EXPECT_EQ(r.store->commit().outcome, CommitOutcome::Written);
    EXPECT_FALSE(r.store->hasUnsavedWrites());
    EXPECT_THAT(r.store->takeNotice().value_or(""), HasSubstr("works again"));
    EXPECT_EQ(
        rawQuery(storePath(), "SELECT count(*) FROM prefs WHERE key LIKE 'Save%' AND value = 2"),
        "34");
    EXPECT_EQ(rawQuery(storePath(), "SELECT count(*) FROM prefs WHERE key = 'before'"), "0");
}

TEST_F(SharingTest, ALockAtStartUpKeepsTheRunsProgressAndSavesOnceFree) {
    {
        OpenResult r = open();
        r.store->setInt("IntPir", 2);
        r.store->commit();
    }
    LockHolder other(storePath());
    ASSERT_TRUE(other.held());
    OpenOptions o;
    // A short wait makes openStore go on without the lock soon, instead of holding up the test.
    o.openWait = std::chrono::milliseconds(50);
    OpenResult r = open(o);
    EXPECT_TRUE(r.kept);
    ASSERT_THAT(r.notices, SizeIs(1));
    EXPECT_THAT(r.notices[0], HasSubstr("locked by another program"));
    EXPECT_EQ(r.store->getInt("IntPir"), 2); // what was saved is read all the same
    r.store->setInt("IntBaba", 1);
    // The store counts as kept although it is locked, so new progress is held in memory rather
    // than refused, and the same store object writes it once the lock is gone.
    EXPECT_EQ(r.store->commit().outcome, CommitOutcome::Held);
    other.release();
    EXPECT_EQ(r.store->commit().outcome, CommitOutcome::Written);
    EXPECT_THAT(r.store->takeNotice().value_or(""), HasSubstr("works again"));
    r.store.reset();
    OpenResult again = open();
    EXPECT_THAT(again.notices, IsEmpty());
    EXPECT_EQ(again.store->getInt("IntBaba"), 1);
    EXPECT_EQ(again.store->getInt("IntPir"), 2);
}

TEST_F(SharingTest, ALockAtStartUpOnANewStoreMakesItWhenFree) {
    // An empty file is a valid SQLite database without tables, so it can be locked before the game
    // has made anything in it.
    writeFile(storePath(), "");
    LockHolder other(storePath());
    ASSERT_TRUE(other.held());
    OpenOptions o;
    o.openWait = std::chrono::milliseconds(50);
    OpenResult r = open(o);
    EXPECT_TRUE(r.kept) << ::testing::PrintToString(r.notices);
    r.store->setInt("a", 1);
    EXPECT_EQ(r.store->commit().outcome, CommitOutcome::Held);
    other.release();
    // The first commit that gets through must create the table as well as write the held row.
    EXPECT_EQ(r.store->commit().outcome, CommitOutcome::Written);
    r.store.reset();
    OpenResult again = open();
    EXPECT_THAT(again.notices, IsEmpty());
    EXPECT_EQ(again.store->getInt("a"), 1);
}

TEST_F(SharingTest, AStoreAnotherCopyHasOpenIsNeverPutAside) {
    // These bytes are no SQLite header, so openStore would put the file aside if it were alone
    // with it.
    test::writeFile(storePath(), std::string(4096, 'x'));
    const std::string original = readFile(storePath());
    // Another copy holding the file open, as one that is just creating it would.
    int fd = ::open(storePath().c_str(), O_RDONLY);
    // A flock belongs to the open file description, not to the process, so this shared lock stands
    // in the way of openStore even though both run in the same process. Closing fd below releases
    // it.
    ASSERT_EQ(::flock(fd, LOCK_SH), 0);
    OpenOptions o;
    o.openWait = std::chrono::milliseconds(100);
    OpenResult r = open(o);
    EXPECT_FALSE(r.kept);
    ASSERT_THAT(r.notices, SizeIs(1));
    EXPECT_THAT(r.notices[0], HasSubstr("another program has it open"));
    EXPECT_THAT(damagedFiles(dir_), IsEmpty());
    EXPECT_EQ(readFile(storePath()), original);
    ::close(fd);
    // Alone with it, the next start puts it aside.
    OpenResult later = open();
    EXPECT_TRUE(later.kept);
    EXPECT_THAT(damagedFiles(dir_), SizeIs(1));
}

// A store whose main file was cut to nothing, with all its saves still in the -wal.
class EmptyMainFile : public SharingTest {
protected:
    // Makes 40 separate commits, then builds a store in "copy" from their log and an empty main
    // file. The copy must happen before r is closed, because SQLite normally folds the log into
    // the main file and deletes it when the last connection closes. The += adds to the file name,
    // where / would start a new path element.
    void SetUp() override {
        SharingTest::SetUp();
        OpenResult r = open();
        for (int i = 1; i <= 40; ++i) {
            r.store->setInt("Save" + std::to_string(i), i);
            r.store->commit();
        }
        // Copied while the store is open, the -wal holds every save.
        fs::create_directory(dir_ / "copy");
        fs::copy_file(fs::path(storePath()) += "-wal", copy() += "-wal");
        test::writeFile(copy(), "");
        wal_ = readFile(fs::path(copy()) += "-wal");
        // Without this check the tests below could pass on an empty log, which is a different
        // case.
        ASSERT_GT(wal_.size(), 0u);
    }
    // Returns a fresh path each time, so callers may append a suffix to the result without
    // changing the next one.
    fs::path copy() const { return dir_ / "copy" / "prefs.sqlite3"; }
    std::string wal_;
};

// Save1 is in the log, so get must answer 1, a store that cannot be read, and not 2, which would
// claim that the key does not exist.
TEST_F(EmptyMainFile, ListingSaysItCannotBeReadAndChangesNothing) {
    for (const char* cmd : {"list", "get"}) {
        SCOPED_TRACE(cmd);
        std::vector<std::string> words{"--store", copy().string(), cmd};
        if (std::string(cmd) == "get") words.push_back("Save1");
        std::ostringstream out, err;
        EXPECT_EQ(runPrefsCommand(words, out, err), 1);
        EXPECT_THAT(out.str(), IsEmpty());
        EXPECT_THAT(err.str(), HasSubstr("non-empty -wal"));
        EXPECT_EQ(readFile(copy()), "");
        EXPECT_EQ(readFile(fs::path(copy()) += "-wal"), wal_);
        EXPECT_THAT(damagedFiles(dir_ / "copy"), IsEmpty());
    }
}

TEST_F(EmptyMainFile, TheGameKeepsBothAsideAndStartsEmpty) {
    OpenResult r = openStore(copy());
    EXPECT_TRUE(r.kept);
    // The old log must not be replayed into the new store, so not one of the 40 saves shows up
    // here.
    EXPECT_THAT(r.store->entries(), IsEmpty());
    ASSERT_THAT(r.notices, SizeIs(1));
    EXPECT_THAT(r.notices[0], HasSubstr("kept it as"));
    // The log moves under the same number as its main file and keeps -wal at the end, so the two
    // still belong together by name.
    EXPECT_EQ(readFile(dir_ / "copy" / "prefs.sqlite3.damaged-1-wal"), wal_);
}

TEST_F(SharingTest, ListingAHealthyStoreWritesNothing) {
    {
        OpenResult r = open();
        r.store->setInt("a", 1);
        r.store->commit();
    }
    // Read after the store is closed, so the bytes are settled and a difference can come only from
    // the listing.
    const std::string before = readFile(storePath());
    std::ostringstream out, err;
    EXPECT_EQ(runPrefsCommand({"--store", storePath().string(), "list"}, out, err), 0);
    EXPECT_EQ(out.str(), "a int 1\n");
    EXPECT_EQ(readFile(storePath()), before);
}

TEST_F(SharingTest, AStoreOfTheEarlierFormatGetsItsChecksumsAndKeepsItsValues) {
    // Builds the older store by hand with user_version 1, so that the test does not depend on the
    // current code to make it.
    rawExec(storePath(), "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;"
                         "PRAGMA application_id = 1449749612; PRAGMA user_version = 1;"
                         "INSERT INTO prefs VALUES ('IntPir', 2), ('SvYourName', 'Ali')");
    {
        OpenResult r = open();
        EXPECT_THAT(r.notices, IsEmpty());
        EXPECT_EQ(r.store->getInt("IntPir"), 2);
        EXPECT_EQ(r.store->getString("SvYourName"), "Ali");
    }
    // Opening alone did this: nothing was set or committed in the block above, yet user_version
    // went from 1 to at least 1073741824. The second open then shows that the upgraded store is
    // accepted without a notice.
    EXPECT_GE(std::stoll(rawQuery(storePath(), "PRAGMA user_version")), 0x40000000);
    OpenResult again = open();
    EXPECT_THAT(again.notices, IsEmpty());
    EXPECT_EQ(again.store->getInt("IntPir"), 2);
}

} // namespace
} // namespace village
