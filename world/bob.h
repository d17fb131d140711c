// Bob: his walk, his pauses, his picture and the shape a tomato must hit.
#pragma once

#include <cstdint>

struct Game;
struct Layout;

inline constexpr float kBobStartX = 100.0f;                    // px, left edge when play begins
inline constexpr float kBobWalkSpeedPxPerS = 350.0f;
inline constexpr std::uint64_t kBobDecisionIntervalMs = 2500;  // a decision needs strictly more
inline constexpr int kBobPauseOneIn = 5;                       // 1 chance in 5 to pause
inline constexpr float kBobMinPauseS = 1.0f;                   // pause = 1 + 2u seconds
inline constexpr std::uint64_t kBobEatShowMs = 1000;           // eating picture after a hit
inline constexpr float kBobLeftBoundOfW = -0.2f;               // bobX >= -0.2 bobW
inline constexpr float kBobRightBoundOfW = 0.8f;               // bobX <= winW - 0.8 bobW

// Advances Bob by one frame: decisions, walking, clamping to his bounds.
void updateBob(Game& g, std::uint64_t now, float dt, const Layout& layout);

// Draws Bob's idle or eating picture in his rectangle.
void drawBob(const Game& g, std::uint64_t now, const Layout& layout);

// Whether (px, py) is on Bob's figure when his picture fills (x, y, w, h).
bool hitBob(float px, float py, float x, float y, float w, float h);

// Whether (px, py) lies within r of the segment from a to b.
bool pointNearSegment(float px, float py, float ax, float ay, float bx, float by, float r);

// A float in [0, 1) from one 32-bit engine output: x * 2^-32 in single
// precision, with a rounded-up 1.0 pulled back below 1.
float unitFloatFromBits(std::uint32_t x);
