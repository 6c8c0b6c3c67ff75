#pragma once
// The preference store: integers and strings by key, the game's only persistent state.
//
// Rules every store follows:
//   - reads see writes at once, before any commit;
//   - an integer read of an absent or string key gives 0, a string read of an absent or
//     integer key gives "";
//   - writes are buffered and reach durable storage together at commit(): all of them or none.
// The frame loop calls commit() at the end of every frame and on quit.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace village {

using PrefValue = std::variant<std::int32_t, std::string>;

struct PrefEntry {
    std::string key;
    PrefValue value;
};

// What a commit did: the trace says it, and `village prefs` turns anything but Written into
// "nothing was saved".
enum class CommitOutcome {
    NothingPending, // no write since the last commit: no disk work at all
    Written,        // every pending write is durable
    Held,           // another program holds the file's lock: the writes wait for a later frame
    Failed,         // the disk refused: the writes wait for a later frame
    NotKept,        // a store in memory standing in for one that could not be used
};

struct CommitResult {
    CommitOutcome outcome = CommitOutcome::NothingPending;
    std::string_view reason; // Held and Failed: why, valid until the store's next call
    explicit operator bool() const { return outcome != CommitOutcome::NothingPending; }
};

class PrefStore {
public:
    virtual ~PrefStore() = default;

    virtual const PrefValue* find(std::string_view key) const = 0; // nullptr when absent

    std::int32_t getInt(std::string_view key) const { // 0 when absent or a string
        const PrefValue* v = find(key);
        return v && std::holds_alternative<std::int32_t>(*v) ? std::get<std::int32_t>(*v) : 0;
    }
    std::string getString(std::string_view key) const { // "" when absent or an integer
        const PrefValue* v = find(key);
        return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : "";
    }
    bool has(std::string_view key) const { return find(key) != nullptr; }

    virtual void setInt(std::string_view key, std::int32_t value) = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;
    virtual void erase(std::string_view key) = 0; // absent key: nothing happens
    virtual void clear() = 0;                     // every key

    // Makes the writes since the last commit durable, or keeps them for the next try. Never
    // waits for another program's lock: a frame must not stall on the disk.
    virtual CommitResult commit() = 0;
    // The last commit of a run: may wait a moment for another program's lock.
    virtual CommitResult commitBeforeQuit() { return commit(); }

    // One line at a time for standard error, each said once: saving has started failing or
    // works again. A store without a file has none.
    virtual std::optional<std::string> takeNotice() { return std::nullopt; }
    // True while writes that a commit tried are still waiting to reach the disk.
    virtual bool hasUnsavedWrites() const { return false; }

    virtual std::vector<PrefEntry> entries() const = 0; // in key order
};

// The store for tests: commit only forgets what was pending and reports it Written.
std::unique_ptr<PrefStore> makeMemoryStore();
// The same, standing in for a file that could not be used: its commits report NotKept.
std::unique_ptr<PrefStore> makeFallbackStore();

} // namespace village
