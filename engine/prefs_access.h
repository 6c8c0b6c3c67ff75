#pragma once
// The scripts' door to the preference store: every write and delete goes to the trace.

#include "engine/prefs.h"
#include "engine/trace.h"

#include <ostream>

namespace village {

class Prefs {
public:
    Prefs(PrefStore& store, Trace& trace) : store_(&store), trace_(trace) {}

    std::int32_t getInt(std::string_view key) const { return store_->getInt(key); }
    std::string getString(std::string_view key) const { return store_->getString(key); }
    bool has(std::string_view key) const { return store_->has(key); }

    void setInt(std::string_view key, std::int32_t v) {
        trace_.line("pref-set", key, v);
        store_->setInt(key, v);
    }
    void setString(std::string_view key, std::string_view v) {
        trace_.line("pref-set", key, Quoted{v});
        store_->setString(key, v);
    }
    void erase(std::string_view key) {
        trace_.line("pref-delete", key);
        store_->erase(key);
    }
    void clear() {
        trace_.line("pref-clear");
        store_->clear();
    }
    // The end of a frame. A store that stops reaching the disk says so once on the notice
    // stream, and once more when it works again.
    void commit() { traced(store_->commit()); }
    void commitBeforeQuit() { traced(store_->commitBeforeQuit()); }
    void setNotices(std::ostream* out) { notices_ = out; }

    PrefStore& store() { return *store_; }

private:
    void traced(CommitResult r) {
        switch (r.outcome) {
        case CommitOutcome::NothingPending:
            return;
        case CommitOutcome::Written:
            trace_.line("commit");
            break;
        case CommitOutcome::NotKept:
            trace_.line("commit-memory");
            break;
        case CommitOutcome::Held:
        case CommitOutcome::Failed:
            trace_.line("commit-failed", Quoted{r.reason});
            break;
        }
        while (auto notice = store_->takeNotice()) {
            if (notices_) *notices_ << *notice << '\n';
        }
    }

    PrefStore* store_;
    Trace& trace_;
    std::ostream* notices_ = nullptr;
};

} // namespace village
