// Pictures at the size they are drawn, in device pixels, made once so that
// a frame copies them one to one: a texture scaled the way the renderer
// scales it, read back as ARGB pixels, trimmed to its visible part, and
// drawn again at its place in the untrimmed picture.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <vector>

inline constexpr int kBytesPerPixel = 4;  // ARGB8888
inline constexpr int kOpaque = 255;

// One picture at its drawn size, trimmed to its visible pixels.
struct Sprite {
    SDL_Texture* texture = nullptr;  // nullptr when nothing of it is visible
    int x = 0, y = 0;                // device px, where the trimmed part sits in the untrimmed picture
    int w = 0, h = 0;                // device px, size of the trimmed part
};

// Where one row of a picture holds anything: [from, to) px.
struct RowSpan {
    int from = 0, to = 0;
};

// The span of every row of a w x h ARGB picture (from == to: nothing).
std::vector<RowSpan> rowSpans(const std::vector<std::uint32_t>& pixels, int w, int h);

// A splat frame's trimmed pixels at full opacity, held for the frames hits
// fade on: straight-alpha ARGB row after row, and where each row holds
// anything. Pre-faded copies are made from them, and composites blend them.
struct OpaquePixels {
    std::vector<std::uint32_t> argb;  // empty for the other frames
    std::vector<RowSpan> spans;
};

// Bob's picture scaled to his drawn size.
struct ScaledPicture {
    SDL_Texture* source = nullptr;  // the picture it was made from
    int drawnW = 0, drawnH = 0;     // device px, untrimmed size
    Sprite sprite;
};

// One splat frame at the tomatoes' drawn size.
struct SplatSprite {
    float width = 0;             // device px, untrimmed width, before truncation
    float height = 0;            // device px, untrimmed height at that width, before truncation
    int drawnW = 0, drawnH = 0;  // device px, untrimmed size, as the renderer truncates it
    Sprite opaque;               // at full opacity
};

inline int alphaOf(std::uint32_t argb) { return static_cast<int>(argb >> 24); }

inline long area(int w, int h) { return static_cast<long>(w) * static_cast<long>(h); }

inline bool emptyRect(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }

// The smallest rectangle holding both; an empty one counts as nothing.
SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b);

// Bytes of the sprite's pixels.
long spriteBytes(const Sprite& s);

void destroySprite(Sprite& s);

// The pixels of source scaled to w x h, ARGB, row after row, exactly as the
// renderer scales it when drawing it at that size.
bool scaledPixels(SDL_Texture* source, int w, int h, std::vector<std::uint32_t>& out);

// The part r of a w-wide picture, row after row.
std::vector<std::uint32_t> cropped(const std::vector<std::uint32_t>& px, int w, const SDL_Rect& r);

// A blended texture of w x h ARGB pixels.
SDL_Texture* textureOf(const std::vector<std::uint32_t>& px, int w, int h);

// source scaled to w x h and trimmed to its visible pixels; the trimmed
// pixels go to pixels when asked for. False when it cannot be made.
bool makeTrimmed(SDL_Texture* source, int w, int h, Sprite& out, std::vector<std::uint32_t>* pixels);

// One splat frame scaled to the tomatoes' size in a window winW logical
// pixels wide, in device pixels at scale (device pixels per logical pixel),
// and trimmed; its trimmed pixels go to pixels when asked for.
bool makeSplatSprite(SDL_Texture* source, int winW, float scale, SplatSprite& out,
                     std::vector<std::uint32_t>* pixels);

// How a picture made in the device pixels of madeAt is placed in a frame
// whose renderer scale is frameScale.
struct DevicePlacement {
    float madeAt = 1.0f;
    float frameScale = 1.0f;
};

// Draws sprite, a piece of a picture whose untrimmed size is drawnW x
// drawnH, into the untrimmed rectangle dst, given in the same device pixels
// as the sprite: one to one when the sizes and the scales agree (the piece
// then lands on the pixels it has in the untrimmed picture, which the
// renderer places by truncating dst's corner), scaled otherwise; faded by
// alphaMod.
void drawPiece(const Sprite& sprite, int drawnW, int drawnH, const SDL_FRect& dst, const DevicePlacement& at,
               Uint8 alphaMod);
