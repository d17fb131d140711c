// One tomato and one frame of the splat animation as plain records, the
// tomatoes' constants, and the rules of a tomato's life: what the tomatoes'
// update and both ways of drawing them share.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

struct GifFrame {
    SDL_Texture* texture = nullptr;  // frame image, blended; owned through splatFrames
    int delayMs = 0;                 // ms the frame is shown, never below kMinFrameDelayMs
};

struct Tomato {
    float startX = 0, startY = 0;    // px, launch point
    float targetX = 0, targetY = 0;  // px, aimed point
    float posX = 0, posY = 0;        // px, current centre
    float progress = 0;              // flight progress 0..1
    float duration = 0;              // s, flight time
    float stickX = 0, stickY = 0;    // px, offset from Bob's centre for a hit
    std::uint64_t frameStartedAt = 0;  // ms, when the current animation frame began
    std::uint64_t fadeStartedAt = 0;   // ms, when the fade began
    int frameIndex = 0;              // index into splatFrames
    bool landed = false;             // the flight has ended
    bool stuck = false;              // landed on Bob, follows him
    bool fading = false;             // the fade has begun
    bool animDone = false;           // the animation reached its last frame
    bool missed = false;             // the hit test at launch failed
    bool scored = false;             // this tomato's point has been counted
};

inline constexpr float kThrowStartXOfW = 0.06f;
inline constexpr float kThrowStartYOfH = 0.78f;
inline constexpr float kFlightSpeedPxPerS = 900.0f;
inline constexpr float kShortestFlightS = 0.12f;
inline constexpr int kMinFrameDelayMs = 20;
inline constexpr int kFadeFramesFromEnd = 14;  // the fade starts this many frames before the end
inline constexpr std::uint64_t kFadeMs = 1000;
inline constexpr float kSpriteWidthOfW = 0.16f;
inline constexpr float kFallbackSquarePx = 20.0f;
inline constexpr SDL_Color kFallbackColor{220, 40, 40, 255};

// The frame index from which a tomato stuck on Bob fades and scores.
int fadeThreshold(int frameCount);

// Whether a tomato's fade has run its whole kFadeMs at now.
bool fadeOver(const Tomato& t, std::uint64_t now);

// A tomato's opacity at now: 255, or falling to 0 over the fade.
int tomatoOpacity(const Tomato& t, std::uint64_t now);

// Whether a tomato's picture can no longer change: a miss that has landed
// and finished its animation, or a hit whose fade is over (with frames; a
// fallback square on Bob stays for good).
bool tomatoSettled(const Tomato& t, std::uint64_t now, int frameCount);

// A tomato's drawn height at the drawn width spriteW, from its frame's size
// (its width when the frame has no size).
float spriteHeight(float spriteW, float frameW, float frameH);
