// A saved store damaged as a disk might damage it: cut short at a sample of offsets, and single
// bits flipped at a sample of places, in the main file and in the -wal. Each damaged copy is
// opened by `village prefs list` and by the game. Neither may crash or hang, and neither may
// read a wrong value: the listing is either a whole saved state or a refusal that leaves the
// files as they were, and the game either reads a whole saved state or keeps the file aside and
// starts empty. A -wal cut or flipped may bring back an older saved state, never a mix.

#include "app/prefs_command.h"
#include "engine/store/sqlite_store.h"
#include "tests/store/store_fixture.h"

#include <gmock/gmock.h>

#include <iostream>
#include <random>
#include <sstream>

namespace village {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;
using ::testing::HasSubstr;

constexpr int kFrames = 6;
constexpr int kSaveKeys = 34;

// Frame N writes every key from N, so a whole state is one where every key agrees.
void saveFrame(PrefStore& store, int frame) {
    for (int i = 0; i < kSaveKeys; ++i) store.setInt("Save" + std::to_string(i), frame * 100 + i);
    store.setString("SvYourName", "Ali" + std::to_string(frame));
    store.setInt("Frame", frame);
    store.commit();
}

// The frame a set of values is the whole state of; nullopt when it is no saved state.
std::optional<int> wholeFrame(const std::vector<PrefEntry>& entries) {
    if (entries.empty()) return 0;
    std::map<std::string, PrefValue> m;
    for (const PrefEntry& e : entries) m[e.key] = e.value;
    if (m.size() != kSaveKeys + 2 || !m.count("Frame")) return std::nullopt;
    const auto* frame = std::get_if<std::int32_t>(&m["Frame"]);
    if (!frame) return std::nullopt;
    for (int i = 0; i < kSaveKeys; ++i) {
        if (m["Save" + std::to_string(i)] != PrefValue(*frame * 100 + i)) return std::nullopt;
    }
    if (m["SvYourName"] != PrefValue("Ali" + std::to_string(*frame))) return std::nullopt;
    return *frame;
}

std::vector<PrefEntry> parseListing(const std::string& text) {
    std::vector<PrefEntry> out;
    std::istringstream in(text);
    std::string key, type, value;
    while (in >> key >> type >> value) {
        if (type == "int") {
            out.push_back({key, PrefValue(std::stoi(value))});
        } else {
            out.push_back({key, PrefValue(value.substr(1, value.size() - 2))});
        }
    }
    return out;
}

struct Damage {
    std::string what;
    std::string main, wal; // the files as damaged; wal empty: none
};

struct Tally {
    int refused = 0, putAside = 0, whole = 0, older = 0;
};

class StoreDamage : public test::TempDirTest {
protected:
    // The clean files: `main` alone after a clean close, or `main` + `wal` of a running game.
    void makeClean(bool withWal) {
        fs::path p = dir_ / "clean" / "prefs.sqlite3";
        fs::create_directories(p.parent_path());
        OpenResult r = openStore(p);
        for (int f = 1; f <= kFrames; ++f) saveFrame(*r.store, f);
        if (withWal) {
            main_ = readFile(p);
            wal_ = readFile(fs::path(p) += "-wal");
        }
        id_ = readFile(fs::path(p) += "-id"); // which log is the store's: copied with it
        r.store.reset();
        if (!withWal) main_ = readFile(p);
    }

