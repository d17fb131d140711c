// The layer of settled tomatoes. See settled_layer.h.
#include "render/settled_layer.h"

#include "render/renderer.h"
#include "render/tomatoes_draw.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kAlphaShift = 24;
constexpr std::uint32_t kChannelMask = 0xFFu;
constexpr int kChannelBits = 8;

// A tomato's left and top edge in device pixels as the renderer places its
// float rectangle: truncated to whole pixels.
SDL_Point spriteCorner(const Tomato& t, float spriteW, float spriteH, float scale) {
    const SDL_FRect r = tomatoSpriteRect(t, spriteW, spriteH, scale);
    return SDL_Point{static_cast<int>(r.x), static_cast<int>(r.y)};
}

// Straight-alpha "over": the source pixel on top of the destination pixel.
std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
    const int sa = alphaOf(src);
    if (sa == kOpaque) return src;
    if (sa == 0) return dst;
    const int da = alphaOf(dst);
    const int srcWeight = sa * kOpaque;
    const int dstWeight = da * (kOpaque - sa);
    const int total = srcWeight + dstWeight;  // the result's alpha times 255
    std::uint32_t out = static_cast<std::uint32_t>((total + kOpaque / 2) / kOpaque) << kAlphaShift;
    for (std::uint32_t shift = 0; shift < kAlphaShift; shift += kChannelBits) {
        const int s = static_cast<int>((src >> shift) & kChannelMask);
        const int d = static_cast<int>((dst >> shift) & kChannelMask);
        out |= static_cast<std::uint32_t>((s * srcWeight + d * dstWeight + total / 2) / total) << shift;
    }
    return out;
}

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Composites one settled miss into the tiles it covers (nothing left of
// or above the window shows, so nothing there is kept); returns the pixels
// it touched.
long bakeMiss(SettledLayer& layer, const SettledPicture& picture, const Tomato& t) {
    const SplatSprite& s = *picture.sprite;
    const std::vector<std::uint32_t>& pixels = *picture.pixels;
    if (s.opaque.w == 0 || pixels.empty()) return 0;
    const SDL_Point corner = spriteCorner(t, picture.spriteW, s.height, picture.scale);
    const SDL_Rect sprite{corner.x + s.opaque.x, corner.y + s.opaque.y, s.opaque.w, s.opaque.h};
    const int firstCol = std::max(floorDiv(sprite.x, kLayerTileSize), 0);
    const int firstRow = std::max(floorDiv(sprite.y, kLayerTileSize), 0);
    const int lastCol = floorDiv(sprite.x + sprite.w - 1, kLayerTileSize);
    const int lastRow = floorDiv(sprite.y + sprite.h - 1, kLayerTileSize);
    long touched = 0;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int col = firstCol; col <= lastCol; ++col) {
            const SDL_Rect tileArea{col * kLayerTileSize, row * kLayerTileSize, kLayerTileSize, kLayerTileSize};
            SDL_Rect part;
            if (!SDL_GetRectIntersection(&sprite, &tileArea, &part)) continue;
            LayerTile& tile = layer.tiles[{col, row}];
            if (tile.pixels.empty()) tile.pixels.assign(static_cast<std::size_t>(area(kLayerTileSize, kLayerTileSize)), 0);
            for (int y = part.y; y < part.y + part.h; ++y)
                for (int x = part.x; x < part.x + part.w; ++x) {
                    std::uint32_t& dst = tile.pixels[static_cast<std::size_t>(y - tileArea.y) * kLayerTileSize + (x - tileArea.x)];
                    dst = over(pixels[static_cast<std::size_t>(y - sprite.y) * s.opaque.w + (x - sprite.x)], dst);
                }
            const SDL_Rect local{part.x - tileArea.x, part.y - tileArea.y, part.w, part.h};
            tile.used = unite(tile.used, local);
            tile.stale = unite(tile.stale, local);
            touched += area(part.w, part.h);
        }
    return touched;
}

