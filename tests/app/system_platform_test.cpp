// Links reach the system's opener as one argument of a program started directly: a link with
// shell syntax in it is handed on as it stands and runs nothing.

#include "app/system_platform.h"
#include "engine/trace.h"
#include "tests/support/temp_dir.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace village {
namespace {

namespace fs = std::filesystem;

TEST(SystemPlatform, HandsTheLinkToTheOpenerAsOneArgument) {
    const test::TempDir dir("village-opener");
    const fs::path opener = dir / "opener";
    const fs::path args = dir / "args";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << args.string()
                          << "'\n";
    fs::permissions(opener, fs::perms::owner_all);

    SystemPlatform platform(opener.string());
    Trace trace;
    Device device(trace, {}, &platform);
    const std::string link =
        "https://example.org/a?b=1&c=$(touch${IFS}" + (dir / "ran").string() + ")";
    device.openUrl(link);
    platform.waitForOpeners();

    EXPECT_EQ(test::readFile(args), "1\n" + link + "\n");
    EXPECT_FALSE(fs::exists(dir / "ran"));

    // What the device refuses never reaches the opener.
    fs::remove(args);
    device.openUrl("file:///etc/passwd");
    platform.waitForOpeners();
    EXPECT_FALSE(fs::exists(args));
}

// The game holds Ctrl+C and the like back for its own loop; the browser it starts must not.
TEST(SystemPlatform, TheOpenerStartsWithNoSignalHeldBack) {
    const test::TempDir dir("village-opener");
    const fs::path opener = dir / "opener";
    const fs::path mask = dir / "mask";
    // awk reads its own mask as it was started (a shell would clear it first).
    std::ofstream(opener)
        << "#!/usr/bin/awk -f\nBEGIN { while ((getline l < \"/proc/self/status\") > 0)"
        << " if (l ~ /^SigBlk/) print l > \"" << mask.string() << "\" }\n";
    fs::permissions(opener, fs::perms::owner_all);

    sigset_t held, before;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &held, &before), 0);
    SystemPlatform platform(opener.string());
    Trace trace;
    Device device(trace, {}, &platform);
    device.openUrl("https://example.org");
    platform.waitForOpeners();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);

    EXPECT_EQ(test::readFile(mask), "SigBlk:\t0000000000000000\n");
}

TEST(SystemPlatform, AMissingOpenerOpensNothingAndTheGameGoesOn) {
    SystemPlatform platform("/nonexistent/opener");
    std::ostringstream traced;
    Trace trace;
    trace.setSink(&traced);
    Device device(trace, {}, &platform);
    device.openUrl("https://example.org");
    platform.waitForOpeners();

    // No opener was started, so none is left behind to wait for...
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    // ...and the link was asked for as on any machine: the game goes on.
    EXPECT_EQ(device.lastOpened(), "https://example.org");
    device.keepScreenAwake();
    trace.flush();
    EXPECT_EQ(traced.str(), "0.000 open-url \"https://example.org\"\n0.000 keep-awake\n");
}

// A link that could not be opened is said once, for the desktop to show; one that opened is not.
TEST(SystemPlatform, ALinkNoBrowserOpenedIsSaidOnceAndTheGameGoesOn) {
    struct Case {
        const char* opener;
        bool said;
    };
    for (const Case& c :
         {Case{"/nonexistent/opener", true}, Case{"false", true}, Case{"true", false}}) {
        SCOPED_TRACE(c.opener);
        SystemPlatform platform(c.opener);
        platform.openUrl("https://example.org/vote");
        platform.waitForOpeners();
        const std::optional<std::string> notice = platform.takeNotice();
        if (c.said)
            EXPECT_EQ(notice, "No web browser could be opened for https://example.org/vote");
        else
            EXPECT_EQ(notice, std::nullopt);
        EXPECT_EQ(platform.takeNotice(), std::nullopt) << "said once";
    }
}

} // namespace
} // namespace village
