// Pictures prepared for the window's width, so that a frame draws Bob and
// the tomatoes as plain one-to-one copies:
//  - Bob's pictures scaled to his drawn size, trimmed to their visible pixels;
//  - every splat frame scaled to the tomatoes' drawn size and trimmed;
//  - copies of the frames a hit fades on, pre-faded to a step of opacity (a
//    fade draws the nearest step instead of modulating the frame's alpha,
//    which the software renderer does slowly), each made the first time a
//    fade needs it, a few a frame, and kept within kFadedCopiesBytes (only
//    the biggest windows reach it: there the copies not drawn for a while
//    go first, and fades beyond it modulate the frame's alpha);
//  - the layer of tomatoes that can no longer change (misses whose
//    animation is over and everything launched before them), in tiles made
//    only where such misses lie, drawn as a few copies instead of one a miss.
//
// Preparing costs time, so it never holds up a frame: once the window's
// width has been still for kSettleMs (at the start, and after every change
// of width), the cache makes a whole set of pictures for it in steps, about
// kStepPixels of work after each drawn frame, while the frames go on drawing
// from the previous set: Bob scaled by the renderer, the tomatoes at their
// previous size (before the first set, from the source pictures
// themselves). The new set replaces the old one once it is whole. A change of height alone changes nothing: every prepared picture
// depends on the width only.
//
// The cache's textures belong to it and are released by releaseSpriteCache
// before the renderer goes; a cache whose renderer went away is forgotten,
// not released. The layer checks the front of the tomato list on every draw,
// so a list that lost or gained tomatoes (or a copied game drawn with the
// same cache) is never drawn from a layer that no longer matches it.
#pragma once

#include "world/tomato.h"

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// Opacity step of the pre-faded copies: a fading tomato is drawn with the
// nearest multiple of it, never more than half a step off.
inline constexpr int kFadeOpacityStep = 16;
// Levels of the pre-faded copies: opacities 16, 32, ..., 240 (0 draws
// nothing and 256 rounds to the opaque frame).
inline constexpr int kFadeCopies = 255 / kFadeOpacityStep;
// Bytes of pre-faded copies kept at once. A 1920-pixel-wide window keeps
// every copy the game can draw within it (about 40 MB); at 3840 pixels the
// copies would take 160 MB.
inline constexpr std::size_t kFadedCopiesBytes = 48u << 20;
// A copy drawn within this many frames is never dropped to make room.
inline constexpr std::uint64_t kFadedCopyKeepFrames = 60;
// How long the width must stay the same before pictures are made for it.
inline constexpr std::uint64_t kSettleMs = 150;
// Work, in pixels scaled, trimmed, faded or baked, done after a drawn frame
// towards a new set; a single picture is never split, so a step does at
// least one.
inline constexpr long kStepPixels = 600'000;
// Pixels of pre-faded copies made while drawing one frame; fades beyond it
// are drawn by modulating the frame's alpha until their copy exists.
inline constexpr long kFadedPixelsPerFrame = 1'000'000;
// Side of a tile of the settled layer, px.
inline constexpr int kLayerTileSize = 256;

// One picture at its drawn size, trimmed to its visible pixels.
struct Sprite {
    SDL_Texture* texture = nullptr;  // nullptr when nothing of it is visible
    int x = 0, y = 0;                // px, where the trimmed part sits in the untrimmed picture
    int w = 0, h = 0;                // px, size of the trimmed part
};

// Bob's picture scaled to his drawn size.
struct ScaledPicture {
    SDL_Texture* source = nullptr;  // the picture it was made from
    int drawnW = 0, drawnH = 0;     // px, untrimmed size
    Sprite sprite;
};

// One splat frame at the tomatoes' drawn size.
struct SplatSprite {
    float height = 0;            // px, untrimmed height at the drawn width, before truncation
    int drawnW = 0, drawnH = 0;  // px, untrimmed size, as the renderer truncates it
    Sprite opaque;               // at full opacity
};

// A splat frame pre-faded to one level.
struct FadedCopy {
    int frame = 0;               // index of the splat frame
    int level = 0;               // opacity level * kFadeOpacityStep, 1..kFadeCopies
    Sprite sprite;
    std::uint64_t lastDrawn = 0;  // the cache's frame count when last drawn
};

