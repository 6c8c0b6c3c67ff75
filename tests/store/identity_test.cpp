// Whose log is beside a store, stores of the earlier format, an environment that refuses
// writing, progress kept across a quit under another program's lock, and files that are not
// stores at all.

#include "app/prefs_command.h"
#include "engine/store/sqlite_store.h"
#include "tests/store/store_fixture.h"

#include <gmock/gmock.h>

#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace village {
namespace {

namespace fs = std::filesystem;
using test::LockHolder;
using test::readFile;
using test::writeFile;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

fs::path withSuffix(const fs::path& p, const char* s) {
    fs::path out = p;
    out += s;
    return out;
}

struct Listed {
    int status;
    std::string out, err;
};

Listed list(const fs::path& store) {
    std::ostringstream out, err;
    const int status = runPrefsCommand({"--store", store.string(), "list"}, out, err);
    return {status, out.str(), err.str()};
}

// Every file in a folder, name and bytes.
std::map<std::string, std::string> folder(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out[e.path().filename().string()] = e.is_regular_file() ? readFile(e.path()) : "(folder)";
    return out;
}

class StoreFiles : public test::TempDirTest {};

// Two stores, each a game in mid-run: "who" saved and folded into the main file, "late" only in
// the -wal. Their files are copied as a backup or a copied folder would have them.
class ForeignLog : public test::TempDirTest {
protected:
    struct Files {
        std::string main, wal, id;
    };
    Files make(const std::string& who, int late) {
        const fs::path p = dir_ / who / "prefs.sqlite3";
        {
            OpenResult r = openStore(p);
            r.store->setString("who", who);
            r.store->commit();
        }
        OpenResult r = openStore(p);
        r.store->setInt("late", late);
        r.store->commit();
        Files f{readFile(p), readFile(withSuffix(p, "-wal")), readFile(withSuffix(p, "-id"))};
        EXPECT_FALSE(f.wal.empty());
        return f;
    }
    void SetUp() override {
        TempDirTest::SetUp();
        a_ = make("A", 1);
        b_ = make("B", 2);
        fs::create_directory(dir_ / "case");
    }
    fs::path put(const std::string& main, const std::string& wal, const std::string* id) {
        const fs::path p = dir_ / "case" / "prefs.sqlite3";
        writeFile(p, main);
        writeFile(withSuffix(p, "-wal"), wal);
        if (id) writeFile(withSuffix(p, "-id"), *id);
        return p;
    }
    Files a_, b_;
};

TEST_F(ForeignLog, AnotherStoresLogIsPutAsideAndTheStoresOwnSavesRead) {
    const struct {
        const char* what;
        const std::string* id;
        const char* why;
    } cases[] = {
        {"the other store's -id came along", &b_.id, "another store's log"},
        {"the store's own -id", &a_.id, "the log is not this store's"},
        {"no -id", nullptr, "nothing beside the store says the log is its own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_ / "case");
        fs::create_directory(dir_ / "case");
        const fs::path p = put(a_.main, b_.wal, c.id);
        const auto before = folder(dir_ / "case");

        Listed l = list(p);
        EXPECT_EQ(l.status, 0);
        EXPECT_EQ(l.out, "who string \"A\"\n");
        EXPECT_THAT(l.err, AllOf(HasSubstr("is not this store's log"), HasSubstr(c.why),
                                 HasSubstr("left it as it is")));
        EXPECT_EQ(folder(dir_ / "case"), before) << "listing changed a file";

        OpenResult r = openStore(p);
        EXPECT_TRUE(r.kept);
        ASSERT_THAT(r.notices, SizeIs(1));
        EXPECT_THAT(r.notices[0], AllOf(HasSubstr(c.why), HasSubstr("prefs.sqlite3-wal.foreign-1"),
                                        HasSubstr("read the store's own saves")));
        EXPECT_EQ(r.store->getString("who"), "A");
        EXPECT_FALSE(r.store->has("late"));
        EXPECT_EQ(readFile(withSuffix(p, "-wal.foreign-1")), b_.wal);
        r.store->setInt("after", 3);
        EXPECT_EQ(r.store->commit().outcome, CommitOutcome::Written);
        r.store.reset();
        OpenResult again = openStore(p);
        EXPECT_THAT(again.notices, IsEmpty());
        EXPECT_EQ(again.store->getString("who"), "A");
        EXPECT_EQ(again.store->getInt("after"), 3);
    }
}

TEST_F(ForeignLog, TheStoresOwnLogIsReadWithItsLatestSave) {
    const fs::path p = put(a_.main, a_.wal, &a_.id);
    Listed l = list(p);
    EXPECT_EQ(l.status, 0);
    EXPECT_EQ(l.out, "late int 1\nwho string \"A\"\n");
    EXPECT_THAT(l.err, IsEmpty());
    OpenResult r = openStore(p);
    EXPECT_THAT(r.notices, IsEmpty());
    EXPECT_EQ(r.store->getInt("late"), 1);
}

// PATH-id is written over its older slot, before the log's header: a write cut short there by a
// power loss leaves the newer slot, which still vouches for the log on disk.
TEST_F(ForeignLog, APathIdWriteCutShortLeavesTheOtherSlot) {
    std::string id = a_.id;
    ASSERT_EQ(id.size(), 128u);
    auto sequence = [&](int slot) {
        const auto* b = reinterpret_cast<const unsigned char*>(id.data()) + slot * 64 + 8;
        return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 |
               b[3];
    };
    const int older = sequence(0) < sequence(1) ? 0 : 1;
    for (int i = 0; i < 20; ++i) id[static_cast<std::size_t>(older * 64 + 10 + i)] = '\x5a';
    const fs::path p = put(a_.main, a_.wal, &id);
    OpenResult r = openStore(p);
    EXPECT_THAT(r.notices, IsEmpty());
    EXPECT_EQ(r.store->getInt("late"), 1);
}

// Each generation of the log is known beside the store before it is written: a game that
// commits far past the log's restarts, killed or not, reopens with every save and no notice.
TEST_F(ForeignLog, ALogThatStartedOverManyTimesIsStillTheStoresOwn) {
    const fs::path p = dir_ / "many" / "prefs.sqlite3";
    OpenResult r = openStore(p);
    for (int i = 0; i < 300; ++i) {
        r.store->setInt("n", i);
        ASSERT_EQ(r.store->commit().outcome, CommitOutcome::Written);
    }
    // As a kill would leave them: copied while the game runs.
    const fs::path copy = put(readFile(p), readFile(withSuffix(p, "-wal")), nullptr);
    writeFile(withSuffix(copy, "-id"), readFile(withSuffix(p, "-id")));
    OpenResult reopened = openStore(copy);
    EXPECT_THAT(reopened.notices, IsEmpty());
    EXPECT_EQ(reopened.store->getInt("n"), 299);
}

// Stores written by the game before it kept an identity (tests/store/fixtures, made by that
// game's `village prefs set`): read as they are, given an identity, nothing lost.
class EarlierFormat : public test::TempDirTest {
protected:
    fs::path fixture(const char* name, bool withWal) {
        const fs::path from = fs::path(VILLAGE_SOURCE) / "tests" / "store" / "fixtures" / name;
        const fs::path p = storePath();
        fs::copy_file(from, p);
        if (withWal) fs::copy_file(withSuffix(from, "-wal"), withSuffix(p, "-wal"));
        return p;
    }
};

TEST_F(EarlierFormat, StoresOfTheEarlierFormatOpenAndAreUpgradedWithoutLoss) {
    const struct {
        const char* file;
        bool wal;
        const char* listing;
    } cases[] = {
        {"format2.sqlite3", false,
         "SVscore int 120\nSvLanguage int 2\nSvYourName string \"Rostam\"\n"},
        {"format2-wal.sqlite3", true,
         "SVscore int 777\nSvLanguage int 2\nSvYourName string \"Sohrab\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path p = fixture(c.file, c.wal);
        Listed l = list(p);
        EXPECT_EQ(l.status, 0) << l.err;
        EXPECT_EQ(l.out, c.listing);
        {
            OpenResult r = openStore(p);
            EXPECT_TRUE(r.kept);
            EXPECT_THAT(r.notices, IsEmpty());
            r.store->setInt("IntPir", 2);
            EXPECT_EQ(r.store->commit().outcome, CommitOutcome::Written);
        }
        EXPECT_TRUE(fs::exists(withSuffix(p, "-id")));
        EXPECT_GE(std::stoll(test::rawQuery(p, "PRAGMA user_version")), 0x40000000);
        l = list(p);
        EXPECT_EQ(l.out, std::string("IntPir int 2\n") + c.listing);
        EXPECT_THAT(l.err, IsEmpty());
    }
}

// The machine refuses, the file is healthy: its saves are read, one line says why nothing is
// saved, and nothing is moved.
TEST_F(StoreFiles, AnEnvironmentThatRefusesWritingReadsTheSavesAndMovesNothing) {
    const struct {
        const char* what;
        const char* folderNamed;
    } cases[] = {
        {"a folder where the -shm goes", "-shm"},
        {"a folder where the -wal goes", "-wal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        {
            OpenResult r = openStore(storePath());
            r.store->setString("SvYourName", "Ali");
            r.store->setInt("SVscore", 40);
            ASSERT_EQ(r.store->commit().outcome, CommitOutcome::Written);
        }
        fs::create_directory(withSuffix(storePath(), c.folderNamed));
        const auto before = folder(dir_);

        OpenResult r = openStore(storePath());
        EXPECT_FALSE(r.kept);
        EXPECT_EQ(r.store->getString("SvYourName"), "Ali");
        EXPECT_EQ(r.store->getInt("SVscore"), 40);
        ASSERT_THAT(r.notices, SizeIs(1));
        EXPECT_THAT(r.notices[0],
                    AllOf(HasSubstr("cannot save to"), HasSubstr("its saves are read")));
        r.store.reset();

        Listed l = list(storePath());
        EXPECT_EQ(l.status, 0);
        EXPECT_EQ(l.out, "SVscore int 40\nSvYourName string \"Ali\"\n");
        EXPECT_EQ(folder(dir_), before) << "something was moved or changed";
    }
}

TEST_F(StoreFiles, ListingCreatesNoCompanionFiles) {
    {
        OpenResult r = openStore(storePath());
        r.store->setInt("a", 1);
        r.store->commit();
    }
    ASSERT_FALSE(fs::exists(withSuffix(storePath(), "-wal")));
    ASSERT_FALSE(fs::exists(withSuffix(storePath(), "-shm")));
    const auto before = folder(dir_);
    EXPECT_EQ(list(storePath()).out, "a int 1\n");
    std::ostringstream out, err;
    EXPECT_EQ(runPrefsCommand({"--store", storePath().string(), "get", "a"}, out, err), 0);
    EXPECT_EQ(folder(dir_), before);
}

// Another program keeps the lock past the game's end: the progress waits in PATH-recovery,
// the game's last line says so, and the next start saves it.
TEST_F(StoreFiles, ProgressUnsavedAtQuitIsKeptAndSavedAtTheNextStart) {
    OpenOptions quick;
    quick.quitWait = std::chrono::milliseconds(20);
    quick.openWait = std::chrono::milliseconds(20);
    {
        OpenResult r = openStore(storePath(), quick);
        r.store->setInt("kept", 1);
        r.store->commit();
        LockHolder other(storePath());
        ASSERT_TRUE(other.held());
        r.store->setInt("IntPir", 2);
        r.store->setString("SvYourName", "Zal \"the\"\nwhite");
        r.store->erase("kept");
        EXPECT_EQ(r.store->commitBeforeQuit().outcome, CommitOutcome::Held);
        EXPECT_TRUE(r.store->hasUnsavedWrites());
        std::optional<std::string> line = r.store->takeNotice();
        ASSERT_TRUE(line);
        EXPECT_THAT(*line, AllOf(HasSubstr("before quitting"), HasSubstr("prefs.sqlite3-recovery"),
                                 HasSubstr("saved at the next start")));
        EXPECT_TRUE(fs::exists(withSuffix(storePath(), "-recovery")));

        // Still held at the next start: the progress is there and waits.
        OpenResult next = openStore(storePath(), quick);
        EXPECT_EQ(next.store->getInt("IntPir"), 2);
        EXPECT_FALSE(next.store->has("kept"));
        EXPECT_THAT(next.notices,
                    ::testing::Contains(HasSubstr("as soon as the store can be written")));
        EXPECT_TRUE(fs::exists(withSuffix(storePath(), "-recovery")));
    }
    OpenResult r = openStore(storePath());
    EXPECT_THAT(r.notices, ::testing::Contains(HasSubstr("saved the progress kept in")));
    EXPECT_EQ(r.store->getInt("IntPir"), 2);
    EXPECT_EQ(r.store->getString("SvYourName"), "Zal \"the\"\nwhite");
    EXPECT_FALSE(r.store->has("kept"));
    EXPECT_FALSE(fs::exists(withSuffix(storePath(), "-recovery")));
    r.store.reset();
    EXPECT_EQ(list(storePath()).out,
              "IntPir int 2\nSvYourName string \"Zal \\\"the\\\"\\nwhite\"\n");
}

TEST_F(StoreFiles, ADamagedRecoveryFileIsSaidAndLeft) {
    writeFile(withSuffix(storePath(), "-recovery"), "village-recovery 1\nint x61 5\nend 1\n");
    OpenResult r = openStore(storePath());
    EXPECT_TRUE(r.kept);
    EXPECT_THAT(r.notices, ::testing::Contains(HasSubstr("-recovery\" cannot be read")));
    EXPECT_FALSE(r.store->has("a"));
    EXPECT_TRUE(fs::exists(withSuffix(storePath(), "-recovery")));
}

// What is not a store file is refused at once, with what it is, and never waited on.
TEST_F(StoreFiles, WhatIsNotAStoreFileIsRefusedAtOnce) {
    const struct {
        const char* what;
        void (*make)(const fs::path&);
        const char* why;
    } cases[] = {
        {"a fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "not a regular file"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "a folder"},
        {"a dangling link",
         [](const fs::path& p) { fs::create_symlink(p.parent_path() / "gone", p); },
         "symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.make(storePath());
        if (std::string(c.what) != "a dangling link") {
            Listed l = list(storePath());
            EXPECT_EQ(l.status, 1);
            EXPECT_THAT(l.err, HasSubstr(c.why));
        }
        OpenResult r = openStore(storePath());
        EXPECT_FALSE(r.kept);
        ASSERT_THAT(r.notices, SizeIs(1));
        EXPECT_THAT(r.notices[0], HasSubstr(c.why));
        EXPECT_THAT(r.notices[0], ::testing::Not(HasSubstr("locked")));
    }
}

} // namespace
} // namespace village
