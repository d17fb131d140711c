// The pictures prepared for the window's width, as frames go by: made in
// steps once the width is still, drawn scaled from the old set while a new
// one is made, untouched by a change of height, pre-faded copies made as
// fades need them and kept to a bounded number, the layer only where misses
// lie. The real pictures, the real frame code.
#include "app/frame.h"
#include "render/tomatoes_draw.h"
#include "world/game.h"
#include "ui/layout.h"
#include "render/text.h"
#include "test_support.h"
#include "render/sprite_cache.h"
#include "world/tomatoes.h"

#include <SDL3_image/SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

constexpr SDL_Color kWhite{255, 255, 255, 255};
constexpr std::uint64_t kFrameMs = 10;

// Pixels of the pictures made so far, in either set, at their untrimmed size.
long preparedArea(const SpriteCache& c) {
    long a = 0;
    for (const PictureSet* set : {&c.current, &c.next}) {
        for (const ScaledPicture& p : set->bob) a += static_cast<long>(p.drawnW) * p.drawnH;
        for (const SplatSprite& s : set->splats) a += static_cast<long>(s.drawnW) * s.drawnH;
    }
    return a;
}

class SpriteCacheFrames : public GamePicturesSdl {
protected:
    void SetUp() override {
        GamePicturesSdl::SetUp();
        flushEvents();
    }
    // One pixel of the tomatoes drawn straight from the splat frames, and
    // the same pixel drawn from the prepared pictures.
    std::pair<SDL_Color, SDL_Color> plainAndPrepared(int x, int y) {
        clearTo(kWhite);
        drawTomatoesFromFrames(g.tomatoes, pics.splatFrames, now, winW);
        const SDL_Color plain = readPixel(x, y);
        clearTo(kWhite);
        drawTomatoesPrepared(g.tomatoes, pics, runs, now, winW);
        return {plain, readPixel(x, y)};
    }
    void resizeTo(int w, int h) {
        SDL_SetWindowSize(window, w, h);
        SDL_SyncWindow(window);
        flushEvents();
        winW = w;
        winH = h;
    }
    // One whole frame of the game at the next moment; returns the pixels
    // of pictures made after it.
    long frame() {
        const long before = preparedArea(pics.sprites);
        updateAndDraw(g, saves, pics, runs, now += kFrameMs, winW, winH);
        return preparedArea(pics.sprites) - before;
    }
    // Frames until the set for the current width is whole; returns how many.
    int framesUntilWhole(int limit = 500) {
        int n = 0;
        while (!(pics.sprites.current.winW == winW && pics.sprites.next.winW == -1 &&
                 pics.sprites.current.splats.size() == pics.splatFrames.size()) &&
               n < limit) {
            frame();
            ++n;
        }
        return n;
    }
    std::uint64_t now = 0;
};

TEST_F(SpriteCacheFrames, PicturesAreMadeInStepsOnceTheWidthIsStill) {
    // Until the width has been the same for kSettleMs nothing is made.
    while (now + kFrameMs < kSettleMs) EXPECT_EQ(frame(), 0) << "at " << now + kFrameMs << " ms";
    EXPECT_EQ(pics.sprites.current.winW, -1);

    // Then a step after each frame, none much more than kStepPixels: a
    // single picture is never split, so a step may go one picture over.
    const long biggest = static_cast<long>(startLayout().bobW) * static_cast<long>(startLayout().bobH);
    int steps = 0;
    while (pics.sprites.current.winW != winW && steps < 200) {
        EXPECT_LE(frame(), kStepPixels + biggest) << "step " << steps;
        ++steps;
    }
    EXPECT_GT(steps, 1) << "made in more than one frame";
    EXPECT_EQ(pics.sprites.current.winW, winW) << "the set is whole";
    EXPECT_EQ(pics.sprites.current.splats.size(), pics.splatFrames.size());
    EXPECT_EQ(pics.sprites.current.bob.size(), 2u) << "both of Bob's pictures";
    EXPECT_EQ(frame(), 0) << "a whole set makes nothing more";
}

