// Pictures prepared for the window's width, made in steps. See
// sprite_cache.h.
#include "render/sprite_cache.h"

#include "render/display_scale.h"
#include "render/renderer.h"
#include "render/tomato_geometry.h"

#include <algorithm>
#include <climits>

namespace {

constexpr long kNoLimit = LONG_MAX;

// --- Releasing ---------------------------------------------------------------

void releaseSet(PictureSet& set) {
    for (ScaledPicture& p : set.bob) destroySprite(p.sprite);
    for (SplatSprite& s : set.splats) destroySprite(s.opaque);
    destroyFadedCopies(set.faded);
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
    const std::size_t copiesLimit = c.fades.bytesLimit;  // a setting, not a picture
    c = SpriteCache{};
    c.renderer = gRenderer;
    c.fades.bytesLimit = copiesLimit;
}

// Sets made from other pictures are dropped.
void adoptSplatSources(SpriteCache& c, const std::vector<SDL_Texture*>& frames) {
    forgetIfOrphaned(c);
    if (c.splatSources == frames) return;
    releaseSets(c);
    c.splatSources = frames;
    c.failedWinW = -1;
}

void adoptSources(SpriteCache& c, const SpriteSources& sources) {
    adoptSplatSources(c, *sources.frames);
    if (c.bobSources == sources.bob) return;
    releaseSets(c);
    c.bobSources = sources.bob;
    c.failedWinW = -1;
}

// Whether set was made for a window winW logical pixels wide at scale.
bool madeFor(const PictureSet& set, int winW, float scale) { return set.winW == winW && set.scale == scale; }

// Whether the cache's current set can draw tomatoes shown with frames.
bool drawsWith(const SpriteCache& c, const std::vector<SDL_Texture*>& frames) {
    return gRenderer && c.renderer == gRenderer && c.splatSources == frames && !c.current.splats.empty() &&
           c.current.splats.size() == frames.size();
}

// What the pre-faded copies of frame are made from in set.
FadeSource fadeSource(const PictureSet& set, const std::vector<SDL_Texture*>& frames, int frame) {
    const auto i = static_cast<std::size_t>(frame);
    return FadeSource{frames[i], &set.splats[i], &set.opaque[i]};
}

// What the settled misses of set show: its last splat sprite.
SettledPicture settledPicture(const PictureSet& set) {
    if (set.splats.empty()) return SettledPicture{};
    return SettledPicture{&set.splats.back(), &set.opaque.back(), set.splats.back().width,
                          static_cast<int>(set.splats.size()), set.scale};
}

// The sprite of the frame a tomato shows in set, or nullptr.
const SplatSprite* shownSprite(const PictureSet& set, const Tomato& t) {
    if (t.frameIndex < 0 || static_cast<std::size_t>(t.frameIndex) >= set.splats.size()) return nullptr;
    const SplatSprite& s = set.splats[static_cast<std::size_t>(t.frameIndex)];
    return s.opaque.texture ? &s : nullptr;
}

// The level of the pre-faded copy a fading tomato is drawn with at now: 0
// for a tomato that is opaque or too faint to show, above kFadeCopies for
// one drawn opaque.
int copyLevel(const Tomato& t, std::uint64_t now) {
    const int opacity = tomatoOpacity(t, now);
    return opacity < kOpaque ? fadeLevel(opacity) : 0;
}

// The first tomato the layer of set does not hold, in a frame at now; 0
// when the list no longer starts with what it holds.
std::size_t firstAfterLayer(const PictureSet& set, const std::vector<Tomato>& tomatoes, std::uint64_t now) {
    return layerReach(set.layer, tomatoes, now, static_cast<int>(set.splats.size())).value_or(0);
}

// --- Drawing ---------------------------------------------------------------------

// Draws one tomato from its sprite; a fading one from its pre-faded copy
// where the set makes them (withCopies) and it is made, else by modulating
// its alpha.
void drawTomatoSprite(const PictureSet& set, const Tomato& t, std::uint64_t now, bool withCopies, float frameScale) {
    const SplatSprite* s = shownSprite(set, t);
    if (!s) return;
    const int opacity = tomatoOpacity(t, now);
    const Sprite* sprite = &s->opaque;
    Uint8 alphaMod = kOpaque;
    if (opacity < kOpaque) {
        const int level = fadeLevel(opacity);
        if (level == 0) return;  // too faint to show
        if (level <= kFadeCopies) {
            const Sprite* faded = withCopies ? findFadedCopy(set.faded, t.frameIndex, level) : nullptr;
            if (faded)
                sprite = faded;
            else
                alphaMod = static_cast<Uint8>(opacity);  // no copy yet: the frame itself, faded as it is drawn
        }
    }
    // Pictures of another width are drawn at their own size, centred where
    // the tomato is, until the set for this width is made: scaling hundreds
    // of them would cost several times a frame's work. They are placed in
    // the set's device pixels.
    drawPiece(*sprite, s->drawnW, s->drawnH, tomatoSpriteRect(t, s->width, s->height, set.scale),
              DevicePlacement{set.scale, frameScale}, alphaMod);
}

// Draws the tomatoes from first on, where the set composites fades: every
// tomato whose frame's pixels are held joins the run, the others end it
// and are drawn from their sprites (they are never fading). outW x outH:
// the target in device pixels.
void drawTomatoesComposited(const PictureSet& set, FadeRuns& runs, const std::vector<Tomato>& tomatoes,
                            std::size_t first, std::uint64_t now, float frameScale, int outW, int outH) {
    const DevicePlacement at{set.scale, frameScale};
    const SDL_Rect window{0, 0, outW, outH};
    for (std::size_t i = first; i < tomatoes.size(); ++i) {
        const Tomato& t = tomatoes[i];
        const SplatSprite* s = shownSprite(set, t);
        if (!s) continue;
        const OpaquePixels& pixels = set.opaque[static_cast<std::size_t>(t.frameIndex)];
        if (pixels.argb.empty()) {
            drawAndEmpty(runs, at);
            drawTomatoSprite(set, t, now, false, frameScale);
            continue;
        }
        const int opacity = tomatoOpacity(t, now);
        if (fadeLevel(opacity) == 0) continue;  // too faint to show, as with copies
        // Where drawPiece would put the sprite one to one, in the set's device pixels.
        const SDL_FRect r = tomatoSpriteRect(t, s->width, s->height, set.scale);
        const int x = static_cast<int>(r.x) + s->opaque.x;
        const int y = static_cast<int>(r.y) + s->opaque.y;
        composite(runs.grid, TilePicture{pixels.argb.data(), pixels.spans.data(), s->opaque.w, s->opaque.h}, x, y,
                  opacity, window);
    }
    drawAndEmpty(runs, at);
}

// --- Preparing ---------------------------------------------------------------

enum class Step { Working, Whole, Failed };

bool hasBobCopy(const PictureSet& set, SDL_Texture* source) {
    return std::any_of(set.bob.begin(), set.bob.end(), [&](const ScaledPicture& p) { return p.source == source; });
}

// Does up to budget pixels of work towards the whole set for winW: Bob's
// pictures, the splat sprites, copies of the faded ones the current set
// uses, and the layer; the set then becomes the current one.
Step makeSetStep(SpriteCache& c, const SpriteSources& sources, const std::vector<Tomato>& tomatoes,
                 std::uint64_t now, int winW, float scale, long budget) {
    const bool inPlace = madeFor(c.current, winW, scale);
    PictureSet& set = inPlace ? c.current : c.next;
    if (!inPlace && !madeFor(set, winW, scale)) {
        releaseSet(set);
        set.winW = winW;
        set.scale = scale;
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
    const std::vector<SDL_Texture*>& frames = *sources.frames;
    while (set.splats.size() < frames.size()) {
        if (spent >= budget) return Step::Working;
        const std::size_t i = set.splats.size();
        SplatSprite s;
        set.opaque.resize(frames.size());
        const bool fades = static_cast<int>(i) >= fadeThreshold(static_cast<int>(frames.size()));
        OpaquePixels& pixels = set.opaque[i];
        if (!makeSplatSprite(frames[i], winW, scale, s, fades ? &pixels.argb : nullptr)) return Step::Failed;
        if (fades) pixels.spans = rowSpans(pixels.argb, s.opaque.w, s.opaque.h);
        set.splats.push_back(s);
        spent += area(s.drawnW, s.drawnH);
    }
    // A set that composites its fades needs no copies: the old set's go at
    // once, before the new one's pictures join them (its fades modulate the
    // few frames until the new set is whole).
    if (!inPlace && compositesFades(set, c.fades.bytesLimit)) destroyFadedCopies(c.current.faded);
    if (!inPlace && !compositesFades(set, c.fades.bytesLimit)) {
        for (const FadedCopy& f : c.current.faded) {
            if (f.frame >= static_cast<int>(set.splats.size()) || findFadedCopy(set.faded, f.frame, f.level)) continue;
            if (spent >= budget) return Step::Working;
            const SplatSprite& s = set.splats[static_cast<std::size_t>(f.frame)];
            if (fadedBytes(set.faded) + spriteBytes(s.opaque) > static_cast<long>(c.fades.bytesLimit)) break;
            FadedCopy copy{f.frame, f.level, {}};
            if (!makeFadedCopy(fadeSource(set, frames, f.frame), f.level, copy.sprite)) return Step::Failed;
            set.faded.push_back(copy);
            spent += area(s.drawnW, s.drawnH);
        }
    }
    if (!set.splats.empty() && !bakeSettledFront(set.layer, settledPicture(set), tomatoes, now, budget - spent).caughtUp)
        return Step::Working;
    if (!inPlace) {
        releaseSet(c.current);
        c.current = std::move(c.next);
        c.next = PictureSet{};
    }
    return Step::Whole;
}

Step step(SpriteCache& c, const SpriteSources& sources, const std::vector<Tomato>& tomatoes, std::uint64_t now,
          int winW, float scale, long budget) {
    if (c.failedWinW == winW && c.failedScale == scale) return Step::Failed;
    const Step s = makeSetStep(c, sources, tomatoes, now, winW, scale, budget);
    if (s == Step::Failed) {
        releaseSet(c.next);
        c.failedWinW = winW;
        c.failedScale = scale;
    }
    return s;
}

bool setIsWhole(const SpriteCache& c, const SpriteSources& sources, int winW, float scale) {
    const PictureSet& set = c.current;
    return madeFor(set, winW, scale) && set.splats.size() == sources.frames->size() &&
           std::all_of(c.bobSources.begin(), c.bobSources.end(),
                       [&](SDL_Texture* s) { return !s || hasBobCopy(set, s); });
}

// The current set's layer and pre-faded copies for the tomatoes of a frame
// at now: the settled front baked in (at once when the set was made for the
// frame's width and scale; while another is being made the layer stays as
// it was made), and a copy made, within the frame's budget, for each fade
// the drawing would otherwise modulate.
void prepareTomatoes(SpriteCache& c, const std::vector<Tomato>& tomatoes, std::uint64_t now, int winW, float scale) {
    PictureSet& set = c.current;
    if (set.splats.empty() || set.splats.size() != c.splatSources.size()) return;
    const long bakeBudget = madeFor(set, winW, scale) ? kNoLimit : 0;
    const std::size_t first = bakeSettledFront(set.layer, settledPicture(set), tomatoes, now, bakeBudget).first;
    if (compositesFades(set, c.fades.bytesLimit)) return;
    startFrameBudget(c.fades, now);
    for (std::size_t i = first; i < tomatoes.size(); ++i) {
        const Tomato& t = tomatoes[i];
        const int level = copyLevel(t, now);
        if (level == 0 || level > kFadeCopies || !shownSprite(set, t)) continue;
        makeFadedCopyWithin(set.faded, c.fades, fadeSource(set, c.splatSources, t.frameIndex), t.frameIndex, level);
    }
}

}  // namespace

void prepareTomatoSprites(SpriteCache& cache, const std::vector<SDL_Texture*>& frames,
                          const std::vector<Tomato>& tomatoes, std::uint64_t now, int winW, float scale) {
    if (!gRenderer) return;
    adoptSplatSources(cache, frames);
    prepareTomatoes(cache, tomatoes, now, winW, scale);
}

bool drawScaledPicture(const SpriteCache& cache, SDL_Texture* picture, const SDL_FRect& dst, float scale) {
    if (!picture || !gRenderer || cache.renderer != gRenderer) return false;
    const PictureSet& set = cache.current;
    for (const ScaledPicture& p : set.bob)
        if (p.source == picture) {
            // In the set's device pixels: one to one at the scale it was made at.
            drawPiece(p.sprite, p.drawnW, p.drawnH, deviceRect(dst, set.scale), DevicePlacement{set.scale, scale},
                      kOpaque);
            return true;
        }
    return false;
}

bool compositesFades(const PictureSet& set, std::size_t bytesLimit) {
    std::size_t copies = 0;
    for (const OpaquePixels& pixels : set.opaque) copies += pixels.argb.size() * kBytesPerPixel * kFadeCopies;
    return copies > bytesLimit;
}

void prepareSprites(SpriteCache& cache, const SpriteSources& sources, const std::vector<Tomato>& tomatoes,
                    std::uint64_t now, int winW, float scale) {
    if (!gRenderer) return;
    adoptSources(cache, sources);
    if (winW != cache.seenWinW || scale != cache.seenScale) {
        cache.seenWinW = winW;
        cache.seenScale = scale;
        cache.seenSince = now;
    }
    if (now - cache.seenSince >= kSettleMs && !setIsWhole(cache, sources, winW, scale))
        step(cache, sources, tomatoes, now, winW, scale, kStepPixels);
    prepareTomatoes(cache, tomatoes, now, winW, scale);
}

bool prepareSpritesNow(SpriteCache& cache, const SpriteSources& sources, const std::vector<Tomato>& tomatoes,
                       std::uint64_t now, int winW, float scale) {
    if (!gRenderer) return false;
    adoptSources(cache, sources);
    cache.seenWinW = winW;
    cache.seenScale = scale;
    cache.seenSince = now - std::min(now, kSettleMs);
    const bool whole = setIsWhole(cache, sources, winW, scale) ||
                       step(cache, sources, tomatoes, now, winW, scale, kNoLimit) == Step::Whole;
    if (whole) prepareTomatoes(cache, tomatoes, now, winW, scale);
    return whole;
}

bool drawTomatoSprites(const SpriteCache& cache, FadeRuns& runs, const std::vector<SDL_Texture*>& frames,
                       const std::vector<Tomato>& tomatoes, std::uint64_t now, int winW, float scale) {
    if (!drawsWith(cache, frames)) return false;
    const PictureSet& set = cache.current;
    // The settled front of the list in one go, then the rest one by one, in
    // launch order.
    const std::size_t first = firstAfterLayer(set, tomatoes, now);
    if (first > 0) drawLayer(set.layer, DevicePlacement{set.scale, scale});
    const bool composites = compositesFades(set, cache.fades.bytesLimit);
    if (madeFor(set, winW, scale) && composites) {
        int outW = 0, outH = 0;  // device pixels, drawn one to one
        SDL_GetCurrentRenderOutputSize(gRenderer, &outW, &outH);
        drawTomatoesComposited(set, runs, tomatoes, first, now, scale, outW, outH);
    } else {
        for (std::size_t i = first; i < tomatoes.size(); ++i) drawTomatoSprite(set, tomatoes[i], now, !composites, scale);
    }
    return true;
}

std::size_t spriteCacheBytes(const SpriteCache& cache) {
    std::size_t bytes = 0;
    const auto sprite = [](const Sprite& s) { return static_cast<std::size_t>(area(s.w, s.h)) * kBytesPerPixel; };
    for (const PictureSet* set : {&cache.current, &cache.next}) {
        for (const ScaledPicture& p : set->bob) bytes += sprite(p.sprite);
        for (const SplatSprite& s : set->splats) bytes += sprite(s.opaque);
        for (const FadedCopy& f : set->faded) bytes += sprite(f.sprite);
        for (const OpaquePixels& pixels : set->opaque)
            bytes += pixels.argb.size() * kBytesPerPixel + pixels.spans.size() * sizeof(RowSpan);
        bytes += layerBytes(set->layer);
    }
    return bytes;
}

void releaseSpriteCache(SpriteCache& cache) {
    if (cache.renderer == gRenderer) releaseSets(cache);
    cache = SpriteCache{};
}
