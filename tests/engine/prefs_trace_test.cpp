// What the trace says of a frame's commit: that it landed, that it was held or failed and why,
// or that the store keeps nothing.

#include "engine/prefs_access.h"

#include <gtest/gtest.h>

#include <sstream>

namespace village {
namespace {

// A store whose commits end as the test says.
class ScriptedStore final : public PrefStore {
public:
    // Handed out again on each commit until the test changes it.
    CommitResult next;
    // Text waiting to be told to the user, empty when there is none.
    std::optional<std::string> notice;

    const PrefValue* find(std::string_view) const override { return nullptr; }
    void setInt(std::string_view, std::int32_t) override {}
    void setString(std::string_view, std::string_view) override {}
    void erase(std::string_view) override {}
    void clear() override {}
    CommitResult commit() override { return next; }
    // The exchange leaves the notice empty, so a second call returns nothing.
    std::optional<std::string> takeNotice() override { return std::exchange(notice, {}); }
    std::vector<PrefEntry> entries() const override { return {}; }
};

// Pairs a commit's result with the whole trace it must leave.
struct OutcomeCase {
    CommitResult result;
    const char* traced; // "" for no line
};

TEST(PrefsTrace, EachCommitOutcomeHasItsOwnLine) {
    // Held and Failed share the commit-failed line and differ just in the quoted reason. With
    // nothing pending, a commit leaves no line.
    const OutcomeCase cases[] = {
        {{CommitOutcome::NothingPending, {}}, ""},
        {{CommitOutcome::Written, {}}, "0.000 commit\n"},
        {{CommitOutcome::Held, "locked"}, "0.000 commit-failed \"locked\"\n"},
        {{CommitOutcome::Failed, "database or disk is full"},
         "0.000 commit-failed \"database or disk is full\"\n"},
        {{CommitOutcome::NotKept, {}}, "0.000 commit-memory\n"},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.traced);
        // Store, stream and trace are new for each case, so the lines of one outcome cannot mix
        // with those of the next.
        ScriptedStore store;
        store.next = c.result;
        std::ostringstream out;
        Trace trace;
        trace.setSink(&out);
        Prefs prefs(store, trace);
        prefs.commit();
        trace.flush();
        EXPECT_EQ(out.str(), c.traced);
    }
}

TEST(PrefsTrace, NoticesGoToTheNoticeStreamOnce) {
    ScriptedStore store;
    Trace trace;
    Prefs prefs(store, trace);
    std::ostringstream notices;
    prefs.setNotices(&notices);
    store.next = {CommitOutcome::Failed, "disk I/O error"};
    store.notice = "prefs: could not save";
    prefs.commit();
    // The store fails again with the same result, but its notice has already been taken. The text
    // therefore appears once, with a line end added.
    prefs.commit();
    EXPECT_EQ(notices.str(), "prefs: could not save\n");
}

TEST(PrefsTrace, TheFallbackStoreSaysItKeepsNothing) {
    auto fallback = makeFallbackStore();
    fallback->setInt("a", 1);
    // Both stores give values back within the run. They differ in what a commit reports: the
    // fallback store says NotKept, so the trace can tell that nothing was saved, while the memory
    // store says Written.
    EXPECT_EQ(fallback->commit().outcome, CommitOutcome::NotKept);
    EXPECT_EQ(fallback->getInt("a"), 1);
    auto memory = makeMemoryStore();
    memory->setInt("a", 1);
    EXPECT_EQ(memory->commit().outcome, CommitOutcome::Written);
}

} // namespace
} // namespace village
