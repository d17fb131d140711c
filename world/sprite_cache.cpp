// Pictures prepared for the window's size: scaled, trimmed and pre-faded
// copies, and the layer of settled tomatoes. See sprite_cache.h.
#include "world/sprite_cache.h"

#include "render/text.h"
#include "world/tomato.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kAlphaShift = 24;
constexpr std::uint32_t kColorMask = 0x00FFFFFFu;
constexpr std::uint32_t kChannelMask = 0xFFu;
constexpr int kChannelBits = 8;
constexpr int kBytesPerPixel = 4;  // ARGB8888
constexpr int kOpaque = 255;

int alphaOf(std::uint32_t argb) { return static_cast<int>(argb >> kAlphaShift); }

// The first texture the cache holds, to check that it still lives.
SDL_Texture* anyTexture(const SpriteCache& c) {
    for (const ScaledPicture& p : c.pictures)
        if (p.texture) return p.texture;
    for (const SplatSprite& s : c.splats)
        if (s.opaque.texture) return s.opaque.texture;
    return c.layer;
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

void destroySprite(Sprite& s) {
    if (s.texture) SDL_DestroyTexture(s.texture);
    s = Sprite{};
}

void releaseSplats(SpriteCache& c) {
    for (SplatSprite& s : c.splats) {
        destroySprite(s.opaque);
        for (Sprite& f : s.faded) destroySprite(f);
    }
    c.splats.clear();
    c.splatSources.clear();
    c.splatWinW = -1;
}

void releaseLayer(SpriteCache& c) {
    if (c.layer) SDL_DestroyTexture(c.layer);
    c.layer = nullptr;
    c.layerW = c.layerH = 0;
    c.layerPixels.clear();
    c.layerBounds = SDL_Rect{0, 0, 0, 0};
    c.bakedMisses = 0;
}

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
    SDL_SetTextureBlendMode(target, SDL_BLENDMODE_BLEND);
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
    SDL_Surface* argb = SDL_ConvertSurface(read, SDL_PIXELFORMAT_ARGB8888);
    SDL_DestroySurface(read);
    if (!argb) return false;
    out.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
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

// One splat frame scaled, trimmed and, when a hit can fade on it, pre-faded.
bool makeSplatSprite(SDL_Texture* source, float spriteW, bool fades, SplatSprite& out) {
    float texW = 0, texH = 0;
    SDL_GetTextureSize(source, &texW, &texH);
    out.height = texW > 0 && texH > 0 ? texH * spriteW / texW : spriteW;
    // The renderer draws a sprite at the whole pixels below its float size.
    out.drawnW = static_cast<int>(spriteW);
    out.drawnH = static_cast<int>(out.height);
    if (out.drawnW <= 0 || out.drawnH <= 0) return true;  // draws nothing

    std::vector<std::uint32_t> full;
    if (!scaledPixels(source, out.drawnW, out.drawnH, full)) return false;
    const SDL_Rect b = visibleBounds(full, out.drawnW, out.drawnH);
    if (b.w == 0) return true;
    out.pixels.resize(static_cast<std::size_t>(b.w) * b.h);
    for (int y = 0; y < b.h; ++y)
        std::copy_n(full.begin() + static_cast<std::ptrdiff_t>(b.y + y) * out.drawnW + b.x, b.w,
                    out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * b.w);

    out.opaque = Sprite{textureOf(out.pixels, b.w, b.h), b.x, b.y, b.w, b.h};
    if (!out.opaque.texture) return false;
    if (fades) {
        for (int level = 1; level <= kFadeCopies; ++level) {
            SDL_Texture* t = textureOf(fadedPixels(out.pixels, level * kFadeOpacityStep), b.w, b.h);
            if (!t) return false;
            out.faded.push_back(Sprite{t, b.x, b.y, b.w, b.h});
        }
    }
    return true;
}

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

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    if (a.w <= 0 || a.h <= 0) return b;
    if (b.w <= 0 || b.h <= 0) return a;
    SDL_Rect u;
    SDL_GetRectUnion(&a, &b, &u);
    return u;
}

