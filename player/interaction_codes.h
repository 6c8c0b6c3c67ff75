#pragma once
// The interaction codes the trigger volumes record in their trigNumber and the talk key's
// dispatcher and the bag read. 0 means nothing is recorded; 7 to 10 are not used.

#include <cstdint>

namespace village::code {

inline constexpr std::int32_t none = 0;
// The villagers
inline constexpr std::int32_t pir = 1;
inline constexpr std::int32_t babagoli = 2;
inline constexpr std::int32_t farman = 3;
inline constexpr std::int32_t halva = 4;
inline constexpr std::int32_t hasan = 5;
inline constexpr std::int32_t hunter = 6;
// The repair: items to pick up and the places they are used
inline constexpr std::int32_t letter = 11;
inline constexpr std::int32_t emptyCan = 12;
inline constexpr std::int32_t emptyCanPlace = 13;
inline constexpr std::int32_t wrench = 14;
inline constexpr std::int32_t valveWheel = 15;
inline constexpr std::int32_t valveWheelPlace = 16;
inline constexpr std::int32_t fullCan = 17;
inline constexpr std::int32_t fuelPlace = 18;
inline constexpr std::int32_t ladderUp = 19;
inline constexpr std::int32_t ladderDown = 20;
inline constexpr std::int32_t jack = 21;
inline constexpr std::int32_t block = 22;
inline constexpr std::int32_t blockPlace = 23;
inline constexpr std::int32_t cartWheel = 24;
inline constexpr std::int32_t jackPlace = 25;
inline constexpr std::int32_t carWheel = 26;
inline constexpr std::int32_t battery = 27;
inline constexpr std::int32_t batteryPlace = 28;
// The village
inline constexpr std::int32_t houseEnd = 29; // no rule reacts to it
inline constexpr std::int32_t map = 30;
inline constexpr std::int32_t zumi = 31;
inline constexpr std::int32_t doorM = 32;
inline constexpr std::int32_t doorS = 33; // the hunter's door
inline constexpr std::int32_t doorH = 34;
inline constexpr std::int32_t doorB = 35; // locked
inline constexpr std::int32_t doorG = 36;
inline constexpr std::int32_t lockedDoor = 37; // the three doors E
inline constexpr std::int32_t secretValve1 = 38;
inline constexpr std::int32_t secretValve2 = 39;
inline constexpr std::int32_t secretView = 40;
inline constexpr std::int32_t clipMachine = 41; // Zumi's
} // namespace village::code