// Gives the tiles' textures the pixels baked since.
void uploadStaleTiles(SettledLayer& layer) {
    for (auto& [where, tile] : layer.tiles) {
        if (emptyRect(tile.stale)) continue;
        if (!tile.texture) {
            tile.texture = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                             kLayerTileSize, kLayerTileSize);
            if (!tile.texture) continue;  // tried again after the next bake
            SDL_SetTextureBlendMode(tile.texture, SDL_BLENDMODE_BLEND);
            tile.stale = tile.used;
        }
        const std::uint32_t* first = tile.pixels.data() + static_cast<std::size_t>(tile.stale.y) * kLayerTileSize + tile.stale.x;
        SDL_UpdateTexture(tile.texture, &tile.stale, first, kLayerTileSize * kBytesPerPixel);
        tile.stale = SDL_Rect{0, 0, 0, 0};
    }
}

// A miss the layer can take: settled on the last frame, whose picture it keeps.
bool bakeable(const Tomato& t, std::uint64_t now, int frameCount) {
    return tomatoSettled(t, now, frameCount) && t.frameIndex == frameCount - 1;
}

}  // namespace

Baked bakeSettledFront(SettledLayer& layer, const SettledPicture& picture, const std::vector<Tomato>& tomatoes,
                       std::uint64_t now, long budget) {
    const int frameCount = picture.frameCount;
    Baked result;

    // The layer holds the first bakedMisses misses and everything before
    // them. Check that the list still starts that way: only settled tomatoes
    // up to the last baked miss (hits whose fade is over may have left it).
    std::size_t end = 0;
    if (layer.bakedMisses > 0) {
        int misses = 0;
        bool intact = true;
        while (end < tomatoes.size() && misses < layer.bakedMisses) {
            const Tomato& t = tomatoes[end++];
            if (!tomatoSettled(t, now, frameCount) || (t.missed && !bakeable(t, now, frameCount))) {
                intact = false;
                break;
            }
            if (t.missed) ++misses;
        }
        intact = intact && misses == layer.bakedMisses && tomatoes[end - 1].targetX == layer.lastBakedX &&
                 tomatoes[end - 1].targetY == layer.lastBakedY;
        if (!intact) {
            clearLayer(layer);
            end = 0;
        }
    }
    result.first = end;

    // Take in the settled tomatoes that follow, up to the last miss among
    // them: a hit whose fade is over draws nothing and needs no baking.
    for (std::size_t i = end; i < tomatoes.size() && tomatoSettled(tomatoes[i], now, frameCount); ++i) {
        const Tomato& t = tomatoes[i];
        if (!t.missed) continue;
        if (!bakeable(t, now, frameCount)) break;
        if (result.pixels >= budget) {
            result.caughtUp = false;
            break;
        }
        result.pixels += bakeMiss(layer, picture, t);
        ++layer.bakedMisses;
        layer.lastBakedX = t.targetX;
        layer.lastBakedY = t.targetY;
        result.first = i + 1;
    }
    uploadStaleTiles(layer);
    return result;
}

void drawLayer(const SettledLayer& layer) {
    for (const auto& [where, tile] : layer.tiles) {
        if (!tile.texture || emptyRect(tile.used)) continue;
        const SDL_FRect src{static_cast<float>(tile.used.x), static_cast<float>(tile.used.y),
                            static_cast<float>(tile.used.w), static_cast<float>(tile.used.h)};
        const SDL_FRect dst{static_cast<float>(where.first * kLayerTileSize + tile.used.x),
                            static_cast<float>(where.second * kLayerTileSize + tile.used.y), src.w, src.h};
        SDL_RenderTexture(gRenderer, tile.texture, &src, &dst);
    }
}

std::size_t layerBytes(const SettledLayer& layer) {
    std::size_t bytes = 0;
    for (const auto& [where, tile] : layer.tiles)
        bytes += tile.pixels.size() * kBytesPerPixel * (tile.texture ? 2 : 1);  // kept pixels and texture
    return bytes;
}

void clearLayer(SettledLayer& layer) {
    for (auto& [where, tile] : layer.tiles)
        if (tile.texture) SDL_DestroyTexture(tile.texture);
    layer = SettledLayer{};
}
