// Tomatoes: the throw, the flight, sticking to Bob, the splat animation's
// timing, fading and scoring. Drawn by render/tomatoes_draw.
#pragma once

#include "world/tomato.h"

#include <SDL3/SDL_rect.h>

#include <cstdint>
#include <vector>

// What an update of the tomatoes did beyond them.
struct TomatoEvents {
    std::vector<int> scoredTotals;  // the points after each tomato that scored, in order; each a line to print
    bool bobAte = false;            // a tomato began its fade on Bob
};

// Frame delay as the game uses it: at least kMinFrameDelayMs.
int splatDelayMs(int gifDelayMs);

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
// tomato that scores adds one to points (a full counter stays full), and
// the events say the new total for its line. Faded hits, which draw
// nothing, are dropped; so are fallback squares on Bob hidden for good
// under a later one.
TomatoEvents updateTomatoes(std::vector<Tomato>& tomatoes, const std::vector<int>& splatDelays, std::uint64_t now,
                            float dt, const SDL_FRect& bob, int& points);