// A square of the settled layer: straight (not premultiplied) alpha, ARGB.
struct LayerTile {
    SDL_Texture* texture = nullptr;
    std::vector<std::uint32_t> pixels;  // kLayerTileSize squared
    SDL_Rect used{0, 0, 0, 0};          // the part that holds anything, tile coordinates
    SDL_Rect stale{0, 0, 0, 0};         // the part whose pixels the texture does not have yet
};

// The settled tomatoes at the front of the list, composited.
struct SettledLayer {
    std::map<std::pair<int, int>, LayerTile> tiles;  // by (column, row)
    int bakedMisses = 0;                // misses in it: they and every tomato before them
    float lastBakedX = 0, lastBakedY = 0;  // px, target of the last miss in it
};

// Every picture prepared for one window width.
struct PictureSet {
    int winW = -1;                          // the width they were made for; -1: an empty set
    std::vector<ScaledPicture> bob;         // Bob's pictures
    std::vector<SplatSprite> splats;        // one per splat frame, or none
    // The trimmed opaque pixels (ARGB) of the frames a hit fades on, the last
    // one among them: pre-faded copies are made from them, and the layer
    // from the last; empty for the other frames.
    std::vector<std::vector<std::uint32_t>> keptPixels;
    std::vector<FadedCopy> faded;
    SettledLayer layer;
};

struct SpriteCache {
    SDL_Renderer* renderer = nullptr;          // the renderer its textures belong to
    std::vector<SDL_Texture*> splatSources;    // the splat frames the sets are made from
    std::vector<SDL_Texture*> bobSources;      // Bob's pictures the sets are made from
    PictureSet current;                        // what frames draw from
    PictureSet next;                           // being made for the settled width
    int seenWinW = -1;                         // the width of the latest drawn frame
    std::uint64_t seenSince = 0;               // ms, since when it has been that width
    std::uint64_t framesDrawn = 0;             // drawn frames, for the faded copies' age
    std::uint64_t budgetFrameNow = 0;          // now of the frame the budget below belongs to
    long fadedPixelsLeft = kFadedPixelsPerFrame;  // of this frame's budget
    int failedWinW = -1;                       // a width whose set could not be made
    std::size_t fadedBytesLimit = kFadedCopiesBytes;  // of pre-faded copies kept in a set
};

// Draws picture into dst from the prepared copy of it: one to one when it
// was made at dst's size, scaled from an older size while a new set is
// being made. Returns false when there is no copy of it; the caller then
// draws the picture itself.
bool drawScaledPicture(const SpriteCache& cache, SDL_Texture* picture, const SDL_FRect& dst);

// Draws every tomato from the prepared pictures: the settled layer, then
// the rest one by one in launch order. Returns false when no set of splat
// sprites exists yet (the caller then draws the tomatoes from the frames).
bool drawTomatoSprites(SpriteCache& cache, const std::vector<GifFrame>& frames, const std::vector<Tomato>& tomatoes,
                       std::uint64_t now, int winW);

// The pictures the sets are made from: Bob's, at his drawn size in the
// frame's window, and the splat frames.
struct SpriteSources {
    std::vector<SDL_Texture*> bob;
    SDL_Point bobSize{0, 0};  // px, Bob's drawn width and height as the renderer truncates them
    const std::vector<GifFrame>* frames = nullptr;
};

// After a drawn frame of width winW at now: notes the width, and once it
// has been still for kSettleMs does one step of making the set for it.
void advanceSprites(SpriteCache& cache, const SpriteSources& sources, const std::vector<Tomato>& tomatoes,
                    std::uint64_t now, int winW);

// Makes the whole set for winW at once (what advanceSprites does over many
// frames): for tests and measurements that want the prepared pictures now.
// Returns false when they cannot be made.
bool prepareSpritesNow(SpriteCache& cache, const SpriteSources& sources, const std::vector<Tomato>& tomatoes,
                       std::uint64_t now, int winW);

// Bytes of pixels the cache's pictures hold, kept copies included.
std::size_t spriteCacheBytes(const SpriteCache& cache);

// Destroys every texture of the cache and empties it.
void releaseSpriteCache(SpriteCache& cache);