TEST_F(SpriteCacheFrames, ADragDrawsTheOldSetScaledAndTheNewOneFollowsOnceStill) {
    g.tomatoes.push_back(settledMiss(200, 150, frames));
    g.tomatoes.push_back(fadingHit(500, 300, frames - 5, 0, now));
    framesUntilWhole();
    ASSERT_EQ(pics.sprites.current.winW, 960);
    SDL_Texture* oldSplat = pics.sprites.current.splats.front().opaque.texture;

    // The corner dragged a few pixels each frame: no new set is begun, the
    // frames go on from the old one.
    for (int w = 980; w <= 1280; w += 20) {
        resizeTo(w, w * 9 / 16);
        EXPECT_EQ(frame(), 0) << "width " << w;
        EXPECT_EQ(pics.sprites.current.winW, 960);
        EXPECT_EQ(pics.sprites.current.splats.front().opaque.texture, oldSplat);
    }
    // The scaled pictures stand where the plain drawing puts them, near enough.
    const auto [plainCentre, scaledCentre] = plainAndPrepared(200, 150);
    EXPECT_FALSE(sameColor(scaledCentre, kWhite)) << "the settled miss is still drawn";
    EXPECT_NEAR(scaledCentre.r, plainCentre.r, 40);

    // Still: after kSettleMs the new set is made and takes over.
    const int n = framesUntilWhole();
    EXPECT_GE(static_cast<std::uint64_t>(n) * kFrameMs, kSettleMs);
    EXPECT_EQ(pics.sprites.current.winW, 1280);
    EXPECT_EQ(pics.sprites.current.layer.bakedMisses, 1) << "the new layer holds the miss";
}

TEST_F(SpriteCacheFrames, ASetHalfMadeForAWidthTheWindowLeftIsNotFinishedForTheNextOne) {
    g.tomatoes.push_back(settledMiss(200, 150, frames));
    framesUntilWhole();
    ASSERT_EQ(pics.sprites.current.winW, 960);

    // Still at 1280 long enough for a set to be begun, but not made whole.
    resizeTo(1280, 720);
    for (int i = 0; pics.sprites.next.splats.empty() && i < 500; ++i) frame();
    ASSERT_EQ(pics.sprites.next.winW, 1280);
    ASSERT_LT(pics.sprites.next.splats.size(), pics.splatFrames.size()) << "a step must not make the whole set";

    // Then on to 1600: the set that becomes current holds 1600's pictures only.
    resizeTo(1600, 900);
    framesUntilWhole();
    ASSERT_EQ(pics.sprites.current.winW, 1600);
    const int drawnW = static_cast<int>(spriteWidth(1600));
    for (const SplatSprite& s : pics.sprites.current.splats) EXPECT_EQ(s.drawnW, drawnW);
    for (const ScaledPicture& p : pics.sprites.current.bob) EXPECT_EQ(p.drawnW, static_cast<int>(1600 * kBobWidthOfWindow));
    const auto [plain, prepared] = plainAndPrepared(200, 150);
    EXPECT_NEAR(prepared.r, plain.r, 8);
    EXPECT_NEAR(prepared.g, plain.g, 8);
}

TEST_F(SpriteCacheFrames, AChangeOfHeightAloneKeepsEveryPicture) {
    g.tomatoes.push_back(settledMiss(300, 100, frames));
    framesUntilWhole();
    const std::size_t bytes = spriteCacheBytes(pics.sprites);
    SDL_Texture* bob = pics.sprites.current.bob.front().sprite.texture;
    resizeTo(960, 700);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(frame(), 0);
    EXPECT_EQ(pics.sprites.current.winW, 960);
    EXPECT_EQ(pics.sprites.current.bob.front().sprite.texture, bob);
    EXPECT_EQ(spriteCacheBytes(pics.sprites), bytes);
}

