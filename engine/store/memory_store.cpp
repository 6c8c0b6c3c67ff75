#include "engine/prefs.h"

#include <map>
#include <utility>

namespace village {
namespace {

// Keeps everything in a sorted map; a commit only reports whether anything changed.
class MemoryStore final : public PrefStore {
public:
    explicit MemoryStore(CommitOutcome done) : done_(done) {}

    const PrefValue* find(std::string_view key) const override {
        auto it = values_.find(key);
        return it == values_.end() ? nullptr : &it->second;
    }
    void setInt(std::string_view key, std::int32_t value) override { put(key, PrefValue(value)); }
    void setString(std::string_view key, std::string_view value) override {
        put(key, PrefValue(std::string(value)));
    }
    void erase(std::string_view key) override {
        auto it = values_.find(key);
        if (it == values_.end()) return; // nothing was there: nothing to commit
        values_.erase(it);
        dirty_ = true;
    }
    void clear() override {
        values_.clear();
        dirty_ = true;
    }
    CommitResult commit() override {
        if (!std::exchange(dirty_, false)) return {};
        return {done_, {}};
    }
    std::vector<PrefEntry> entries() const override {
        std::vector<PrefEntry> out;
        out.reserve(values_.size());
        for (const auto& [k, v] : values_) out.push_back({k, v});
        return out;
    }

private:
    // A write counts even when the value is unchanged: the frame still commits, as on disk.
    void put(std::string_view key, PrefValue value) {
        values_.insert_or_assign(std::string(key), std::move(value));
        dirty_ = true;
    }

    std::map<std::string, PrefValue, std::less<>> values_;
    bool dirty_ = false;
    CommitOutcome done_;
};

} // namespace

std::unique_ptr<PrefStore> makeMemoryStore() {
    return std::make_unique<MemoryStore>(CommitOutcome::Written);
}

std::unique_ptr<PrefStore> makeFallbackStore() {
    return std::make_unique<MemoryStore>(CommitOutcome::NotKept);
}

} // namespace village
