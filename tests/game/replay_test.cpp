// The game scene replayed against a recording: the walker's crowd and the player's body over
// several thousand fixed steps, bit for bit. Speed-ups of the frame must not move anyone by
// a single bit; a change that means to move them records again (run with
// VILLAGE_RECORD_REPLAY=1 and paste the printed table).

#include "game_fixture.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <iostream>

namespace village::testing {
namespace {

// FNV-1a over the exact bits of each value.
struct BitHash {
    std::uint64_t h = 0xcbf29ce484222325ull;
    void add(double v) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i) h = (h ^ ((bits >> (8 * i)) & 0xff)) * 0x100000001b3ull;
    }
    void add(Vec3 v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
};

constexpr int kStretch = 500;  // frames per recorded hash
constexpr int kStretches = 12; // 6 000 frames: the walker goes round his row more than once

// One hash per stretch of frames for the walker's feet and facing, and another for the
// player's feet, velocity, facing and ground state, so a failure shows where the runs part.
struct Recording {
    std::uint64_t walker[kStretches];
    std::uint64_t player[kStretches];
};

// What the player does: walks, turns while walking and while standing, runs, jumps, stands
// for long stretches (a conversation's worth), and bumps into the row's houses.
void playerInput(Input& in, int frame) {
    const int phase = frame % 1000;
    const bool standing = phase >= 600 && phase < 850;
    in.setAxis(Axis::Vertical, standing ? 0.0f : phase < 300 ? 1.0f : 0.6f);
    in.setAxis(Axis::Horizontal, phase >= 400 && phase < 450 ? 0.5f : 0.0f);
    in.setAxis(Axis::MouseX, phase >= 700 && phase < 720 ? 0.3f : standing ? 0.0f : 0.06f);
    in.setHeld(Key::LeftShift, phase >= 150 && phase < 250);
    in.setHeld(Key::Space, frame % 333 == 100 || frame % 1000 == 800);
}

class Replay : public GameTest {};

TEST_F(Replay, WalkerAndPlayerFollowTheRecordingBitForBit) {
    // Recorded with the frame as it stood before its speed-ups.
    constexpr Recording kRecorded = {
        {0x8f17a3488ffbd907ull, 0x9af906b2d29e7d66ull, 0xd9bf8b8f1b3950cbull, 0x28ecc274691890caull,
         0x28c499d0c4babd50ull, 0x59e213f47c1cd1eeull, 0x4aa62ff3f41462b7ull, 0x14d978b54e06754dull,
         0x6edb1656910b312bull, 0xfc1e62b903990677ull, 0x95f9c68092b4ad12ull,
         0x430e89e8adfb256cull},
        {0xa1f654507477e5b8ull, 0xbcfe95cbf30d2e2bull, 0x57f8919df1c984fcull, 0xb4f5a001cbe235daull,
         0x593623a9fc641f44ull, 0x217a582f83ded466ull, 0x644facf3e0481903ull, 0x26e4983c83908fe0ull,
         0x4bccf4980adfccf8ull, 0xa7ad53b393e7a7f0ull, 0xbc2dc0df19c1c491ull,
         0xc38edb1ccac1bdcbull},
    };
    scene().player()->setSensitivity(2, 2); // the look the recording was made with
    Object& ro = object("ro");
    const PhysicsWorld& world = scene().physics();
    const FirstPersonMotor& motor = world.motor();
    Recording now{};
    for (int s = 0; s < kStretches; ++s) {
        BitHash walker, player;
        for (int f = 0; f < kStretch; ++f) {
            playerInput(rt().input(), s * kStretch + f);
            frames(1);
            walker.add(ro.position());
            walker.add(ro.yaw());
            player.add(motor.position());
            player.add(motor.velocity());
            player.add(motor.yaw());
            player.add(motor.grounded() ? 1.0 : 0.0);
        }
        now.walker[s] = walker.h;
        now.player[s] = player.h;
    }
    if (std::getenv("VILLAGE_RECORD_REPLAY")) {
        for (const auto* row : {now.walker, now.player}) {
            std::cout << "{";
            for (int s = 0; s < kStretches; ++s)
                std::cout << (s ? ", " : "") << "0x" << std::hex << row[s] << "ull";
            std::cout << std::dec << "},\n";
        }
    }
    for (int s = 0; s < kStretches; ++s) {
        EXPECT_EQ(now.walker[s], kRecorded.walker[s])
            << "the walker parts in frames from " << s * kStretch;
        EXPECT_EQ(now.player[s], kRecorded.player[s])
            << "the player parts in frames from " << s * kStretch;
    }
}

} // namespace
} // namespace village::testing
