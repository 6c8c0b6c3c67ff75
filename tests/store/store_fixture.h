#pragma once
// Shared by the store tests: a fresh temporary folder per test, and raw SQLite access to
// shape a store file the way a damaged disk or another program might have left it.

#include "engine/store/sqlite_store.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace village::test {

class TempDirTest : public ::testing::Test {
protected:
    std::filesystem::path storePath() const { return dir_ / "prefs.sqlite3"; }

    TempDir dir_{"village-store"};
};

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs SQL on a file directly; fails the test on an error.
inline void rawExec(const std::filesystem::path& p, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
    char* msg = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
    std::string text = msg ? msg : "";
    sqlite3_free(msg);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text << " in: " << sql;
}

// Runs SQL on a store file as a program that knows the store's format would: every record then
// gets its checksum and the seal is made again, so only what the SQL wrote differs.
inline void rawExecSealed(const std::filesystem::path& p, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
    auto sum = [](sqlite3_context* ctx, int, sqlite3_value** argv) {
        const int type = sqlite3_value_type(argv[1]);
        std::string bytes;
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            std::int64_t bits = sqlite3_value_int64(argv[1]);
            if (type == SQLITE_FLOAT) {
                double d = sqlite3_value_double(argv[1]);
                std::memcpy(&bits, &d, sizeof bits);
            }
            for (int i = 0; i < 8; ++i)
                bytes += static_cast<char>(static_cast<std::uint64_t>(bits) >> (8 * i));
        } else if (type != SQLITE_NULL) {
            const char* b = static_cast<const char*>(sqlite3_value_blob(argv[1]));
            bytes.assign(b ? b : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[1])));
        }
        const char* k = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        std::string key(k ? k : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(village::recordSum(key, type, bytes)));
    };
    sqlite3_create_function(db, "village_sum", 2, SQLITE_UTF8, nullptr, sum, nullptr, nullptr);
    std::string all =
        sql + ";UPDATE prefs SET sum = village_sum(key, value) WHERE typeof(key) = 'text';";
    char* msg = nullptr;
    int rc = sqlite3_exec(db, all.c_str(), nullptr, nullptr, &msg);
    std::string text = msg ? msg : "";
    sqlite3_free(msg);
    std::uint64_t digest = 0;
    sqlite3_int64 rows = 0;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT sum FROM prefs WHERE typeof(key) = 'text'", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        digest ^= static_cast<std::uint64_t>(sqlite3_column_int64(s, 0));
        ++rows;
    }
    sqlite3_finalize(s);
    const std::string seal = "INSERT OR REPLACE INTO prefs VALUES (x'00', " + std::to_string(rows) +
                             ", " + std::to_string(static_cast<sqlite3_int64>(digest)) + ")";
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, seal.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text << " in: " << sql;
}

// The first column of the first row, as text ("" when there is none).
inline std::string rawQuery(const std::filesystem::path& p, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open(p.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(s, 0);
            out = t ? reinterpret_cast<const char*>(t) : "";
        } else {
            out = std::string("error: ") + sqlite3_errmsg(db);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

// Another program in the middle of a write: holds the store's write lock until released.
class LockHolder {
public:
    explicit LockHolder(const std::filesystem::path& path) {
        sqlite3_open(path.c_str(), &db_);
        held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~LockHolder() {
        release();
        sqlite3_close(db_);
    }
    bool held() const { return held_; }
    void release() {
        if (held_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        held_ = false;
    }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

} // namespace village::test
