#pragma once
// A continue from the main menu loads the game scene afresh, so that the world is as the last
// Save left it; what the world owes the player beyond the Save goes over in one record, made by
// the menu from the old scene and read by the new one: the settings in force, the reward
// counters, how far the story's end had come, the waits still running, where the player stood.

#include "engine/math.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "state/wait_end.h"

#include <algorithm>
#include <cstdint>

namespace village {

// How far the story's end had come: the ending drive, the end titles, the reward panel open.
enum class StoryEnd : std::uint8_t { None, Drive, Titles, Reward };

struct StoryContinue final : SceneCarry {
    // The settings in force (0 where none was chosen) and the values the save script recorded.
    std::int32_t language = 0, graphics = 0, music = 0, look = 0;
    std::int32_t svLanguage = 0, svGraphic = 0, svMusic = 0;
    // The reward counters in force: a finished story counted but not yet stored stays counted.
    std::int32_t endNumber = 0, score = 0, secFind = 0, goldCup = 0;
    StoryEnd end = StoryEnd::None;
    bool sayadNotice = false, tnNotice = false; // the open reward panel's notices
    // The waits running when the record was made, as game time left then; 0: none runs.
    Time made = 0; // game time
    Time raceWait = 0, zumiTalkWait = 0, machineWait = 0, peopleWait = 0;
    // Where the player stood and looked, and the loading picture last shown (imgL1 … imgL11).
    Vec3 spot{};
    double yaw = 0;
    int picture = 0; // 0: none shown

    // What is left of a carried wait at game time `now` in the new scene.
    Time leftAt(Time wait, Time now) const { return std::max<Time>(0, wait - (now - made)); }
};

} // namespace village
