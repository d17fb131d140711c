// One pass of the frame loop, without the clock, the present and the delay,
// so that a test can play any frame at any time.
#pragma once

#include "render/display_scale.h"
#include "render/sprite_cache.h"
#include "ui/layout.h"

#include <cstdint>

struct Game;
struct Pictures;

inline constexpr float kMaxDt = 0.05f;         // s, longest step of one frame
inline constexpr std::uint64_t kMaxStepMs = 50;  // ms, the same step on the clock
static_assert(static_cast<float>(kMaxStepMs) / 1000.0f == kMaxDt);
inline constexpr std::uint32_t kFrameDelayMs = 8;

// dt for a frame at now after one at lastTicks, capped at kMaxDt.
float frameDt(std::uint64_t now, std::uint64_t lastTicks);

// The work of a frame at now in a window winW x winH logical pixels before
// it is drawn: the time step, the layout, the events (pointer positions
// taken from the window's units to logical pixels by its scale; a hang-up
// ends the game like a quit request), the world and the save after a
// point. Returns the frame's layout.
Layout updateFrame(Game& g, std::uint64_t now, int winW, int winH, const WindowScale& scale = {});

// updateFrame, then the frame drawn into gRenderer (not presented) at the
// window's display scale.
void runFrame(Game& g, Pictures& pictures, std::uint64_t now, int winW, int winH, const WindowScale& scale = {});

// Composes one frame into gRenderer at scale (device pixels per logical
// pixel; the render target is the device's size): the renderer's scale and
// the text follow it, so the layout's logical pixels fill the target. Then
// takes a step towards the pictures prepared for the window's width at
// that scale.
void drawFrame(const Game& g, Pictures& pictures, const Layout& layout, std::uint64_t now, float scale = 1.0f);

// What the prepared pictures are made from in this frame at scale: Bob's
// two pictures at his drawn size in device pixels, and the splat frames.
SpriteSources spriteSources(const Pictures& pictures, const Layout& layout, float scale = 1.0f);
