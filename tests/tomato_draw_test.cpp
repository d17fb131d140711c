// How tomatoes look: the sprite size, the fade by pixels, the shared
// texture's opacity put back, the fallback square, and faded hits that draw
// nothing and so may leave the list; the pictures prepared for drawing
// leave the renderer and the frames as they were.
#include "app/frame.h"
#include "render/tomatoes_draw.h"
#include "ui/layout.h"
#include "render/text.h"
#include "test_support.h"
#include "render/sprite_cache.h"
#include "world/tomato.h"
#include "world/tomatoes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr SDL_Color kWhite{255, 255, 255, 255};
constexpr SDL_Color kInk{200, 0, 0, 255};

// A one-frame animation: a solid 40 x 20 block of kInk.
class TomatoDraw : public HeadlessSdl {
protected:
    void SetUp() override {
        HeadlessSdl::SetUp();
        block = solidTexture(kInk, 40, 20);
        useSplatFrames(g, pics, {block}, 40);
        clearTo(kWhite);
    }
    void TearDown() override {
        releaseSpriteCache(pics.sprites);
        SDL_DestroyTexture(block);
        HeadlessSdl::TearDown();
    }
    // Draws the tomatoes, from pictures prepared for winW first when asked:
    // both ways must look the same.
    void draw(std::uint64_t now, int winW, bool prepared) {
        if (prepared) {
            ASSERT_TRUE(prepareSpritesNow(pics.sprites, SpriteSources{{}, {0, 0}, &pics.splatFrames}, g.tomatoes, now, winW));
        }
        drawTomatoesPrepared(g.tomatoes, pics, runs, now, winW);
    }
    SDL_Texture* block = nullptr;
    Game g = freshGame(0);
    Pictures pics;
};


}  // namespace

TEST_F(TomatoDraw, SpriteIsCentredAndSizedFromTheWindowWidth) {
    g.tomatoes.push_back(tomatoAt(300, 200, TomatoPhase::OnBob));
    for (bool prepared : {false, true}) {
        clearTo(kWhite);
        draw(0, 1000, prepared);  // width 160, height 80 from the 2:1 frame
        EXPECT_TRUE(sameColor(readPixel(221, 161), kInk)) << prepared;
        EXPECT_TRUE(sameColor(readPixel(378, 238), kInk)) << prepared;
        EXPECT_TRUE(sameColor(readPixel(218, 200), kWhite)) << prepared;
        EXPECT_TRUE(sameColor(readPixel(300, 158), kWhite)) << prepared;
        EXPECT_TRUE(sameColor(readPixel(300, 242), kWhite)) << prepared;
    }
}

TEST_F(TomatoDraw, FadeByPixelsAndTheSharedTextureIsLeftOpaque) {
    g.tomatoes.push_back(fadingHit(200, 200, 0, 1000));
    g.tomatoes.push_back(tomatoAt(500, 200, TomatoPhase::OnBob));  // the same texture, not fading, drawn after
    for (bool prepared : {false, true}) {
        clearTo(kWhite);
        draw(1500, 960, prepared);
        // Half way through the fade: opacity 127 over white (a pre-faded
        // copy at the nearest step, 128).
        const SDL_Color half = readPixel(200, 200);
        EXPECT_NEAR(half.r, 227, 1) << prepared;
        EXPECT_NEAR(half.g, 128, 1) << prepared;
        EXPECT_TRUE(sameColor(readPixel(500, 200), kInk)) << "the next tomato is drawn opaque";
        Uint8 alpha = 0;
        SDL_GetTextureAlphaMod(block, &alpha);
        EXPECT_EQ(alpha, 255);

        clearTo(kWhite);
        draw(2001, 960, prepared);
        EXPECT_TRUE(sameColor(readPixel(200, 200), kWhite)) << "a finished fade draws nothing";
    }
    EXPECT_EQ(pics.sprites.current.faded.size(), 1u) << "one copy, made for the one fade drawn";
}

TEST_F(TomatoDraw, WithoutFramesEveryTomatoIsARedSquare) {
    pics.splatFrames.clear();
    g.tomatoes.push_back(fadingHit(100, 100, 0, 0));
    drawTomatoesPrepared(g.tomatoes, pics, runs, 5000, 960);
    EXPECT_TRUE(sameColor(readPixel(90, 90), kFallbackColor));
    EXPECT_TRUE(sameColor(readPixel(109, 109), kFallbackColor));
    EXPECT_TRUE(sameColor(readPixel(110, 100), kWhite));
    EXPECT_TRUE(sameColor(readPixel(100, 89), kWhite));
}

TEST_F(TomatoDraw, DroppingFadedHitsChangesNoPixel) {
    // A hit thrown at Bob's body, played until its fade is over.
    const Layout l = computeLayout(960, 540, false, false);
    launchTomato(g.tomatoes, SDL_FPoint{430, 320}, SDL_FPoint{436, 326}, 0, SDL_FRect{g.bob.bobX, l.bobY, l.bobW, l.bobH});
    launchTomato(g.tomatoes, SDL_FPoint{60, 400}, SDL_FPoint{80, 80}, 0, SDL_FRect{g.bob.bobX, l.bobY, l.bobW, l.bobH});  // a miss that stays
    Tomato kept;
    std::uint64_t now = 0;
    while (g.tomatoes.size() == 2 && now < 5000) {
        kept = g.tomatoes[0];
        updateTomatoesOf(g, now += 8, 0.008f, l);
    }
    ASSERT_EQ(g.tomatoes.size(), 1u) << "the faded hit left the list";
    ASSERT_TRUE(hasScored(kept));

    // The frame drawn without it is the frame drawn with it.
    clearTo(kWhite);
    drawTomatoesPrepared(g.tomatoes, pics, runs, now, 960);
    const std::vector<Uint32> without = screenPixels();
    Game with = g;
    with.tomatoes.insert(with.tomatoes.begin(), kept);
    clearTo(kWhite);
    drawTomatoesPrepared(with.tomatoes, pics, runs, now, 960);
    EXPECT_TRUE(screenPixels() == without);
}

TEST_F(TomatoDraw, PreparingThePicturesLeavesTheRendererAndFramesAsTheyWere) {
    // The first draw scales the frame through a render target of its own
    // and bakes a settled miss; the next draw at another width does it again.
    g.tomatoes.push_back(settledMiss(300, 200, 1));
    for (int winW : {960, 1000}) {
        SDL_SetRenderDrawColor(gRenderer, 12, 34, 56, 78);
        draw(0, winW, true);
        EXPECT_EQ(SDL_GetRenderTarget(gRenderer), nullptr) << winW;
        Uint8 r = 0, gr = 0, b = 0, a = 0;
        SDL_GetRenderDrawColor(gRenderer, &r, &gr, &b, &a);
        EXPECT_TRUE(r == 12 && gr == 34 && b == 56 && a == 78) << winW;
        SDL_BlendMode mode = SDL_BLENDMODE_NONE;
        SDL_GetTextureBlendMode(block, &mode);
        EXPECT_EQ(mode, SDL_BLENDMODE_BLEND) << winW;
        EXPECT_EQ(pics.sprites.current.layer.bakedMisses, 1) << winW;
        EXPECT_EQ(pics.sprites.current.winW, winW);
    }
    EXPECT_TRUE(sameColor(readPixel(300, 200), kInk)) << "the settled miss is drawn";
    releaseSpriteCache(pics.sprites);
    EXPECT_TRUE(pics.sprites.current.splats.empty());
    EXPECT_TRUE(pics.sprites.current.layer.grid.tiles.empty());
}
