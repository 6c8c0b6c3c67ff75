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

    // Makes the writes since the last commit durable. Returns false when nothing was pending.
    virtual bool commit() = 0;

    virtual std::vector<PrefEntry> entries() const = 0; // in key order
};

// The store for tests and for runs that keep nothing: commit only forgets what was pending.
std::unique_ptr<PrefStore> makeMemoryStore();

} // namespace village