// Composites one settled miss into the layer's pixels; returns the
// rectangle it touched (clipped to the layer).
SDL_Rect bakeMiss(SpriteCache& c, const Tomato& t, float spriteW) {
    const SplatSprite& s = c.splats[static_cast<std::size_t>(t.frameIndex)];
    if (s.opaque.w == 0) return SDL_Rect{0, 0, 0, 0};
    const SDL_Point corner = spriteCorner(t, spriteW, s.height);
    const SDL_Rect sprite{corner.x + s.opaque.x, corner.y + s.opaque.y, s.opaque.w, s.opaque.h};
    const SDL_Rect layer{0, 0, c.layerW, c.layerH};
    SDL_Rect clipped;
    if (!SDL_GetRectIntersection(&sprite, &layer, &clipped)) return SDL_Rect{0, 0, 0, 0};
    for (int y = clipped.y; y < clipped.y + clipped.h; ++y)
        for (int x = clipped.x; x < clipped.x + clipped.w; ++x) {
            std::uint32_t& dst = c.layerPixels[static_cast<std::size_t>(y) * c.layerW + x];
            dst = over(s.pixels[static_cast<std::size_t>(y - sprite.y) * s.opaque.w + (x - sprite.x)], dst);
        }
    return clipped;
}

}  // namespace

bool drawScaledPicture(SpriteCache& cache, SDL_Texture* picture, const SDL_FRect& dst) {
    if (!picture || !gRenderer) return false;
    forgetIfOrphaned(cache);
    // The renderer draws at the whole pixels below the float size.
    const int w = static_cast<int>(dst.w);
    const int h = static_cast<int>(dst.h);
    if (w <= 0 || h <= 0) return true;  // nothing to draw

    auto it = std::find_if(cache.pictures.begin(), cache.pictures.end(),
                           [&](const ScaledPicture& p) { return p.source == picture; });
    if (it == cache.pictures.end()) it = cache.pictures.insert(cache.pictures.end(), ScaledPicture{picture, nullptr, 0, 0});
    if (!it->texture || it->w != w || it->h != h) {
        if (it->texture) SDL_DestroyTexture(it->texture);
        it->texture = scaledCopy(picture, w, h);
        it->w = w;
        it->h = h;
        if (!it->texture) return false;
    }
    const SDL_FRect at{dst.x, dst.y, static_cast<float>(w), static_cast<float>(h)};
    SDL_RenderTexture(gRenderer, it->texture, nullptr, &at);
    return true;
}

bool prepareSplatSprites(SpriteCache& cache, const std::vector<GifFrame>& frames, int winW) {
    if (!gRenderer) return false;
    forgetIfOrphaned(cache);
    const bool current = cache.splatWinW == winW && cache.splatSources.size() == frames.size() &&
                         std::equal(frames.begin(), frames.end(), cache.splatSources.begin(),
                                    [](const GifFrame& f, SDL_Texture* t) { return f.texture == t; });
    if (current) return true;

    releaseSplats(cache);
    releaseLayer(cache);  // the layer was drawn with the old sprites
    const float spriteW = static_cast<float>(winW) * kSpriteWidthOfW;
    const int frameCount = static_cast<int>(frames.size());
    const int firstFading = std::max(frameCount - kFadeFramesFromEnd, 0);
    cache.splats.resize(frames.size());
    for (int i = 0; i < frameCount; ++i) {
        if (!makeSplatSprite(frames[static_cast<std::size_t>(i)].texture, spriteW, i >= firstFading,
                             cache.splats[static_cast<std::size_t>(i)])) {
            releaseSplats(cache);
            return false;
        }
    }
    for (const GifFrame& f : frames) cache.splatSources.push_back(f.texture);
    cache.splatWinW = winW;
    return true;
}

bool tomatoSettled(const Tomato& t, std::uint64_t now, int frameCount) {
    if (t.missed) return t.landed && (frameCount == 0 || t.animDone);
    return frameCount > 0 && t.fading && now - t.fadeStartedAt >= kFadeMs;
}

