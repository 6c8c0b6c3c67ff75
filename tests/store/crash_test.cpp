// The save's all-or-nothing promise against the worst case: the process killed at any moment.
// A child plays frames that each write a whole save and commit; the parent kills it with
// SIGKILL at random times and checks, on every reopen, that the file is sound and holds exactly
// one frame's save, no older than the last frame the child saw committed.

#include "engine/store/sqlite_store.h"
#include "tests/store/store_fixture.h"

#include <gmock/gmock.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace village {
namespace {

constexpr int kSaveKeys = 34;

std::string saveKey(int i) {
    return "Save" + std::to_string(i);
}

// Even frames start from a cleared store, odd frames add the "Odd" key: a torn frame, a clear
// landing without its writes, or writes landing without their clear all show as a wrong set.
[[noreturn]] void playFrames(const std::filesystem::path& path, int reportFd) {
    OpenResult r = openStore(path);
    if (!r.kept || !r.notices.empty()) ::_exit(3);
    for (std::int32_t frame = r.store->getInt("Frame") + 1;; ++frame) {
        if (frame % 2 == 0) r.store->clear();
        for (int i = 0; i < kSaveKeys; ++i) r.store->setInt(saveKey(i), frame);
        if (frame % 2 == 1) r.store->setInt("Odd", frame);
        r.store->setInt("Frame", frame);
        r.store->commit();
        if (r.store->hasUnsavedWrites()) ::_exit(4);
        if (::write(reportFd, &frame, sizeof frame) != sizeof frame) ::_exit(5);
    }
}

class CrashTest : public test::TempDirTest {};

// CI runs a few dozen rounds; scripts/kill-test runs thousands through VILLAGE_KILL_ROUNDS.
int rounds() {
    const char* n = std::getenv("VILLAGE_KILL_ROUNDS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 50;
}

TEST_F(CrashTest, KilledAtAnyMomentLeavesOneWholeFrame) {
    std::mt19937 rng(20261223);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    std::int32_t reported = 0; // the last frame whose commit() had returned
    int killedMidRun = 0;
    std::int64_t framesSeen = 0;
    const int total = rounds();
    for (int round = 0; round < total; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            playFrames(storePath(), fds[1]);
        }
        ::close(fds[1]);
        // Even rounds may kill it anywhere, even while it opens the store; odd rounds first
        // wait for one commit, so that every run gets deep into frames however slow the disk.
        std::int32_t frame = 0;
        const bool waitForACommit = round % 2 == 1;
        if (waitForACommit) {
            pollfd readable{fds[0], POLLIN, 0};
            ASSERT_EQ(::poll(&readable, 1, 20000), 1) << "no commit within 20 s";
            ASSERT_EQ(::read(fds[0], &frame, sizeof frame), static_cast<ssize_t>(sizeof frame));
            reported = frame;
        }
        ::usleep(static_cast<useconds_t>(delayUs(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, status " << status;
        while (::read(fds[0], &frame, sizeof frame) == sizeof frame) reported = frame;
        ::close(fds[0]);

        if (std::filesystem::exists(storePath())) {
            EXPECT_EQ(test::rawQuery(storePath(), "PRAGMA integrity_check"), "ok");
        }
        OpenResult r = openStore(storePath());
        ASSERT_TRUE(r.kept);
        ASSERT_THAT(r.notices, ::testing::IsEmpty());
        const std::int32_t landed = r.store->getInt("Frame");
        // What commit() reported is there; at most the frame in flight went further.
        EXPECT_GE(landed, reported);
        EXPECT_LE(landed, reported + 1);
        if (landed == 0) {
            EXPECT_THAT(r.store->entries(), ::testing::IsEmpty());
            continue;
        }
        ++killedMidRun;
        framesSeen += landed - reported;
        for (int i = 0; i < kSaveKeys; ++i) ASSERT_EQ(r.store->getInt(saveKey(i)), landed) << i;
        const bool odd = landed % 2 == 1;
        EXPECT_EQ(r.store->getInt("Odd"), odd ? landed : 0);
        EXPECT_EQ(r.store->entries().size(), static_cast<std::size_t>(kSaveKeys + (odd ? 2 : 1)));
        reported = landed;
    }
    EXPECT_GE(killedMidRun, total / 2);
    std::cout << "kill -9: " << total << " rounds, " << killedMidRun
              << " killed among saves, every reopen whole; frames that landed without being "
                 "acknowledged (the one in flight): "
              << framesSeen << "\n";
}

} // namespace
} // namespace village
