// The device knows the game only as its host configures it: without a store scheme only the
// web's links are handed on, and the identifier is the one given.

#include "engine/device.h"
#include "engine/trace.h"

#include <gtest/gtest.h>

namespace village {
namespace {

TEST(Device, TheGamesIdentityComesFromItsConfig) {
    Trace trace;
    const Device bare(trace);
    EXPECT_EQ(bare.applicationId(), "");
    EXPECT_TRUE(bare.openable("https://example.org"));
    EXPECT_FALSE(bare.openable("myket://comment?id=x"));
    EXPECT_FALSE(bare.openable("://x")) << "an empty scheme is no scheme";

    const Device game(trace, DeviceConfig{"org.example.game", "shop"});
    EXPECT_EQ(game.applicationId(), "org.example.game");
    EXPECT_EQ(game.storeScheme(), "shop");
    EXPECT_TRUE(game.openable("SHOP://review?id=org.example.game"));
    EXPECT_FALSE(game.openable("myket://comment?id=x"));
}

} // namespace
} // namespace village
