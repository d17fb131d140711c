// Pictures prepared for the window's width: scaled, trimmed and pre-faded
// copies, and the layer of settled tomatoes, made in steps. See
// sprite_cache.h.
#include "world/sprite_cache.h"

#include "render/renderer.h"
#include "world/tomato.h"

#include <algorithm>
#include <climits>

namespace {

constexpr std::uint32_t kAlphaShift = 24;
constexpr std::uint32_t kColorMask = 0x00FFFFFFu;
constexpr std::uint32_t kChannelMask = 0xFFu;
constexpr int kChannelBits = 8;
constexpr int kBytesPerPixel = 4;  // ARGB8888
constexpr int kOpaque = 255;
constexpr long kNoLimit = LONG_MAX;

int alphaOf(std::uint32_t argb) { return static_cast<int>(argb >> kAlphaShift); }

long area(int w, int h) { return static_cast<long>(w) * static_cast<long>(h); }

bool emptyRect(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    if (emptyRect(a)) return b;
    if (emptyRect(b)) return a;
    SDL_Rect u;
    SDL_GetRectUnion(&a, &b, &u);
    return u;
}

// --- Releasing ---------------------------------------------------------------

void destroySprite(Sprite& s) {
    if (s.texture) SDL_DestroyTexture(s.texture);
    s = Sprite{};
}

void clearLayer(SettledLayer& layer) {
    for (auto& [where, tile] : layer.tiles)
        if (tile.texture) SDL_DestroyTexture(tile.texture);
    layer = SettledLayer{};
}

void releaseSet(PictureSet& set) {
    for (ScaledPicture& p : set.bob) destroySprite(p.sprite);
    for (SplatSprite& s : set.splats) destroySprite(s.opaque);
    for (FadedCopy& f : set.faded) destroySprite(f.sprite);
    clearLayer(set.layer);
    set = PictureSet{};
}

void releaseSets(SpriteCache& c) {
    releaseSet(c.current);
    releaseSet(c.next);
}

// The first texture the cache holds, to check that it still lives.
SDL_Texture* anyTexture(const SpriteCache& c) {
    for (const PictureSet* set : {&c.current, &c.next}) {
        for (const ScaledPicture& p : set->bob)
            if (p.sprite.texture) return p.sprite.texture;
        for (const SplatSprite& s : set->splats)
            if (s.opaque.texture) return s.opaque.texture;
    }
    return nullptr;
}

// A cache made for another renderer, or whose textures went with a renderer
// that was destroyed, is forgotten without destroying anything: its
// textures are gone already.
void forgetIfOrphaned(SpriteCache& c) {
    SDL_Texture* probe = anyTexture(c);
    const bool orphaned = c.renderer != gRenderer || (probe && SDL_GetRendererFromTexture(probe) != gRenderer);
    if (!orphaned) return;
    c = SpriteCache{};
    c.renderer = gRenderer;
}

std::vector<SDL_Texture*> textures(const std::vector<GifFrame>& frames) {
    std::vector<SDL_Texture*> out;
    out.reserve(frames.size());
    for (const GifFrame& f : frames) out.push_back(f.texture);
    return out;
}

// Sets made from other pictures are dropped.
void adoptSplatSources(SpriteCache& c, const std::vector<GifFrame>& frames) {
    if (c.splatSources == textures(frames)) return;
    releaseSets(c);
    c.splatSources = textures(frames);
    c.failedWinW = -1;
}

void adoptSources(SpriteCache& c, const SpriteSources& sources) {
    forgetIfOrphaned(c);
    adoptSplatSources(c, *sources.frames);
    if (c.bobSources == sources.bob) return;
    releaseSets(c);
    c.bobSources = sources.bob;
    c.failedWinW = -1;
}

// --- Making pictures ---------------------------------------------------------

// source drawn into a new w x h render target as a plain copy of its pixels
// (no blending), the way the renderer scales it when drawing it at that
// size. The renderer's target and draw colour and the source's blend mode
// are left as they were.
SDL_Texture* scaledCopy(SDL_Texture* source, int w, int h) {
    SDL_Texture* target = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target) return nullptr;
    SDL_Texture* previousTarget = SDL_GetRenderTarget(gRenderer);
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetRenderDrawColor(gRenderer, &r, &g, &b, &a);
    SDL_BlendMode sourceBlend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(source, &sourceBlend);

