// Bob: his walk, his pauses and the shape a tomato must hit. Drawn by
// render/bob_draw.
#pragma once

#include <SDL3/SDL_rect.h>

#include <cstdint>
#include <random>

inline constexpr float kBobStartX = 100.0f;                    // px, left edge when play begins
inline constexpr float kBobWalkSpeedPxPerS = 350.0f;
inline constexpr std::uint64_t kBobDecisionIntervalMs = 2500;  // a decision needs strictly more
inline constexpr int kBobPauseOneIn = 5;                       // 1 chance in 5 to pause
inline constexpr float kBobMinPauseS = 1.0f;                   // pause = 1 + 2u seconds
inline constexpr std::uint64_t kBobEatShowMs = 1000;           // eating picture after a hit
inline constexpr float kBobLeftBoundOfW = -0.2f;               // bobX >= -0.2 bobW
inline constexpr float kBobRightBoundOfW = 0.8f;               // bobX <= winW - 0.8 bobW

// Bob's motion.
struct Bob {
    float bobX = kBobStartX;            // px, left edge
    float bobDir = 1.0f;                // +1 right, -1 left
    float bobPauseUntil = 0.0f;         // s on the now clock
    std::uint64_t bobLastDecision = 0;  // ms, now of the last turn-or-pause decision
    std::uint64_t bobLastEat = 0;       // ms, now of the last tomato that began its fade on him
};

// Advances Bob by one frame: decisions (drawn from rng), walking, clamping to
// his bounds in a window winW wide where he is bobW wide.
void updateBob(Bob& bob, std::mt19937& rng, std::uint64_t now, float dt, float bobW, int winW);

// Whether Bob shows his eating picture at now.
bool bobEating(const Bob& bob, std::uint64_t now);

// Whether p is on Bob's figure when his picture fills rect.
bool hitBob(SDL_FPoint p, const SDL_FRect& rect);

// Whether p lies within r of the segment from a to b.
bool pointNearSegment(SDL_FPoint p, SDL_FPoint a, SDL_FPoint b, float r);

// A float in [0, 1) from one 32-bit engine output: x * 2^-32 in single
// precision, with a rounded-up 1.0 pulled back below 1.
float unitFloatFromBits(std::uint32_t x);
