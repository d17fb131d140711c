// One pass of the frame loop, without the clock, the present and the delay,
// so that a test can play any frame at any time.
#pragma once

#include "render/display_scale.h"
#include "render/sprite_cache.h"
#include "save/save_disk.h"
#include "ui/layout.h"

#include <cstdint>

struct FadeRuns;
struct Game;
struct Pictures;
struct Saves;

inline constexpr float kMaxDt = 0.05f;         // s, longest step of one frame
inline constexpr std::uint64_t kMaxStepMs = 50;  // ms, the same step on the clock
static_assert(static_cast<float>(kMaxStepMs) / 1000.0f == kMaxDt);
inline constexpr std::uint32_t kFrameDelayMs = 8;

// dt for a frame at now after one at lastTicks, capped at kMaxDt.
float frameDt(std::uint64_t now, std::uint64_t lastTicks);

// The tomatoes' update in a frame at now, dt after the last, with Bob in bob:
// each tomato that scores adds its point and prints its line, and Bob eats.
// True when a tomato scored.
bool updateTomatoesInFrame(Game& g, std::uint64_t now, float dt, const SDL_FRect& bob);

// What one frame is played with: its clock, its step, its geometry and the
// display's scale, the same for every step of the frame.
struct FrameStep {
    std::uint64_t now = 0;  // ms, the clock read once for the frame
    float dt = 0;           // s, the time since the frame before, at most kMaxDt
    float scale = 1.0f;     // device pixels per logical pixel
    Layout layout;          // the frame's geometry, in logical pixels
    bool scored = false;    // a tomato scored in the frame's update (its save is queued)
    SaveProblem notSaved = SaveProblem::None;  // why the slot's last save is not on disk, for the HUD
};

// The work of a frame at now in a window winW x winH logical pixels before
// it is drawn: the time step, the layout, the events (pointer positions
// taken from the window's units to logical pixels by its scale; a hang-up
// ends the game like a quit request), the world and the save after a
// point. Returns what the rest of the frame is played with.
FrameStep updateFrame(Game& g, Saves& saves, std::uint64_t now, int winW, int winH, const WindowScale& scale = {});

// The one step of a frame that changes what it is drawn with, after the
// update and before the drawing: the renderer's scale and the text's follow
// the frame's (device pixels per logical pixel; the render target is the
// device's size), so the layout's logical pixels fill the target; and the
// pictures prepared for the window's width take their step.
void prepareFrame(Pictures& pictures, const Game& g, const FrameStep& frame);

// Composes one frame into gRenderer from the game and the prepared pictures,
// which it only reads; runs is where fading tomatoes are composited, for
// windows too wide for pre-faded copies.
void drawFrame(const Game& g, const Pictures& pictures, FadeRuns& runs, const FrameStep& frame);

// What the prepared pictures are made from in this frame at scale: Bob's
// two pictures at his drawn size in device pixels, and the splat frames.
SpriteSources spriteSources(const Pictures& pictures, const Layout& layout, float scale = 1.0f);