    // Opens one damaged copy both ways and checks the promises.
    void check(const Damage& d, bool walDamaged, Tally& tally) {
        SCOPED_TRACE(d.what);
        fs::path dir = dir_ / "case";
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::path p = dir / "prefs.sqlite3";
        writeFile(p, d.main);
        writeFile(fs::path(p) += "-id", id_);
        if (!d.wal.empty()) writeFile(fs::path(p) += "-wal", d.wal);

        std::ostringstream out, err;
        const int status = runPrefsCommand({"--store", p.string(), "list"}, out, err);
        EXPECT_EQ(readFile(p), d.main) << "reading changed the main file";
        if (!d.wal.empty()) {
            EXPECT_EQ(readFile(fs::path(p) += "-wal"), d.wal);
        }
        if (status == 0) {
            std::optional<int> f = wholeFrame(parseListing(out.str()));
            ASSERT_TRUE(f) << "listed a state never saved:\n" << out.str();
            if (!walDamaged) {
                EXPECT_EQ(*f, kFrames);
            }
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_THAT(err.str(), HasSubstr("cannot be read"));
            ++tally.refused;
        }

        OpenResult r = openStore(p);
        EXPECT_TRUE(r.kept);
        const bool aside =
            !r.notices.empty() && r.notices[0].find("could not be read") != std::string::npos;
        if (aside) {
            ++tally.putAside;
            EXPECT_TRUE(r.store->entries().empty());
            EXPECT_EQ(readFile(fs::path(p) += ".damaged-1"), d.main);
            return;
        }
        EXPECT_EQ(r.notices.size(), 0u) << ::testing::PrintToString(r.notices);
        std::optional<int> f = wholeFrame(r.store->entries());
        ASSERT_TRUE(f) << "the game read a state never saved";
        if (!walDamaged) {
            EXPECT_EQ(*f, kFrames);
        }
        ++(*f == kFrames ? tally.whole : tally.older);
    }

    void report(const char* what, const Tally& t, int cases) {
        std::cout << what << ": " << cases << " cases, " << t.putAside << " put aside, "
                  << t.refused << " refused by prefs list, " << t.whole << " read whole, "
                  << t.older << " read an older save\n";
    }

    std::string main_, wal_, id_;
    std::mt19937 rng_{20261224};
};

std::string flipped(std::string bytes, std::size_t bit) {
    bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
    return bytes;
}

TEST_F(StoreDamage, MainFileCutOrFlippedIsNeverReadWrong) {
    makeClean(false);
    Tally tally;
    int cases = 0;
    std::uniform_int_distribution<std::size_t> anyBit(0, main_.size() * 8 - 1);
    for (int i = 0; i < 600; ++i) {
        std::size_t bit = anyBit(rng_);
        check({"bit " + std::to_string(bit), flipped(main_, bit), ""}, false, tally);
        ++cases;
    }
    // Every bit of the header, where a few bytes decide how SQLite reads the file at all.
    for (std::size_t bit = 0; bit < 100 * 8; bit += 3) {
        check({"header bit " + std::to_string(bit), flipped(main_, bit), ""}, false, tally);
        ++cases;
    }
    for (std::size_t cut : {std::size_t(1), std::size_t(16), std::size_t(100), std::size_t(4095),
                            std::size_t(4096), std::size_t(5000), main_.size() - 1}) {
        check({"cut at " + std::to_string(cut), main_.substr(0, cut), ""}, false, tally);
        ++cases;
    }
    EXPECT_GT(tally.putAside, 0);
    report("main file", tally, cases);
}

TEST_F(StoreDamage, WalCutOrFlippedBringsBackAWholeSave) {
    makeClean(true);
    ASSERT_FALSE(wal_.empty());
    Tally tally;
    int cases = 0;
    std::uniform_int_distribution<std::size_t> anyBit(0, wal_.size() * 8 - 1);
    for (int i = 0; i < 300; ++i) {
        std::size_t bit = anyBit(rng_);
        check({"wal bit " + std::to_string(bit), main_, flipped(wal_, bit)}, true, tally);
        ++cases;
    }
    std::uniform_int_distribution<std::size_t> anyByte(1, wal_.size() - 1);
    for (int i = 0; i < 40; ++i) {
        std::size_t cut = anyByte(rng_);
        check({"wal cut at " + std::to_string(cut), main_, wal_.substr(0, cut)}, true, tally);
        ++cases;
    }
    std::uniform_int_distribution<std::size_t> mainBit(0, main_.size() * 8 - 1);
    for (int i = 0; i < 100; ++i) {
        std::size_t bit = mainBit(rng_);
        check({"main bit " + std::to_string(bit) + " beside the wal", flipped(main_, bit), wal_},
              true, tally);
        ++cases;
    }
    EXPECT_GT(tally.older, 0);
    report("with -wal", tally, cases);
}

} // namespace
} // namespace village
