// Scaling, reading back, trimming and drawing prepared pictures. See
// sprite_pixels.h.
#include "render/sprite_pixels.h"

#include "render/display_scale.h"
#include "render/renderer.h"
#include "render/tomato_geometry.h"

#include <algorithm>

// Turns a source texture into a trimmed sprite and draws that sprite back at its place in the
// untrimmed picture. makeSplatSprite works out a drawn size and hands it to makeTrimmed, which has
// the renderer scale the source into a temporary target, reads the pixels back, crops them to
// their visible bounds and uploads the result. The crop's offset travels in the Sprite, and
// drawPiece adds it back when drawing. All rendering goes through the shared gRenderer, whose
// target and draw colour are put back after each use.
SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    if (emptyRect(a)) return b;
    if (emptyRect(b)) return a;
    SDL_Rect u;
    SDL_GetRectUnion(&a, &b, &u);
    return u;
}

// Each row is narrowed from both ends, so transparent gaps inside a span stay in it: alphas
// 0,0,9,0,7,0 give [2, 5). In a fully transparent row from runs up to w and to stays there, which
// gives the empty span [w, w).
std::vector<RowSpan> rowSpans(const std::vector<std::uint32_t>& pixels, int w, int h) {
    std::vector<RowSpan> spans(static_cast<std::size_t>(std::max(h, 0)));
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = pixels.data() + static_cast<std::ptrdiff_t>(y) * w;
        int from = 0, to = w;
        while (from < w && alphaOf(row[from]) == 0) ++from;
        while (to > from && alphaOf(row[to - 1]) == 0) --to;
        spans[static_cast<std::size_t>(y)] = RowSpan{from, to};
    }
    return spans;
}

long spriteBytes(const Sprite& s) { return area(s.w, s.h) * kBytesPerPixel; }

// The reset to an empty Sprite makes a second call harmless and lets drawPiece skip the sprite.
void destroySprite(Sprite& s) {
    if (s.texture) SDL_DestroyTexture(s.texture);
    s = Sprite{};
}

namespace {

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
        // Blending onto the cleared target would multiply the colours by their alpha: a 200 at
        // alpha 128 would be stored as about 100, then darkened again when the sprite is drawn
        // blended. Copying without blending keeps the alpha straight.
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

// The smallest rectangle holding every pixel with some alpha; empty when
// there is none.
SDL_Rect visibleBounds(const std::vector<std::uint32_t>& px, int w, int h) {
    // The bounds start inverted, so the first visible pixel sets all four, and right still at -1
    // means none was found. Both ends are inclusive: visible columns 3 to 6 give a width of 6 - 3
    // + 1 = 4.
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

}  // namespace

bool scaledPixels(SDL_Texture* source, int w, int h, std::vector<std::uint32_t>& out) {
    SDL_Texture* target = scaledCopy(source, w, h);
    if (!target) return false;
    SDL_Texture* previousTarget = SDL_GetRenderTarget(gRenderer);
    // Reading takes pixels from the current target, so the copy has to be bound again; scaledCopy
    // has already restored the earlier one.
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
    // Starts out transparent, so anything the surface does not cover stays empty. Rows are copied
    // one at a time because the surface's pitch may be wider than w pixels.
    out.assign(static_cast<std::size_t>(area(w, h)), 0);
    for (int y = 0; y < h && y < argb->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
        std::copy(row, row + std::min(w, argb->w), out.begin() + static_cast<std::ptrdiff_t>(y) * w);
    }
    SDL_DestroySurface(argb);
    return true;
}

// r must lie inside the picture, since nothing is clipped here.
std::vector<std::uint32_t> cropped(const std::vector<std::uint32_t>& px, int w, const SDL_Rect& r) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(area(r.w, r.h)));
    for (int y = 0; y < r.h; ++y)
        std::copy_n(px.begin() + static_cast<std::ptrdiff_t>(r.y + y) * w + r.x, r.w,
                    out.begin() + static_cast<std::ptrdiff_t>(y) * r.w);
    return out;
}

SDL_Texture* textureOf(const std::vector<std::uint32_t>& px, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, px.data(), w * kBytesPerPixel);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

// True with a null texture means there is nothing to draw, either because the size is zero or
// because every pixel is transparent; pixels is then left untouched. out is overwritten without
// destroying a texture it held, so the caller must release that first.
bool makeTrimmed(SDL_Texture* source, int w, int h, Sprite& out, std::vector<std::uint32_t>* pixels) {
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
    if (pixels) *pixels = std::move(px);
    return true;
}

bool makeSplatSprite(SDL_Texture* source, int winW, float scale, SplatSprite& out,
                     std::vector<std::uint32_t>* pixels) {
    const float spriteW = spriteWidth(winW);
    float texW = 0, texH = 0;
    SDL_GetTextureSize(source, &texW, &texH);
    out.width = spriteW * scale;
    // The height is worked out in logical pixels and scaled afterwards, like the width. Truncation
    // comes last: a logical width of 100.5 at scale 1.5 is 150.75, so drawnW is 150.
    out.height = spriteHeight(spriteW, texW, texH) * scale;
    // The renderer draws a sprite at the whole pixels below its float size.
    out.drawnW = static_cast<int>(out.width);
    out.drawnH = static_cast<int>(out.height);
    return makeTrimmed(source, out.drawnW, out.drawnH, out.opaque, pixels);
}

void drawPiece(const Sprite& sprite, int drawnW, int drawnH, const SDL_FRect& dst, const DevicePlacement& placement,
               Uint8 alphaMod) {
    // Besides skipping empty sprites, this keeps the divisions by drawnW and drawnH below from
    // dividing by zero.
    if (!sprite.texture || drawnW <= 0 || drawnH <= 0) return;
    const bool oneToOne = static_cast<int>(dst.w) == drawnW && static_cast<int>(dst.h) == drawnH;
    SDL_FRect at;
    if (oneToOne) {
        // The corner is truncated before the offset is added, as it would be for the untrimmed
        // picture. With dst.x at -2.5 and an offset of 3 the piece lands at 1, whereas truncating
        // the sum 0.5 would put it at 0.
        at = SDL_FRect{static_cast<float>(static_cast<int>(dst.x) + sprite.x), static_cast<float>(static_cast<int>(dst.y) + sprite.y),
                       static_cast<float>(sprite.w), static_cast<float>(sprite.h)};
    } else {
        // Offset and size shrink or grow together: a picture made 200 wide and drawn 100 wide has
        // sx 0.5, so a piece 60 wide at offset 40 is drawn 30 wide at offset 20.
        const float sx = dst.w / static_cast<float>(drawnW);
        const float sy = dst.h / static_cast<float>(drawnH);
        at = SDL_FRect{dst.x + static_cast<float>(sprite.x) * sx, dst.y + static_cast<float>(sprite.y) * sy,
                       static_cast<float>(sprite.w) * sx, static_cast<float>(sprite.h) * sy};
    }
    const SDL_FRect logical = placeMadeAt(at, placement.madeAt, placement.frameScale);
    // The alpha modulation is stored in the texture, so it is set back to opaque after the draw;
    // otherwise the next opaque draw, which does not set it, would come out faded.
    if (alphaMod != kOpaque) SDL_SetTextureAlphaMod(sprite.texture, alphaMod);
    SDL_RenderTexture(gRenderer, sprite.texture, nullptr, &logical);
    if (alphaMod != kOpaque) SDL_SetTextureAlphaMod(sprite.texture, kOpaque);
}