TEST_F(SpriteCacheFrames, PreFadedCopiesAreMadeAsFadesNeedThemWithinTheirRoom) {
    framesUntilWhole();
    ASSERT_FALSE(compositesFades(pics.sprites.current, pics.sprites.fades.bytesLimit)) << "960 wide: copies fit";
    ASSERT_TRUE(pics.sprites.current.faded.empty()) << "no fade drawn yet, no copy made";

    // One hit a quarter into its fade on its frame: one copy, of that frame.
    g.tomatoes = {fadingHit(480, 300, frames - 10, now - 250, now)};
    frame();
    ASSERT_EQ(pics.sprites.current.faded.size(), 1u);
    EXPECT_EQ(pics.sprites.current.faded.front().frame, frames - 10);
    EXPECT_EQ(pics.sprites.current.faded.front().level, (tomatoOpacity(g.tomatoes.front(), now) + 8) / 16);

    // Every fading frame at every level, over many frames: the copies come a
    // few a frame, every one of them fits, and what has no copy yet is still
    // drawn, faded as it is drawn.
    for (int round = 0; round < 60; ++round) {
        g.tomatoes.clear();
        for (int k = 0; k < 14 * 15; ++k)
            g.tomatoes.push_back(fadingHit(300.0f + static_cast<float>(k % 20) * 10, 250, frames - 1 - k % 14,
                                           now - static_cast<std::uint64_t>((k * 37 + round * 11) % 950), now));
        frame();
        EXPECT_LE(static_cast<std::size_t>(fadedBytes(pics.sprites.current.faded)), pics.sprites.fades.bytesLimit)
            << "round " << round;
    }
    EXPECT_GT(pics.sprites.current.faded.size(), static_cast<std::size_t>(kFadeFramesFromEnd * kFadeCopies / 2));
    const auto [plain, fast] = plainAndPrepared(395, 250);
    EXPECT_NEAR(fast.r, plain.r, 8);
    EXPECT_NEAR(fast.g, plain.g, 8);
}

TEST_F(SpriteCacheFrames, WhereTheCopiesDoNotFitFadesAreCompositedInsteadOfCopied) {
    // Room for a few copies only, as a 3840-pixel-wide window has for its
    // 164 MB of them: no copy is made, the stack of fades is composited.
    pics.sprites.fades.bytesLimit = 400'000;
    g.tomatoes = {settledMiss(100, 100, frames)};
    framesUntilWhole();
    ASSERT_TRUE(compositesFades(pics.sprites.current, pics.sprites.fades.bytesLimit));
    for (int round = 0; round < 10; ++round) {
        g.tomatoes.clear();
        for (int k = 0; k < 14 * 15; ++k)
            g.tomatoes.push_back(fadingHit(300.0f + static_cast<float>(k % 20) * 10, 250, frames - 1 - k % 14,
                                           now - static_cast<std::uint64_t>((k * 37 + round * 11) % 950), now));
        frame();
        EXPECT_TRUE(pics.sprites.current.faded.empty()) << "round " << round;
    }
    // The run's tiles cover the stack, not the window.
    EXPECT_LT(runsBytes(runs), static_cast<std::size_t>(winW) * winH * 4);
    EXPECT_GT(runsBytes(runs), 0u);
    for (const auto& [x, y] : {std::pair{395, 250}, std::pair{300, 250}, std::pair{480, 260}}) {
        const auto [plain, fast] = plainAndPrepared(x, y);
        EXPECT_NEAR(fast.r, plain.r, 4) << x << "," << y;
        EXPECT_NEAR(fast.g, plain.g, 4) << x << "," << y;
        EXPECT_NEAR(fast.b, plain.b, 4) << x << "," << y;
    }
}

TEST_F(SpriteCacheFrames, TheLayerHoldsTilesOnlyWhereMissesLie) {
    g.tomatoes = {settledMiss(100, 100, frames)};
    framesUntilWhole();
    const SettledLayer& layer = pics.sprites.current.layer;
    ASSERT_EQ(layer.bakedMisses, 1);
    EXPECT_GE(layer.grid.tiles.size(), 1u);
    EXPECT_LE(layer.grid.tiles.size(), 4u) << "a sprite spans at most four tiles";

    g.tomatoes.push_back(settledMiss(900, 500, frames));
    frame();
    EXPECT_EQ(layer.bakedMisses, 2);
    EXPECT_LE(layer.grid.tiles.size(), 8u) << "two corners, not the window between them";
    const std::size_t tileBytes = static_cast<std::size_t>(kLayerTileSize) * kLayerTileSize * 4;
    EXPECT_LT(layer.grid.tiles.size() * tileBytes, static_cast<std::size_t>(winW) * winH * 4 / 2);
}

// Copies fit where every copy of every level takes no more than the room
// for them, to the byte; one byte less and the fades are composited.
TEST_F(SpriteCacheFrames, FadesAreCompositedFromTheFirstByteTheCopiesWouldTakeOverTheirRoom) {
    framesUntilWhole();
    const PictureSet& set = pics.sprites.current;
    std::size_t copies = 0;
    for (const OpaquePixels& pixels : set.opaque) copies += pixels.argb.size() * 4 * kFadeCopies;
    ASSERT_GT(copies, 0u);
    EXPECT_FALSE(compositesFades(set, copies)) << "the copies fit exactly";
    EXPECT_TRUE(compositesFades(set, copies - 1));
    EXPECT_FALSE(compositesFades(set, copies + 1));
}

