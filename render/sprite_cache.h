// Pictures prepared for the window's width in device pixels, so that a
// frame draws Bob and the tomatoes as plain one-to-one copies at the
// device's resolution: Bob's pictures and every splat frame scaled to their
// drawn size in device pixels and trimmed (sprite_pixels), copies of
// the frames a hit fades on pre-faded to steps of opacity (faded_copies),
// and the layer of tomatoes that can no longer change (settled_layer).
//
// A set is made for one device width: the window's width in logical pixels
// and the display's scale (device pixels per logical pixel), the two that
// fix every drawn size. Preparing costs time, so it never holds up a frame:
// once that width has been still for kSettleMs (at the start, and after
// every change of width or scale), the cache makes a whole set of pictures
// for it in steps, about kStepPixels of work in each frame's preparing step,
// while the frames go on drawing from the previous set: Bob scaled by the
// renderer, the tomatoes at their previous size (before the first set, from
// the source pictures themselves). The new set replaces the old one once it
// is whole; a set half made for a width the window has left is dropped. A
// change of height alone changes nothing: every prepared picture depends on
// the width only.
//
// Only prepareSprites changes the cache; the drawing reads it. The cache's
// textures belong to it and are released by releaseSpriteCache before the
// renderer goes; a cache whose renderer went away is forgotten, not
// released.
#pragma once

#include "render/faded_copies.h"
#include "render/settled_layer.h"
#include "render/sprite_pixels.h"
#include "render/tile_compositor.h"
#include "world/tomato.h"

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// How long the width must stay the same before pictures are made for it.
inline constexpr std::uint64_t kSettleMs = 150;
// Work, in pixels scaled, trimmed, faded or baked, done in one preparing step
// towards a new set; a single picture is never split, so a step does at
// least one.
inline constexpr long kStepPixels = 600'000;

// Every picture prepared for one window width at one scale.
struct PictureSet {
    int winW = -1;                          // logical px, the width they were made for; -1: an empty set
    float scale = 1.0f;                     // device pixels per logical pixel they were made at
    std::vector<ScaledPicture> bob;         // Bob's pictures
    std::vector<SplatSprite> splats;        // one per splat frame, or none
    // The frames hits fade on, the last one among them, at full opacity:
    // pre-faded copies are made from them, the layer and the composited
    // fades blend them; empty for the other frames.
    std::vector<OpaquePixels> opaque;
    std::vector<FadedCopy> faded;
    SettledLayer layer;
};

struct SpriteCache {
    SDL_Renderer* renderer = nullptr;          // the renderer its textures belong to
    std::vector<SDL_Texture*> splatSources;    // the splat frames the sets are made from
    std::vector<SDL_Texture*> bobSources;      // Bob's pictures the sets are made from
    PictureSet current;                        // what frames draw from
    PictureSet next;                           // being made for the settled width
    int seenWinW = -1;                         // logical px, the width of the latest prepared frame
    float seenScale = 1.0f;                    // the scale of the latest prepared frame
    std::uint64_t seenSince = 0;               // ms, since when it has been that width and scale
    int failedWinW = -1;                       // logical px, a width whose set could not be made...
    float failedScale = 1.0f;                  // ...at this scale
    FadeBudget fades;                          // what making pre-faded copies may spend
};

// The pictures the sets are made from: Bob's, at his drawn size in the
// frame's window, and the splat frames.
struct SpriteSources {
    std::vector<SDL_Texture*> bob;
    SDL_Point bobSize{0, 0};  // device px, Bob's drawn width and height as the renderer truncates them
    const std::vector<SDL_Texture*>* frames = nullptr;
};

// Draws picture into dst (logical px) in a frame at scale (device pixels
// per logical pixel) from the prepared copy of it: one to one when it was
// made at dst's size in device pixels, scaled from an older size or scale
// while a new set is being made. Returns false when there is no copy of
// it; the caller then draws the picture itself.
bool drawScaledPicture(const SpriteCache& cache, SDL_Texture* picture, const SDL_FRect& dst, float scale = 1.0f);

// Whether the set draws the tomatoes of the frames hits fade on in runs
// composited on the CPU (tile_compositor) rather than from pre-faded copies:
// where the copies of every level would take more than bytesLimit.
bool compositesFades(const PictureSet& set, std::size_t bytesLimit);

// The frame's preparing step for the pictures, for a frame winW logical
// pixels wide at scale at now: takes the sources, notes the width and scale
// and, once they have been still for kSettleMs, does one step of making the
// set for them; then brings the layer of settled misses up to date and
// makes the pre-faded copies this frame's fades need, within their budget.
void prepareSprites(SpriteCache& cache, const SpriteSources& sources, const std::vector<Tomato>& tomatoes,
                    std::uint64_t now, int winW, float scale = 1.0f);

// The tomatoes' part of the preparing step, without a step towards a new set:
// the current set's layer of settled misses brought up to date and the
// pre-faded copies made that this frame's fades need, within their budget.
void prepareTomatoSprites(SpriteCache& cache, const std::vector<SDL_Texture*>& frames,
                          const std::vector<Tomato>& tomatoes, std::uint64_t now, int winW, float scale = 1.0f);

// Makes the whole set for winW at scale at once (what prepareSprites does
// over many frames): for tests and measurements that want the prepared
// pictures now. Returns false when they cannot be made.
bool prepareSpritesNow(SpriteCache& cache, const SpriteSources& sources, const std::vector<Tomato>& tomatoes,
                       std::uint64_t now, int winW, float scale = 1.0f);

// Draws every tomato from the prepared pictures in a frame winW logical
// pixels wide at scale: the settled layer, then the rest one by one in
// launch order, the composited ones through runs. Returns false when no set
// of splat sprites for frames exists yet (the caller then draws the
// tomatoes from the frames).
bool drawTomatoSprites(const SpriteCache& cache, FadeRuns& runs, const std::vector<SDL_Texture*>& frames,
                       const std::vector<Tomato>& tomatoes, std::uint64_t now, int winW, float scale = 1.0f);

// Bytes of pixels the cache's pictures hold, held pixels included.
std::size_t spriteCacheBytes(const SpriteCache& cache);

// Destroys every texture of the cache and empties it.
void releaseSpriteCache(SpriteCache& cache);
