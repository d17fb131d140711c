// The layer of settled tomatoes. See settled_layer.h.
#include "render/settled_layer.h"

#include "render/tomato_geometry.h"


namespace {

// Nothing left of or above the window shows, so nothing there is baked; the
// window may grow to the right and down without a new layer. (SDL refuses to
// intersect rectangles near the int's limits.)
constexpr int kFarthestBaked = 1 << 20;  // device px
constexpr SDL_Rect kBakedArea{0, 0, kFarthestBaked, kFarthestBaked};

// A miss the layer can take: settled on the last frame, whose picture it keeps.
bool bakeable(const Tomato& t, std::uint64_t now, int frameCount) {
    return tomatoSettled(t, now, frameCount) && t.frameIndex == frameCount - 1;
}

// Composites one settled miss into the tiles it covers; returns the pixels
// it touched.
long bakeMiss(SettledLayer& layer, const SettledPicture& picture, const Tomato& t) {
    const SplatSprite& s = *picture.sprite;
    const OpaquePixels& pixels = *picture.pixels;
    if (s.opaque.w == 0 || pixels.argb.empty()) return 0;
    // Where the renderer would put the sprite: its float corner truncated.
    const SDL_FRect at = tomatoSpriteRect(t, picture.spriteW, s.height, picture.scale);
    const int x = static_cast<int>(at.x) + s.opaque.x;
    const int y = static_cast<int>(at.y) + s.opaque.y;
    composite(layer.grid, TilePicture{pixels.argb.data(), pixels.spans.data(), s.opaque.w, s.opaque.h}, x, y, kOpaque,
              kBakedArea);
    return area(s.opaque.w, s.opaque.h);
}

}  // namespace

std::optional<std::size_t> layerReach(const SettledLayer& layer, const std::vector<Tomato>& tomatoes,
                                      std::uint64_t now, int frameCount) {
    // The layer holds the first bakedMisses misses and everything before
    // them. The list must still start that way: only settled tomatoes up to
    // the last baked miss (hits whose fade is over may have left it).
    if (layer.bakedMisses == 0) return 0;
    std::size_t end = 0;
    int misses = 0;
    while (end < tomatoes.size() && misses < layer.bakedMisses) {
        const Tomato& t = tomatoes[end++];
        if (!tomatoSettled(t, now, frameCount) || (t.missed && !bakeable(t, now, frameCount))) return std::nullopt;
        if (t.missed) ++misses;
    }
    if (misses != layer.bakedMisses || tomatoes[end - 1].targetX != layer.lastBakedX ||
        tomatoes[end - 1].targetY != layer.lastBakedY)
        return std::nullopt;
    return end;
}

Baked bakeSettledFront(SettledLayer& layer, const SettledPicture& picture, const std::vector<Tomato>& tomatoes,
                       std::uint64_t now, long budget) {
    const int frameCount = picture.frameCount;
    Baked result;
    const std::optional<std::size_t> reach = layerReach(layer, tomatoes, now, frameCount);
    if (!reach) clearLayer(layer);
    result.first = reach.value_or(0);

    // Take in the settled tomatoes that follow, up to the last miss among
    // them: a hit whose fade is over draws nothing and needs no baking.
    for (std::size_t i = result.first; i < tomatoes.size() && tomatoSettled(tomatoes[i], now, frameCount); ++i) {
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
    uploadTiles(layer.grid);
    return result;
}

void drawLayer(const SettledLayer& layer, const DevicePlacement& at) { drawTiles(layer.grid, at); }

std::size_t layerBytes(const SettledLayer& layer) { return gridBytes(layer.grid); }

void clearLayer(SettledLayer& layer) {
    releaseGrid(layer.grid);
    layer = SettledLayer{};
}
