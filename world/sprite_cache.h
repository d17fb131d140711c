// Pictures prepared once for the window's size, so that a frame draws Bob
// and the tomatoes as plain one-to-one copies:
//  - Bob's two pictures scaled to his drawn size;
//  - every splat frame scaled to the tomatoes' drawn size and trimmed to its
//    visible pixels, and, for the frames a hit fades on, copies pre-faded to
//    a few steps of opacity (a fade draws the nearest step instead of
//    modulating the frame's alpha, which the software renderer does slowly);
//  - one layer holding the tomatoes that can no longer change (misses whose
//    animation is over and everything launched before them), drawn as one
//    texture instead of one copy per miss.
//
// The cache is stale when the window's size, the renderer or the source
// pictures change; it then rebuilds itself on the next draw. Its textures
// belong to it and are released by releaseSpriteCache before the renderer
// goes. A cache whose renderer went away is forgotten, not released. The
// layer checks the front of the tomato list on every draw, so a list that
// lost or gained tomatoes (or a copied game drawn with the same cache) is
// never drawn from a layer that no longer matches it.
#pragma once

#include "world/tomato.h"

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Opacity step of the pre-faded copies: a fading tomato is drawn with the
// nearest multiple of it, never more than half a step off.
inline constexpr int kFadeOpacityStep = 16;
// Pre-faded copies per fading frame: opacities 16, 32, ..., 240 (0 draws
// nothing and 256 rounds to the opaque frame).
inline constexpr int kFadeCopies = 255 / kFadeOpacityStep;

// One picture at its drawn size, trimmed to its visible pixels.
struct Sprite {
    SDL_Texture* texture = nullptr;  // nullptr when nothing of it is visible
    int x = 0, y = 0;                // px, where the trimmed part sits in the untrimmed picture
    int w = 0, h = 0;                // px, size of the trimmed part
};

// One splat frame at the tomatoes' drawn size.
struct SplatSprite {
    float height = 0;                // px, untrimmed height at the drawn width, before truncation
    int drawnW = 0, drawnH = 0;      // px, untrimmed size, as the renderer truncates it
    Sprite opaque;                   // at full opacity
    std::vector<Sprite> faded;       // kFadeCopies copies for frames a hit fades on, else empty
    std::vector<std::uint32_t> pixels;  // the trimmed opaque picture, ARGB, for baking into the layer
};

// Bob's picture scaled to his drawn size.
struct ScaledPicture {
    SDL_Texture* source = nullptr;  // the picture it was made from
    SDL_Texture* texture = nullptr;  // source scaled to w x h
    int w = 0, h = 0;                // px
};

struct SpriteCache {
    SDL_Renderer* renderer = nullptr;   // the renderer its textures belong to
    std::vector<ScaledPicture> pictures;  // Bob's pictures at their drawn size

    int splatWinW = -1;                 // window width the splat sprites were made for
    std::vector<SDL_Texture*> splatSources;  // the splat frames they were made from
    std::vector<SplatSprite> splats;    // one per splat frame

    // The settled tomatoes at the front of the list, composited into one
    // picture: straight (not premultiplied) alpha, ARGB, layerW x layerH.
    SDL_Texture* layer = nullptr;
    int layerW = 0, layerH = 0;         // px, the render output's size
    std::vector<std::uint32_t> layerPixels;
    SDL_Rect layerBounds{0, 0, 0, 0};   // the part of the layer that holds anything
    int bakedMisses = 0;                // misses in the layer: they and every tomato before them
    float lastBakedX = 0, lastBakedY = 0;  // px, target of the last miss in the layer
};

// Draws picture into dst from a copy scaled to dst's size, made the first
// time and again when the size changes. Returns false when no copy could
// be made; the caller then draws the picture itself.
bool drawScaledPicture(SpriteCache& cache, SDL_Texture* picture, const SDL_FRect& dst);

// Makes the splat sprites ready for a window winW wide (a no-op while they
// are current). Returns false when they cannot be made.
bool prepareSplatSprites(SpriteCache& cache, const std::vector<GifFrame>& frames, int winW);

// Brings the layer up to date with the settled front of tomatoes at now and
// returns the index of the first tomato it does not hold. Needs the splat
// sprites.
std::size_t updateSettledLayer(SpriteCache& cache, const std::vector<Tomato>& tomatoes,
                               std::uint64_t now, int frameCount);

// Draws the layer (if it holds anything).
void drawSettledLayer(const SpriteCache& cache);

// Draws one tomato from the splat sprites, faded to its opacity at now.
void drawSplatSprite(const SpriteCache& cache, const Tomato& t, std::uint64_t now, float spriteW);

// Whether a tomato's picture can no longer change: a miss that has landed
// and finished its animation, or a hit whose fade is over.
bool tomatoSettled(const Tomato& t, std::uint64_t now, int frameCount);

// Destroys every texture of the cache and empties it.
void releaseSpriteCache(SpriteCache& cache);
