// Helper kids: where they stand and when they throw. Drawn by
// render/kids_draw.
#pragma once

#include "world/progress.h"
#include "world/tomato.h"

#include <SDL3/SDL_rect.h>

#include <cstdint>
#include <vector>

struct Helper {
    std::uint64_t nextThrow = 0;       // ms, throws in the first frame at or after it
    std::uint64_t throwPoseUntil = 0;  // ms, throw pose shown while now is below it
};

inline constexpr std::uint64_t kKidFirstThrowMs = 1000;  // after being scheduled
inline constexpr std::uint64_t kKidStaggerMs = 250;      // between kids scheduled together
inline constexpr std::uint64_t kKidThrowPoseMs = 350;
inline constexpr float kKidBaseIntervalS = 1.8f;
inline constexpr float kKidIntervalStepS = 0.25f;        // per speed upgrade
inline constexpr float kKidMinIntervalS = 0.35f;
inline constexpr float kKidStationEdge = 35.0f;          // px from the window edge
inline constexpr float kKidStationPitch = 42.0f;         // px between kids of one row
inline constexpr int kKidThrowHeight = 55;               // px above the bottom edge
inline constexpr float kKidTargetYOfH = 0.52f;           // of Bob's height

// Interval between one kid's throws, ms.
std::uint64_t kidThrowIntervalMs(int speedUpgrades);

// x of kid i's station in a window winW wide.
float kidStationX(int i, int winW);

// Whether kid shows its throwing pose at now.
bool kidThrowing(const Helper& kid, std::uint64_t now);

// Empties the kids and schedules helperCount of them from base.
void resetHelpers(std::vector<Helper>& helpers, int helperCount, std::uint64_t base);

// One more kid, first throw 1000 ms after now.
void addHelper(std::vector<Helper>& helpers, std::uint64_t now);

// Tops the kids up to the progress's helperCount and lets every due kid
// throw at Bob, who stands in bob, in a window of that size; the throws join
// tomatoes.
void updateHelpers(std::vector<Helper>& helpers, std::vector<Tomato>& tomatoes, const SaveData& progress,
                   std::uint64_t now, const SDL_FRect& bob, SDL_Point window);
