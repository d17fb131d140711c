// Text on screen: rendered once per text and colour with the game's font,
// at the device's resolution, then drawn from a bounded cache of textures.
#pragma once

#include "render/renderer.h"

#include <SDL3/SDL.h>
#include <SDL3_ttf/SDL_ttf.h>

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

extern TTF_Font* gFont;

// The game's text size at 100%; at a display scale s the font renders at
// s times this, and the text takes the same logical size on screen.
inline constexpr float kFontPointSize = 18.0f;  // pt

struct CachedText {
    SDL_Texture* texture = nullptr;  // owned by the cache
    float w = 0;                     // logical px: the texture's width over the cache's scale
    float h = 0;                     // logical px
    std::list<std::string>::iterator recency;  // this entry's place in TextCache::recency
};

// Keyed by text, 0x1F, "r,g,b,a". Holds at most kTextCacheCapacity entries;
// the least recently drawn one goes first. Every entry is made at the
// cache's scale.
struct TextCache {
    std::unordered_map<std::string, CachedText> entries;
    std::list<std::string> recency;  // keys, most recently drawn first
    float scale = 1.0f;              // device pixels per logical pixel the textures are rendered for
};

inline constexpr std::size_t kTextCacheCapacity = 256;

extern TextCache gTextCache;

std::string textCacheKey(std::string_view text, SDL_Color color);

// The font's size for text drawn at this display scale.
float textPointSize(float scale);

// Text from now on is rendered for this display scale (device pixels per
// logical pixel): a cache made for another scale is emptied first. The
// renderer's own scale is the frame's: drawText expects it to be this one.
void useTextScale(float scale);

// Draws text with its top-left corner at (x, y), in logical pixels, under a
// renderer scale that is the cache's: the texture, rendered at the device's
// resolution, lands one to one on whole device pixels.
void drawText(float x, float y, std::string_view text, SDL_Color color);

// Destroys every cached texture and empties the cache, which is then made
// for 100% again.
void clearTextCache();
