// Tomatoes: the splat animation, the throw, the flight, sticking to Bob,
// fading, scoring, and drawing.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <vector>

struct Game;
struct Layout;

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

// Loads the splat animation into frames; on failure writes one line and
// leaves frames empty.
void loadSplatFrames(SDL_Renderer* renderer, const char* file, std::vector<GifFrame>& frames);

// Frame delay as the game uses it: at least kMinFrameDelayMs.
int splatDelayMs(int gifDelayMs);

// Builds one tomato from start to target, decides hit or miss against Bob's
// rectangle as it is now, and appends it to g.tomatoes.
void launchTomato(Game& g, float startX, float startY, float targetX, float targetY,
                  std::uint64_t now, float bobX, float bobY, float bobW, float bobH);

// The player's throw from the lower left at the click point.
void throwTomato(Game& g, const Layout& layout, float x, float y, std::uint64_t now);

// Advances every tomato by one frame; scores, sets g.bobLastEat and
// g.scoredThisFrame. Faded hits, which draw nothing, are dropped; so are
// fallback squares on Bob hidden for good under a later one.
void updateTomatoes(Game& g, std::uint64_t now, float dt, const Layout& layout);

// Draws every tomato in launch order, from the pictures g.sprites holds
// for this window width (made again when the width changes).
void drawTomatoes(const Game& g, std::uint64_t now, int winW);

// A tomato's opacity at now: 255, or falling to 0 over the fade.
int tomatoOpacity(const Tomato& t, std::uint64_t now);