// A set that could not be made is remembered by the width and the scale it
// was for: not asked for again at them, asked for at once at another scale.
TEST_F(SpriteCacheFrames, ASetThatFailedIsRememberedByWidthAndScale) {
    // A picture the renderer cannot draw: a texture of another renderer.
    SDL_Window* other = SDL_CreateWindow("another renderer", 16, 16, SDL_WINDOW_HIDDEN);
    ASSERT_NE(other, nullptr) << SDL_GetError();
    SDL_Renderer* otherRenderer = SDL_CreateRenderer(other, "software");
    ASSERT_NE(otherRenderer, nullptr) << SDL_GetError();
    SDL_Texture* foreign = SDL_CreateTexture(otherRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 8, 8);
    ASSERT_NE(foreign, nullptr) << SDL_GetError();
    const Layout l = startLayout();
    const auto tried = [&](int width, float scale) {
        SpriteSources sources = spriteSources(pics, l, scale);
        sources.bob = {foreign};
        SDL_ClearError();
        EXPECT_FALSE(prepareSpritesNow(pics.sprites, sources, g.tomatoes, now, width, scale));
        return std::string(SDL_GetError()).find("renderer") != std::string::npos;
    };
    EXPECT_TRUE(tried(960, 1.0f)) << "the first attempt asks the renderer";
    EXPECT_FALSE(tried(960, 1.0f)) << "a failed width and scale are not tried again";
    EXPECT_TRUE(tried(960, 2.0f)) << "the same width at another scale is tried";
    EXPECT_FALSE(tried(960, 2.0f));
    EXPECT_TRUE(tried(1000, 2.0f)) << "another width at that scale is tried";
    SDL_DestroyRenderer(otherRenderer);
    SDL_DestroyWindow(other);
}

// A set being made that composites its fades needs no copies: the old set's
// go as soon as the new set's splat sprites are made, not once it is whole,
// so that the two are never held together.
TEST_F(SpriteCacheFrames, TheOldSetsCopiesGoWhileASetThatCompositesIsMade) {
    // Room for the copies of a 960-pixel-wide set, not for those of a wider one.
    g.tomatoes.clear();
    for (int k = 0; k < 14; ++k) g.tomatoes.push_back(fadingHit(300.0f + 20.0f * k, 250, frames - 1 - k, now, now));
    framesUntilWhole();
    std::size_t copies960 = 0;
    for (const OpaquePixels& pixels : pics.sprites.current.opaque) copies960 += pixels.argb.size() * 4 * kFadeCopies;
    pics.sprites.fades.bytesLimit = copies960 + copies960 / 10;
    frame();
    ASSERT_FALSE(compositesFades(pics.sprites.current, pics.sprites.fades.bytesLimit));
    ASSERT_FALSE(pics.sprites.current.faded.empty()) << "the fades made their copies";

    // Many settled misses: baking them into the new set's layer takes steps
    // of their own after its sprites are made.
    g.tomatoes.clear();
    for (int k = 0; k < 400; ++k)
        g.tomatoes.push_back(settledMiss(static_cast<float>(40 + (k * 53) % 1200), static_cast<float>(40 + (k * 29) % 650), frames));
    resizeTo(1280, 720);
    bool sawSpritesMadeAndSetNotWhole = false;
    for (int i = 0; i < 500 && pics.sprites.current.winW != 1280; ++i) {
        frame();
        const PictureSet& next = pics.sprites.next;
        if (next.winW == 1280 && next.splats.size() == pics.splatFrames.size()) {
            sawSpritesMadeAndSetNotWhole = true;
            ASSERT_TRUE(compositesFades(next, pics.sprites.fades.bytesLimit)) << "the wider set composites";
            EXPECT_TRUE(pics.sprites.current.faded.empty()) << "the old copies stayed while the new set was made";
        }
    }
    EXPECT_TRUE(sawSpritesMadeAndSetNotWhole) << "the layer was baked in the same step as the sprites";
    EXPECT_EQ(pics.sprites.current.winW, 1280);
}

}  // namespace
