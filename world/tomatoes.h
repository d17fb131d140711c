// Tomatoes: the splat animation, the throw, the flight, sticking to Bob,
// fading, scoring, and drawing.
#pragma once

#include "world/tomato.h"

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>

#include <cstdint>
#include <string>
#include <vector>

struct Game;
struct Layout;

// Makes the splat frames from the decoded animation of file: one blended
// texture per frame, frames whose texture cannot be made left out. Without
// an animation writes one line with SDL's error and leaves frames empty.
void takeSplatFrames(SDL_Renderer* renderer, const char* file, const IMG_Animation* animation,
                     const std::string& error, std::vector<GifFrame>& frames);

// Decodes the splat animation in file and takes its frames.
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

// Draws every tomato straight from the splat frames (which must not be
// empty), each scaled and alpha-modulated at draw time, in launch order:
// the picture the prepared sprites reproduce, and what drawTomatoes falls
// back on when they cannot be made.
void drawTomatoesFromFrames(const Game& g, std::uint64_t now, int winW);

// Draws every tomato in launch order, from the pictures g.sprites holds
// (scaled while pictures for a new width are being made), or straight from
// the frames before any are made.
void drawTomatoes(const Game& g, std::uint64_t now, int winW);
