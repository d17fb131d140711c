// One pass of the frame loop, without the clock, the present and the delay,
// so that a test can play any frame at any time.
#pragma once

#include "render/sprite_cache.h"
#include "ui/layout.h"

#include <cstdint>

struct Game;
struct Pictures;

inline constexpr float kMaxDt = 0.05f;         // s, longest step of one frame
inline constexpr std::uint32_t kFrameDelayMs = 8;

// dt for a frame at now after one at lastTicks, capped at kMaxDt.
float frameDt(std::uint64_t now, std::uint64_t lastTicks);

// The work of a frame at now in a window winW x winH before it is drawn:
// the time step, the layout, the events (a hang-up ends the game like a
// quit request), the world and the save after a point. Returns the frame's
// layout.
Layout updateFrame(Game& g, std::uint64_t now, int winW, int winH);

// updateFrame, then the frame drawn into gRenderer (not presented).
void runFrame(Game& g, Pictures& pictures, std::uint64_t now, int winW, int winH);

// Composes one frame into gRenderer, then takes a step towards the pictures
// prepared for the window's width.
void drawFrame(const Game& g, Pictures& pictures, const Layout& layout, std::uint64_t now);

// What the prepared pictures are made from in this frame: Bob's two
// pictures at his drawn size, and the splat frames.
SpriteSources spriteSources(const Pictures& pictures, const Layout& layout);
