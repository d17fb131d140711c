// Text drawing: each text and colour is rendered once with the font, at the
// display's scale, and held as a texture; the least recently drawn textures
// make room for new ones.
#include "render/text.h"

#include "render/display_scale.h"
#include "platform/console.h"

#include <iostream>
#include <utility>

// Draws strings through cached textures held in two linked containers: a map from key to texture,
// and a list of the same keys in order of last draw. drawText looks its key up, renders and
// inserts on a miss, then places the texture for the cache's scale. Every map entry keeps an
// iterator to its list node, so the two must change together. The scale is not part of the key, so
// it has to be changed through useTextScale, which empties the cache first.
TTF_Font* gFont = nullptr;
TextCache gTextCache;

namespace {

constexpr char kKeySeparator = '\x1F';

void destroyEntry(CachedText& entry) {
    if (entry.texture) SDL_DestroyTexture(entry.texture);
    entry.texture = nullptr;
}

// The font renders at the size for the cache's scale.
void sizeFontFor(float scale) {
    const float pt = textPointSize(scale);
    // Setting a size makes SDL_ttf drop its cached glyphs, so it is skipped when the size already
    // fits. At scale 1.5 the size is 18 * 1.5 = 27.
    if (TTF_GetFontSize(gFont) != pt) TTF_SetFontSize(gFont, pt);
}

}  // namespace

float textPointSize(float scale) { return kFontPointSize * scale; }

void useTextScale(float scale) {
    if (scale == gTextCache.scale) return;
    clearTextCache();
    // Assigned after the clearing, which sets the scale back to 1.
    gTextCache.scale = scale;
}

std::string textCacheKey(std::string_view text, SDL_Color color) {
    std::string key(text);
    // Without the separator, "A1" in a colour with red 2 and "A" with red 12 would both begin
    // "A12," and could share a key.
    key += kKeySeparator;
    key += std::to_string(color.r);
    key += ',';
    key += std::to_string(color.g);
    key += ',';
    key += std::to_string(color.b);
    key += ',';
    key += std::to_string(color.a);
    return key;
}

void drawText(float x, float y, std::string_view text, SDL_Color color) {
    if (!gFont || !gRenderer || text.empty()) return;

    std::string key = textCacheKey(text, color);
    auto it = gTextCache.entries.find(key);
    if (it != gTextCache.entries.end()) {
        // splice relinks the node without copying the key, and the iterator stored in the entry
        // stays valid.
        gTextCache.recency.splice(gTextCache.recency.begin(), gTextCache.recency, it->second.recency);
    } else {
        sizeFontFor(gTextCache.scale);
        SDL_Surface* surface = TTF_RenderText_Blended(gFont, text.data(), text.size(), color);
        if (!surface) {
            writeLine(std::cerr, std::string("Text rendering failed: ") + SDL_GetError());
            return;
        }
        SDL_Texture* texture = SDL_CreateTextureFromSurface(gRenderer, surface);
        // Back to logical pixels: a surface 54 wide at scale 1.5 is 36 wide. Read before the
        // surface is destroyed.
        const float w = static_cast<float>(surface->w) / gTextCache.scale;
        const float h = static_cast<float>(surface->h) / gTextCache.scale;
        SDL_DestroySurface(surface);
        if (!texture) return;

        // Room is made only once the new texture exists, so a failed rendering evicts nothing. The
        // list node goes last, because its key is what finds the map entry.
        if (gTextCache.entries.size() >= kTextCacheCapacity) {
            auto oldest = gTextCache.entries.find(gTextCache.recency.back());
            destroyEntry(oldest->second);
            gTextCache.entries.erase(oldest);
            gTextCache.recency.pop_back();
        }
        // The list takes its copy before the key is moved into the map, and begin() is then the
        // new node.
        gTextCache.recency.push_front(key);
        it = gTextCache.entries.emplace(std::move(key), CachedText{texture, w, h, gTextCache.recency.begin()})
                 .first;
    }

    const float scale = gTextCache.scale;
    if (scale == 1.0f) {
        const SDL_FRect dst{x, y, it->second.w, it->second.h};
        SDL_RenderTexture(gRenderer, it->second.texture, nullptr, &dst);
        return;
    }
    // Rendered at the device's resolution: one texture pixel to one device
    // pixel, on whole device pixels, under the frame's renderer scale.
    float pixelsW = 0, pixelsH = 0;
    SDL_GetTextureSize(it->second.texture, &pixelsW, &pixelsH);
    const SDL_Rect device{static_cast<int>(devicePosition(x, scale)), static_cast<int>(devicePosition(y, scale)),
                          static_cast<int>(pixelsW), static_cast<int>(pixelsH)};
    const SDL_FRect dst = logicalRectOnDevice(device, scale);
    SDL_RenderTexture(gRenderer, it->second.texture, nullptr, &dst);
}

void clearTextCache() {
    for (auto& [key, entry] : gTextCache.entries) destroyEntry(entry);
    gTextCache.entries.clear();
    gTextCache.recency.clear();
    gTextCache.scale = 1.0f;
}
