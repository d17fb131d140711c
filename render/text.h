// Text on screen: rendered once per text and colour with the game's font,
// then drawn from a bounded cache of textures.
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

struct CachedText {
    SDL_Texture* texture = nullptr;  // owned by the cache
    float w = 0;                     // px
    float h = 0;                     // px
    std::list<std::string>::iterator recency;  // this entry's place in TextCache::recency
};

// Keyed by text, 0x1F, "r,g,b,a". Holds at most kTextCacheCapacity entries;
// the least recently drawn one goes first.
struct TextCache {
    std::unordered_map<std::string, CachedText> entries;
    std::list<std::string> recency;  // keys, most recently drawn first
};

inline constexpr std::size_t kTextCacheCapacity = 256;

extern TextCache gTextCache;

std::string textCacheKey(std::string_view text, SDL_Color color);

// Draws text with its top-left corner at (x, y).
void drawText(float x, float y, std::string_view text, SDL_Color color);

// Destroys every cached texture and empties the cache.
void clearTextCache();