std::size_t updateSettledLayer(SpriteCache& cache, const std::vector<Tomato>& tomatoes, std::uint64_t now,
                               int frameCount) {
    if (cache.splats.empty() || cache.splatWinW < 0) return 0;
    int outW = 0, outH = 0;
    SDL_GetCurrentRenderOutputSize(gRenderer, &outW, &outH);
    if (outW != cache.layerW || outH != cache.layerH) {
        releaseLayer(cache);
        if (outW <= 0 || outH <= 0) return 0;
        cache.layer = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, outW, outH);
        if (!cache.layer) return 0;
        SDL_SetTextureBlendMode(cache.layer, SDL_BLENDMODE_BLEND);
        cache.layerW = outW;
        cache.layerH = outH;
        cache.layerPixels.assign(static_cast<std::size_t>(outW) * static_cast<std::size_t>(outH), 0);
    }

    // The layer holds the first bakedMisses misses and everything before
    // them. Check that the list still starts that way: only settled tomatoes
    // up to the last baked miss (hits whose fade is over may have left it).
    std::size_t end = 0;
    if (cache.bakedMisses > 0) {
        int misses = 0;
        bool intact = true;
        while (end < tomatoes.size() && misses < cache.bakedMisses) {
            const Tomato& t = tomatoes[end++];
            if (!tomatoSettled(t, now, frameCount)) {
                intact = false;
                break;
            }
            if (t.missed) ++misses;
        }
        intact = intact && misses == cache.bakedMisses && tomatoes[end - 1].targetX == cache.lastBakedX &&
                 tomatoes[end - 1].targetY == cache.lastBakedY;
        if (!intact) {
            std::fill(cache.layerPixels.begin(), cache.layerPixels.end(), 0u);
            if (cache.layerBounds.w > 0) SDL_UpdateTexture(cache.layer, nullptr, cache.layerPixels.data(), cache.layerW * kBytesPerPixel);
            cache.layerBounds = SDL_Rect{0, 0, 0, 0};
            cache.bakedMisses = 0;
            end = 0;
        }
    }

    // Take in the settled tomatoes that follow, up to the last miss among
    // them: a hit whose fade is over draws nothing and needs no baking.
    std::size_t lastMiss = end;
    bool anyMiss = false;
    for (std::size_t i = end; i < tomatoes.size() && tomatoSettled(tomatoes[i], now, frameCount); ++i)
        if (tomatoes[i].missed) {
            lastMiss = i;
            anyMiss = true;
        }
    if (!anyMiss) return end;

    const float spriteW = static_cast<float>(cache.splatWinW) * kSpriteWidthOfW;
    SDL_Rect dirty{0, 0, 0, 0};
    for (std::size_t i = end; i <= lastMiss; ++i) {
        const Tomato& t = tomatoes[i];
        if (!t.missed) continue;
        dirty = unite(dirty, bakeMiss(cache, t, spriteW));
        ++cache.bakedMisses;
    }
    cache.lastBakedX = tomatoes[lastMiss].targetX;
    cache.lastBakedY = tomatoes[lastMiss].targetY;
    if (dirty.w > 0 && dirty.h > 0) {
        const std::uint32_t* first = cache.layerPixels.data() + static_cast<std::size_t>(dirty.y) * cache.layerW + dirty.x;
        SDL_UpdateTexture(cache.layer, &dirty, first, cache.layerW * kBytesPerPixel);
        cache.layerBounds = unite(cache.layerBounds, dirty);
    }
    return lastMiss + 1;
}

void drawSettledLayer(const SpriteCache& cache) {
    if (!cache.layer || cache.layerBounds.w <= 0 || cache.layerBounds.h <= 0) return;
    const SDL_FRect r{static_cast<float>(cache.layerBounds.x), static_cast<float>(cache.layerBounds.y),
                      static_cast<float>(cache.layerBounds.w), static_cast<float>(cache.layerBounds.h)};
    SDL_RenderTexture(gRenderer, cache.layer, &r, &r);
}

void drawSplatSprite(const SpriteCache& cache, const Tomato& t, std::uint64_t now, float spriteW) {
    const std::size_t index = static_cast<std::size_t>(t.frameIndex);
    const SplatSprite& s = cache.splats[index];
    if (!s.opaque.texture) return;
    const int opacity = tomatoOpacity(t, now);
    const Sprite* sprite = &s.opaque;
    Uint8 alphaMod = kOpaque;
    if (opacity < kOpaque) {
        const int level = (opacity + kFadeOpacityStep / 2) / kFadeOpacityStep;
        if (level == 0) return;  // too faint to show
        if (level <= kFadeCopies) {
            if (!s.faded.empty())
                sprite = &s.faded[static_cast<std::size_t>(level - 1)];
            else
                alphaMod = static_cast<Uint8>(opacity);  // a frame no hit normally fades on
        }
    }
    const SDL_Point corner = spriteCorner(t, spriteW, s.height);
    const SDL_FRect dst{static_cast<float>(corner.x + sprite->x), static_cast<float>(corner.y + sprite->y),
                        static_cast<float>(sprite->w), static_cast<float>(sprite->h)};
    if (alphaMod != kOpaque) SDL_SetTextureAlphaMod(sprite->texture, alphaMod);
    SDL_RenderTexture(gRenderer, sprite->texture, nullptr, &dst);
    if (alphaMod != kOpaque) SDL_SetTextureAlphaMod(sprite->texture, kOpaque);
}

void releaseSpriteCache(SpriteCache& cache) {
    if (cache.renderer == gRenderer) {
        for (ScaledPicture& p : cache.pictures)
            if (p.texture) SDL_DestroyTexture(p.texture);
        releaseSplats(cache);
        releaseLayer(cache);
    }
    cache = SpriteCache{};
}