    bool ok = SDL_SetRenderTarget(gRenderer, target);
    if (ok) {
        SDL_SetRenderDrawColor(gRenderer, 0, 0, 0, 0);
        SDL_RenderClear(gRenderer);
        SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
        ok = SDL_RenderTexture(gRenderer, source, nullptr, nullptr);
        SDL_SetTextureBlendMode(source, sourceBlend);
        SDL_FlushRenderer(gRenderer);
    }
    SDL_SetRenderTarget(gRenderer, previousTarget);
    SDL_SetRenderDrawColor(gRenderer, r, g, b, a);
    if (!ok) {
        SDL_DestroyTexture(target);
        return nullptr;
    }
    return target;
}

// The pixels of source scaled to w x h, ARGB, row after row.
bool scaledPixels(SDL_Texture* source, int w, int h, std::vector<std::uint32_t>& out) {
    SDL_Texture* target = scaledCopy(source, w, h);
    if (!target) return false;
    SDL_Texture* previousTarget = SDL_GetRenderTarget(gRenderer);
    SDL_SetRenderTarget(gRenderer, target);
    SDL_Surface* read = SDL_RenderReadPixels(gRenderer, nullptr);
    SDL_SetRenderTarget(gRenderer, previousTarget);
    SDL_DestroyTexture(target);
    if (!read) return false;
    SDL_Surface* argb = read;
    if (read->format != SDL_PIXELFORMAT_ARGB8888) {
        argb = SDL_ConvertSurface(read, SDL_PIXELFORMAT_ARGB8888);
        SDL_DestroySurface(read);
        if (!argb) return false;
    }
    out.assign(static_cast<std::size_t>(area(w, h)), 0);
    for (int y = 0; y < h && y < argb->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
        std::copy(row, row + std::min(w, argb->w), out.begin() + static_cast<std::ptrdiff_t>(y) * w);
    }
    SDL_DestroySurface(argb);
    return true;
}

