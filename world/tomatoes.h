// Tomatoes: the splat animation, the throw, the flight, sticking to Bob,
// fading, scoring, and drawing.
#pragma once

#include "world/tomato.h"

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>

#include <cstdint>
#include <string>
#include <vector>

struct Pictures;

// What an update of the tomatoes did beyond them.
struct TomatoEvents {
    bool scored = false;  // a tomato scored: a point is in and its line printed
    bool bobAte = false;  // a tomato began its fade on Bob
};

// Makes the splat frames from the decoded animation of file: one blended
// texture per frame, frames whose texture cannot be made left out. Without
// an animation writes one line with SDL's error and leaves frames empty.
void takeSplatFrames(SDL_Renderer* renderer, const char* file, const IMG_Animation* animation,
                     const std::string& error, std::vector<GifFrame>& frames);

// Decodes the splat animation in file and takes its frames.
void loadSplatFrames(SDL_Renderer* renderer, const char* file, std::vector<GifFrame>& frames);

// Frame delay as the game uses it: at least kMinFrameDelayMs.
int splatDelayMs(int gifDelayMs);

// The splat animation's timing: each frame's delay, ms.
std::vector<int> splatDelays(const std::vector<GifFrame>& frames);

// Builds one tomato from start to target, decides hit or miss against Bob's
// rectangle as it is now, and appends it to tomatoes.
void launchTomato(std::vector<Tomato>& tomatoes, SDL_FPoint start, SDL_FPoint target, std::uint64_t now,
                  const SDL_FRect& bob);

// The player's throw from the lower left of a window of that size at the
// click point.
void throwTomato(std::vector<Tomato>& tomatoes, SDL_Point window, SDL_FPoint click, std::uint64_t now,
                 const SDL_FRect& bob);

// Advances every tomato by one frame of the splat animation whose frames
// last splatDelays, with Bob in bob: flights, sticking, frames, fades. Each
// tomato that scores adds one to points (a full counter stays full) and
// prints its line. Faded hits, which draw nothing, are dropped; so are
// fallback squares on Bob hidden for good under a later one.
TomatoEvents updateTomatoes(std::vector<Tomato>& tomatoes, const std::vector<int>& splatDelays, std::uint64_t now,
                            float dt, const SDL_FRect& bob, int& points);

// Draws every tomato straight from the splat frames (which must not be
// empty), each scaled and alpha-modulated at draw time, in launch order:
// the picture the prepared sprites reproduce, and what drawTomatoes falls
// back on when they cannot be made.
void drawTomatoesFromFrames(const std::vector<Tomato>& tomatoes, const std::vector<GifFrame>& frames,
                            std::uint64_t now, int winW);

// Draws every tomato in launch order, from the prepared pictures (scaled
// while pictures for a new width are being made), or straight from the
// frames before any are made; red squares without frames.
void drawTomatoes(const std::vector<Tomato>& tomatoes, Pictures& pictures, std::uint64_t now, int winW);