// The smallest rectangle holding every pixel with some alpha; empty when
// there is none.
SDL_Rect visibleBounds(const std::vector<std::uint32_t>& px, int w, int h) {
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (alphaOf(px[static_cast<std::size_t>(y) * w + x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return SDL_Rect{0, 0, 0, 0};
    return SDL_Rect{left, top, right - left + 1, bottom - top + 1};
}

// The part r of a w-wide picture, row after row.
std::vector<std::uint32_t> cropped(const std::vector<std::uint32_t>& px, int w, const SDL_Rect& r) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(area(r.w, r.h)));
    for (int y = 0; y < r.h; ++y)
        std::copy_n(px.begin() + static_cast<std::ptrdiff_t>(r.y + y) * w + r.x, r.w,
                    out.begin() + static_cast<std::ptrdiff_t>(y) * r.w);
    return out;
}

// A blended texture of w x h ARGB pixels.
SDL_Texture* textureOf(const std::vector<std::uint32_t>& px, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, px.data(), w * kBytesPerPixel);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

// The same pixels with their alpha scaled by opacity / 255, as alpha
// modulation would draw them.
std::vector<std::uint32_t> fadedPixels(const std::vector<std::uint32_t>& px, int opacity) {
    std::vector<std::uint32_t> out(px.size());
    for (std::size_t i = 0; i < px.size(); ++i) {
        const std::uint32_t alpha = static_cast<std::uint32_t>((alphaOf(px[i]) * opacity + kOpaque / 2) / kOpaque);
        out[i] = (alpha << kAlphaShift) | (px[i] & kColorMask);
    }
    return out;
}

// source scaled to w x h and trimmed to its visible pixels; the trimmed
// pixels go to keep when asked for. False when it cannot be made.
bool makeTrimmed(SDL_Texture* source, int w, int h, Sprite& out, std::vector<std::uint32_t>* keep) {
    out = Sprite{};
    if (w <= 0 || h <= 0) return true;  // draws nothing
    std::vector<std::uint32_t> full;
    if (!scaledPixels(source, w, h, full)) return false;
    const SDL_Rect b = visibleBounds(full, w, h);
    if (b.w == 0) return true;
    std::vector<std::uint32_t> px = cropped(full, w, b);
    SDL_Texture* texture = textureOf(px, b.w, b.h);
    if (!texture) return false;
    out = Sprite{texture, b.x, b.y, b.w, b.h};
    if (keep) *keep = std::move(px);
    return true;
}

// The tomatoes' drawn width in a window winW wide.
float spriteWidth(int winW) { return static_cast<float>(winW) * kSpriteWidthOfW; }

// One splat frame scaled to the tomatoes' size and trimmed.
bool makeSplatSprite(SDL_Texture* source, int winW, SplatSprite& out, std::vector<std::uint32_t>* keep) {
    const float spriteW = spriteWidth(winW);
    float texW = 0, texH = 0;
    SDL_GetTextureSize(source, &texW, &texH);
    out.height = spriteHeight(spriteW, texW, texH);
    // The renderer draws a sprite at the whole pixels below its float size.
    out.drawnW = static_cast<int>(spriteW);
    out.drawnH = static_cast<int>(out.height);
    return makeTrimmed(source, out.drawnW, out.drawnH, out.opaque, keep);
}

// A splat frame's sprite pre-faded to level, from its kept pixels, or from
// the source scaled again for a frame whose pixels are not kept.
bool makeFadedCopy(SDL_Texture* source, const SplatSprite& s, const std::vector<std::uint32_t>& kept, int level,
                   Sprite& out) {
    out = Sprite{};
    if (!s.opaque.texture) return true;
    const SDL_Rect b{s.opaque.x, s.opaque.y, s.opaque.w, s.opaque.h};
    std::vector<std::uint32_t> opaque = kept;
    if (opaque.empty()) {
        std::vector<std::uint32_t> full;
        if (!scaledPixels(source, s.drawnW, s.drawnH, full)) return false;
        opaque = cropped(full, s.drawnW, b);
    }
    SDL_Texture* t = textureOf(fadedPixels(opaque, level * kFadeOpacityStep), b.w, b.h);
    if (!t) return false;
    out = Sprite{t, b.x, b.y, b.w, b.h};
    return true;
}

// --- The settled layer ---------------------------------------------------------

// A tomato's left and top edge as the renderer places its float rectangle:
// truncated to whole pixels.
SDL_Point spriteCorner(const Tomato& t, float spriteW, float spriteH) {
    return SDL_Point{static_cast<int>(t.posX - 0.5f * spriteW), static_cast<int>(t.posY - 0.5f * spriteH)};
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
long bakeMiss(SettledLayer& layer, const PictureSet& set, const Tomato& t) {
    const SplatSprite& s = set.splats.back();
    const std::vector<std::uint32_t>& pixels = set.keptPixels.back();
    if (s.opaque.w == 0 || pixels.empty()) return 0;
    const SDL_Point corner = spriteCorner(t, spriteWidth(set.winW), s.height);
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

struct Baked {
    std::size_t first = 0;   // index of the first tomato the layer does not hold
    bool caughtUp = true;    // every settled miss at the front is in the layer
    long pixels = 0;         // work done
};

// Brings the layer up to date with the settled front of tomatoes at now,
// baking misses until budget pixels of work are done.
Baked bakeSettledFront(PictureSet& set, const std::vector<Tomato>& tomatoes, std::uint64_t now, long budget) {
    SettledLayer& layer = set.layer;
    const int frameCount = static_cast<int>(set.splats.size());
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
        result.pixels += bakeMiss(layer, set, t);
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

// Where the layer's front ends without baking anything: the layer is kept
// as it is while a new set is made, and dropped if the list no longer
// starts the way it holds.
std::size_t layerFront(PictureSet& set, const std::vector<Tomato>& tomatoes, std::uint64_t now) {
    return bakeSettledFront(set, tomatoes, now, 0).first;
}

// --- Drawing ---------------------------------------------------------------------

// Draws sprite, a piece of a picture whose untrimmed size is drawnW x
// drawnH, into the untrimmed rectangle dst: one to one when the sizes agree
// (the piece then lands on the pixels it has in the untrimmed picture,
// which the renderer places by truncating dst's corner), scaled otherwise.
void drawPiece(const Sprite& sprite, int drawnW, int drawnH, const SDL_FRect& dst, Uint8 alphaMod) {
    if (!sprite.texture || drawnW <= 0 || drawnH <= 0) return;
    const bool oneToOne = static_cast<int>(dst.w) == drawnW && static_cast<int>(dst.h) == drawnH;
    SDL_FRect at;
    if (oneToOne) {
        at = SDL_FRect{static_cast<float>(static_cast<int>(dst.x) + sprite.x), static_cast<float>(static_cast<int>(dst.y) + sprite.y),
                       static_cast<float>(sprite.w), static_cast<float>(sprite.h)};
    } else {
        const float sx = dst.w / static_cast<float>(drawnW);
        const float sy = dst.h / static_cast<float>(drawnH);
        at = SDL_FRect{dst.x + static_cast<float>(sprite.x) * sx, dst.y + static_cast<float>(sprite.y) * sy,
                       static_cast<float>(sprite.w) * sx, static_cast<float>(sprite.h) * sy};
    }
    if (alphaMod != kOpaque) SDL_SetTextureAlphaMod(sprite.texture, alphaMod);
    SDL_RenderTexture(gRenderer, sprite.texture, nullptr, &at);
    if (alphaMod != kOpaque) SDL_SetTextureAlphaMod(sprite.texture, kOpaque);
}

void startFrameBudget(SpriteCache& c, std::uint64_t now) {
    if (c.budgetFrameNow == now) return;
    c.budgetFrameNow = now;
    c.fadedPixelsLeft = kFadedPixelsPerFrame;
}

long spriteBytes(const Sprite& s) { return area(s.w, s.h) * kBytesPerPixel; }

long fadedBytes(const PictureSet& set) {
    long kept = 0;
    for (const FadedCopy& f : set.faded) kept += spriteBytes(f.sprite);
    return kept;
}

// Makes room for a pre-faded copy of bytes; false when only copies drawn
// lately could go.
bool makeRoomForFadedCopy(SpriteCache& c, PictureSet& set, long bytes) {
    long kept = fadedBytes(set);
    while (kept + bytes > static_cast<long>(c.fadedBytesLimit)) {
        auto oldest = std::min_element(set.faded.begin(), set.faded.end(),
                                       [](const FadedCopy& a, const FadedCopy& b) { return a.lastDrawn < b.lastDrawn; });
        if (oldest == set.faded.end() || oldest->lastDrawn + kFadedCopyKeepFrames > c.framesDrawn) return false;
        kept -= spriteBytes(oldest->sprite);
        destroySprite(oldest->sprite);
        set.faded.erase(oldest);
    }
    return true;
}

// The set's copy of frame pre-faded to level, made now if this frame's
// budget allows; nullptr when it has none.
const Sprite* fadedCopy(SpriteCache& c, PictureSet& set, int frame, int level) {
    for (FadedCopy& f : set.faded)
        if (f.frame == frame && f.level == level) {
            f.lastDrawn = c.framesDrawn;
            return &f.sprite;
        }
    const SplatSprite& s = set.splats[static_cast<std::size_t>(frame)];
    const bool kept = !set.keptPixels[static_cast<std::size_t>(frame)].empty();
    const long cost = kept ? area(s.opaque.w, s.opaque.h) : area(s.drawnW, s.drawnH);
    if (c.fadedPixelsLeft <= 0 || !makeRoomForFadedCopy(c, set, spriteBytes(s.opaque))) return nullptr;
    c.fadedPixelsLeft -= cost;
    FadedCopy copy{frame, level, {}, c.framesDrawn};
    if (!makeFadedCopy(c.splatSources[static_cast<std::size_t>(frame)], s, set.keptPixels[static_cast<std::size_t>(frame)],
                       level, copy.sprite))
        return nullptr;
    set.faded.push_back(copy);
    return &set.faded.back().sprite;
}

void drawTomatoSprite(SpriteCache& c, const Tomato& t, std::uint64_t now) {
    PictureSet& set = c.current;
    const SplatSprite& s = set.splats[static_cast<std::size_t>(t.frameIndex)];
    if (!s.opaque.texture) return;
    const int opacity = tomatoOpacity(t, now);
    const Sprite* sprite = &s.opaque;
    Uint8 alphaMod = kOpaque;
    if (opacity < kOpaque) {
        const int level = (opacity + kFadeOpacityStep / 2) / kFadeOpacityStep;
        if (level == 0) return;  // too faint to show
        if (level <= kFadeCopies) {
            const Sprite* faded = fadedCopy(c, set, t.frameIndex, level);
            if (faded)
                sprite = faded;
            else
                alphaMod = static_cast<Uint8>(opacity);  // no copy yet: the frame itself, faded as it is drawn
        }
    }
    // Pictures of another width are drawn at their own size, centred where
    // the tomato is, until the set for this width is made: scaling hundreds
    // of them would cost several times a frame's work.
    const float w = spriteWidth(set.winW);
    drawPiece(*sprite, s.drawnW, s.drawnH, SDL_FRect{t.posX - 0.5f * w, t.posY - 0.5f * s.height, w, s.height}, alphaMod);
}

// --- Making a set in steps ----------------------------------------------------

enum class Step { Working, Whole, Failed };

bool hasBobCopy(const PictureSet& set, SDL_Texture* source) {
    return std::any_of(set.bob.begin(), set.bob.end(), [&](const ScaledPicture& p) { return p.source == source; });
}

bool hasFadedCopy(const PictureSet& set, int frame, int level) {
    return std::any_of(set.faded.begin(), set.faded.end(),
                       [&](const FadedCopy& f) { return f.frame == frame && f.level == level; });
}

// Does up to budget pixels of work towards the whole set for winW: Bob's
// pictures, the splat sprites, copies of the faded ones the current set
// uses, and the layer; the set then becomes the current one.
Step makeSetStep(SpriteCache& c, const SpriteSources& sources, const std::vector<Tomato>& tomatoes,
                 std::uint64_t now, int winW, long budget) {
    const bool inPlace = c.current.winW == winW;
    PictureSet& set = inPlace ? c.current : c.next;
    if (!inPlace && set.winW != winW) {
        releaseSet(set);
        set.winW = winW;
    }
    long spent = 0;
    for (SDL_Texture* source : c.bobSources) {
        if (!source || hasBobCopy(set, source)) continue;
        if (spent >= budget) return Step::Working;
        const SDL_Point size = sources.bobSize;
        ScaledPicture p{source, size.x, size.y, {}};
        if (!makeTrimmed(source, size.x, size.y, p.sprite, nullptr)) return Step::Failed;
        set.bob.push_back(p);
        spent += area(size.x, size.y);
    }
    const std::vector<GifFrame>& frames = *sources.frames;
    while (set.splats.size() < frames.size()) {
        if (spent >= budget) return Step::Working;
        const std::size_t i = set.splats.size();
        SplatSprite s;
        set.keptPixels.resize(frames.size());
        const bool fades = static_cast<int>(i) >= fadeThreshold(static_cast<int>(frames.size()));
        if (!makeSplatSprite(frames[i].texture, winW, s, fades ? &set.keptPixels[i] : nullptr)) return Step::Failed;
        set.splats.push_back(s);
        spent += area(s.drawnW, s.drawnH);
    }
    if (!inPlace) {
        for (const FadedCopy& f : c.current.faded) {
            if (f.frame >= static_cast<int>(set.splats.size()) || hasFadedCopy(set, f.frame, f.level)) continue;
            if (spent >= budget) return Step::Working;
            const SplatSprite& s = set.splats[static_cast<std::size_t>(f.frame)];
            if (fadedBytes(set) + spriteBytes(s.opaque) > static_cast<long>(c.fadedBytesLimit)) break;
            FadedCopy copy{f.frame, f.level, {}, f.lastDrawn};
            if (!makeFadedCopy(frames[static_cast<std::size_t>(f.frame)].texture, s,
                               set.keptPixels[static_cast<std::size_t>(f.frame)], f.level, copy.sprite))
                return Step::Failed;
            set.faded.push_back(copy);
            spent += area(s.drawnW, s.drawnH);
        }
    }
    if (!set.splats.empty() && !bakeSettledFront(set, tomatoes, now, budget - spent).caughtUp) return Step::Working;
    if (!inPlace) {
        releaseSet(c.current);
        c.current = std::move(c.next);
        c.next = PictureSet{};
    }
    return Step::Whole;
}

Step step(SpriteCache& c, const SpriteSources& sources, const std::vector<Tomato>& tomatoes, std::uint64_t now,
          int winW, long budget) {
    if (c.failedWinW == winW) return Step::Failed;
    const Step s = makeSetStep(c, sources, tomatoes, now, winW, budget);
    if (s == Step::Failed) {
        releaseSet(c.next);
        c.failedWinW = winW;
    }
    return s;
}

bool setIsWhole(const SpriteCache& c, const SpriteSources& sources, int winW) {
    const PictureSet& set = c.current;
    return set.winW == winW && set.splats.size() == sources.frames->size() &&
           std::all_of(c.bobSources.begin(), c.bobSources.end(),
                       [&](SDL_Texture* s) { return !s || hasBobCopy(set, s); });
}

}  // namespace

bool drawScaledPicture(const SpriteCache& cache, SDL_Texture* picture, const SDL_FRect& dst) {
    if (!picture || !gRenderer || cache.renderer != gRenderer) return false;
    for (const ScaledPicture& p : cache.current.bob)
        if (p.source == picture) {
            drawPiece(p.sprite, p.drawnW, p.drawnH, dst, kOpaque);
            return true;
        }
    return false;
}

bool drawTomatoSprites(SpriteCache& cache, const std::vector<GifFrame>& frames, const std::vector<Tomato>& tomatoes,
                       std::uint64_t now, int winW) {
    if (!gRenderer) return false;
    forgetIfOrphaned(cache);
    adoptSplatSources(cache, frames);
    PictureSet& set = cache.current;
    if (set.splats.empty() || set.splats.size() != frames.size()) return false;
    startFrameBudget(cache, now);
    // The settled front of the list in one go, then the rest one by one, in
    // launch order. While a set for a new width is being made, the layer
    // stays as it was made.
    const std::size_t first =
        set.winW == winW ? bakeSettledFront(set, tomatoes, now, kNoLimit).first : layerFront(set, tomatoes, now);
    drawLayer(set.layer);
    for (std::size_t i = first; i < tomatoes.size(); ++i) drawTomatoSprite(cache, tomatoes[i], now);
    return true;
}

void advanceSprites(SpriteCache& cache, const SpriteSources& sources, const std::vector<Tomato>& tomatoes,
                    std::uint64_t now, int winW) {
    if (!gRenderer) return;
    adoptSources(cache, sources);
    ++cache.framesDrawn;
    if (winW != cache.seenWinW) {
        cache.seenWinW = winW;
        cache.seenSince = now;
    }
    if (now - cache.seenSince < kSettleMs || setIsWhole(cache, sources, winW)) return;
    step(cache, sources, tomatoes, now, winW, kStepPixels);
}

bool prepareSpritesNow(SpriteCache& cache, const SpriteSources& sources, const std::vector<Tomato>& tomatoes,
                       std::uint64_t now, int winW) {
    if (!gRenderer) return false;
    adoptSources(cache, sources);
    cache.seenWinW = winW;
    cache.seenSince = now - std::min(now, kSettleMs);
    return setIsWhole(cache, sources, winW) || step(cache, sources, tomatoes, now, winW, kNoLimit) == Step::Whole;
}


std::size_t spriteCacheBytes(const SpriteCache& cache) {
    std::size_t bytes = 0;
    const auto sprite = [](const Sprite& s) { return static_cast<std::size_t>(area(s.w, s.h)) * kBytesPerPixel; };
    for (const PictureSet* set : {&cache.current, &cache.next}) {
        for (const ScaledPicture& p : set->bob) bytes += sprite(p.sprite);
        for (const SplatSprite& s : set->splats) bytes += sprite(s.opaque);
        for (const FadedCopy& f : set->faded) bytes += sprite(f.sprite);
        for (const std::vector<std::uint32_t>& kept : set->keptPixels) bytes += kept.size() * kBytesPerPixel;
        for (const auto& [where, tile] : set->layer.tiles)
            bytes += tile.pixels.size() * kBytesPerPixel * (tile.texture ? 2 : 1);  // kept pixels and texture
    }
    return bytes;
}

void releaseSpriteCache(SpriteCache& cache) {
    if (cache.renderer == gRenderer) releaseSets(cache);
    cache = SpriteCache{};
}
