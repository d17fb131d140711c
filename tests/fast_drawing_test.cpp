// The fast drawing of Bob and the tomatoes (pictures scaled once, trimmed,
// pre-faded, settled tomatoes in one layer) held against the straightforward
// drawing: Bob's picture scaled at draw time and every tomato's frame
// scaled and alpha-modulated, drawn in launch order. Busy scenes with the
// real pictures, the layer kept right while the list changes, and a resized
// window.
//
// PELTERWICK_PIXEL_DUMP=<folder> saves each compared pair as PNGs there.
#include "app/frame.h"
#include "render/tomatoes_draw.h"
#include "render/kids_draw.h"
#include "render/bob_draw.h"
#include "world/game.h"
#include "ui/layout.h"
#include "render/text.h"
#include "test_support.h"
#include "world/bob.h"
#include "world/kids.h"
#include "render/sprite_cache.h"
#include "world/tomato.h"
#include "world/tomatoes.h"

#include <SDL3_image/SDL_image.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr SDL_Color kWhite{255, 255, 255, 255};
constexpr int kChannelTolerance = 8;        // a pixel differs when a channel is off by more
constexpr double kDifferingShareLimit = 0.001;  // of all pixels

// The straightforward drawing of the world.
void drawWorldPlainly(const Game& g, Pictures& pics, const Layout& l, std::uint64_t now) {
    clearTo(kWhite);
    SDL_Texture* bob = now - g.bob.bobLastEat < kBobEatShowMs ? pics.bobEatTexture : pics.bobIdleTexture;
    const SDL_FRect bobRect{g.bob.bobX, l.bobY, l.bobW, l.bobH};
    SDL_RenderTexture(gRenderer, bob, nullptr, &bobRect);
    drawHelpers(g.helpers, g.progress.helperCount, now, windowSize(l));
    drawTomatoesFromFrames(g.tomatoes, pics.splatFrames, now, l.winW);
}

// The game's own drawing of the same world, from pictures prepared for it.
void drawWorldFast(const Game& g, Pictures& pics, FadeRuns& runs, const Layout& l, std::uint64_t now) {
    EXPECT_TRUE(prepareSpritesNow(pics.sprites, spriteSources(pics, l), g.tomatoes, now, l.winW));
    clearTo(kWhite);
    drawBob(g.bob, pics, now, bobRect(g.bob.bobX, l));
    drawHelpers(g.helpers, g.progress.helperCount, now, windowSize(l));
    drawTomatoesPrepared(g.tomatoes, pics, runs, now, l.winW);
}

struct Comparison {
    long pixels = 0;     // in the frame
    long differing = 0;  // with a channel off by more than kChannelTolerance
    long notWhite = 0;   // in the plain picture: how busy the scene is
    int worst = 0;       // largest channel difference
};

Comparison compare(SDL_Surface* plain, SDL_Surface* fast) {
    Comparison c;
    for (int y = 0; y < plain->h; ++y) {
        const auto* p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(plain->pixels) + y * plain->pitch);
        const auto* f = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(fast->pixels) + y * fast->pitch);
        for (int x = 0; x < plain->w; ++x) {
            int off = 0;
            for (int shift = 0; shift < 24; shift += 8)
                off = std::max(off, std::abs(static_cast<int>((p[x] >> shift) & 0xFF) -
                                             static_cast<int>((f[x] >> shift) & 0xFF)));
            ++c.pixels;
            if (off > kChannelTolerance) ++c.differing;
            if ((p[x] & 0xFFFFFF) != 0xFFFFFF) ++c.notWhite;
            c.worst = std::max(c.worst, off);
        }
    }
    return c;
}

// Draws the world both ways and compares the two pictures.
Comparison drawBothWays(const Game& g, Pictures& pics, FadeRuns& runs, const Layout& l, std::uint64_t now,
                        const std::string& name) {
    drawWorldPlainly(g, pics, l, now);
    SDL_Surface* plain = readScreen();
    drawWorldFast(g, pics, runs, l, now);
    SDL_Surface* fast = readScreen();
    Comparison c;
    if (plain && fast && plain->w == fast->w && plain->h == fast->h) c = compare(plain, fast);
    if (const char* dir = std::getenv("PELTERWICK_PIXEL_DUMP")) {
        IMG_SavePNG(plain, (std::string(dir) + "/" + name + "-plain.png").c_str());
        IMG_SavePNG(fast, (std::string(dir) + "/" + name + "-fast.png").c_str());
    }
    SDL_DestroySurface(plain);
    SDL_DestroySurface(fast);
    std::printf("%s: %ld of %ld pixels differ by more than %d, worst by %d\n", name.c_str(), c.differing,
                c.pixels, kChannelTolerance, c.worst);
    return c;
}

void expectAlike(const Comparison& c, const char* what) {
    ASSERT_GT(c.pixels, 0) << what << ": nothing was compared";
    EXPECT_LE(static_cast<double>(c.differing), kDifferingShareLimit * static_cast<double>(c.pixels))
        << what << ": " << c.differing << " of " << c.pixels << " pixels differ, worst by " << c.worst;
}

// The real pictures and splat animation, with the game's world on top.
class FastDrawing : public GamePicturesSdl {
protected:
    void playAndCompare(std::size_t copiesLimit, const std::string& name);

    Tomato miss(float x, float y, bool settled) {
        if (settled) return settledMiss(x, y, frames);
        Tomato t = tomatoAt(x, y, TomatoPhase::Flying);
        t.missed = true;
        return t;
    }
    Tomato hit(float x, float y, int frameIndex, std::uint64_t fadeStartedAt) {
        return fadingHit(x, y, frameIndex, fadeStartedAt);
    }
};

}  // namespace

TEST_F(FastDrawing, BusySceneLooksTheSameAtTwoWindowSizes) {
    const std::uint64_t now = 60000;
    g.bob.bobX = 140;
    g.progress.helperCount = 24;
    for (int i = 0; i < g.progress.helperCount; ++i) g.helpers.push_back(Helper{now + 1000, i % 3 == 0 ? now + 100 : 0});

    // Old misses all over the window, some half outside it, with a hit
    // whose fade is over among them.
    for (int i = 0; i < 240; ++i) {
        const float row = static_cast<float>(i / 26);
        g.tomatoes.push_back(miss(-30.0f + 41.3f * static_cast<float>(i % 26), i < 208 ? -20.0f + 25.0f * row : 530.0f, true));
        if (i == 120) g.tomatoes.push_back(hit(480, 330, frames - 1, now - 5000));
    }
    // Hits fading at many opacities on Bob's body.
    for (int k = 0; k < 40; ++k)
        g.tomatoes.push_back(hit(470.0f + 4.0f * static_cast<float>(k % 10), 300.0f + 9.0f * static_cast<float>(k / 10),
                                 frames - 1 - k % std::min(frames, kFadeFramesFromEnd), now - 25 * static_cast<std::uint64_t>(k)));
    // A deep stack of kids' hits on one spot: every frame, faded or not.
    for (int k = 0; k < 150; ++k) {
        Tomato t = hit(480, 340, k % frames, now - 7 * static_cast<std::uint64_t>(k));
        if (k % 3 == 0) t.phase = TomatoPhase::OnBob;
        g.tomatoes.push_back(t);
    }
    // New misses still flying or splatting, over the old ones, and a settled
    // miss after them that must stay above them.
    for (int k = 0; k < 30; ++k) {
        Tomato t = miss(100.0f + 25.0f * static_cast<float>(k), 120.0f + 3.0f * static_cast<float>(k), k % 2 == 0);
        t.animDone = false;
        t.frameIndex = k % frames;
        g.tomatoes.push_back(t);
    }
    g.tomatoes.push_back(miss(200, 130, true));

    Layout l = computeLayout(960, 540, false, false);
    const Comparison small = drawBothWays(g, pics, runs, l, now, "busy-960");
    expectAlike(small, "960 x 540");
    EXPECT_GT(small.notWhite, small.pixels / 4) << "the scene should be busy";
    EXPECT_EQ(pics.sprites.current.layer.bakedMisses, 240) << "the settled front is drawn as one layer";

    // The player makes the window bigger: pictures and layer follow.
    SDL_SetWindowSize(window, 1280, 720);
    SDL_SyncWindow(window);
    int outW = 0, outH = 0;
    SDL_GetCurrentRenderOutputSize(gRenderer, &outW, &outH);
    ASSERT_EQ(outW, 1280);
    ASSERT_EQ(outH, 720);
    l = computeLayout(1280, 720, false, false);
    const Comparison big = drawBothWays(g, pics, runs, l, now, "busy-1280");
    expectAlike(big, "1280 x 720");
    EXPECT_EQ(pics.sprites.current.winW, 1280);
    EXPECT_EQ(pics.sprites.current.layer.bakedMisses, 240);
}

TEST_F(FastDrawing, LayerFollowsTheListAsTomatoesSettleAndLeave) {
    const std::uint64_t now = 10000;
    // Launch order: miss A, faded hit H, miss B, fading hit C, miss D on C.
    g.tomatoes = {miss(300, 100, true), hit(310, 110, frames - 1, now - 4000), miss(330, 120, true),
                  hit(350, 130, frames - 1, now - 300), miss(355, 135, true)};
    const Layout l = computeLayout(960, 540, false, false);

    struct Step {
        const char* what;
        void (*change)(std::vector<Tomato>&, std::uint64_t& now);
        int bakedMisses;  // misses in the layer afterwards
    } steps[] = {
        {"first frame: A and B; D waits behind the fading C", [](std::vector<Tomato>&, std::uint64_t&) {}, 2},
        {"the faded hit H leaves the list", [](std::vector<Tomato>& ts, std::uint64_t&) { ts.erase(ts.begin() + 1); }, 2},
        {"C's fade ends: D joins the layer", [](std::vector<Tomato>&, std::uint64_t& t) { t += 800; }, 3},
        {"C leaves the list", [](std::vector<Tomato>& ts, std::uint64_t&) { ts.erase(ts.begin() + 2); }, 3},
        {"a new miss still splatting", [](std::vector<Tomato>& ts, std::uint64_t&) {
             Tomato t = ts.back();
             t.posX = t.targetX = 340;
             t.animDone = false;
             t.frameIndex = 0;
             ts.push_back(t);
         }, 3},
        {"it finishes on the last frame, like the others", [](std::vector<Tomato>& ts, std::uint64_t&) {
             ts.back().animDone = true;
             ts.back().frameIndex = ts.front().frameIndex;
         }, 4},
        {"a miss taken out of the middle rebuilds the layer", [](std::vector<Tomato>& ts, std::uint64_t&) { ts.erase(ts.begin() + 1); }, 3},
        {"a list that starts anew", [](std::vector<Tomato>& ts, std::uint64_t&) {
             Tomato fresh = ts.back();
             fresh.posX = fresh.targetX = 600;
             ts = {fresh};
         }, 1},
    };
    std::uint64_t t = now;
    for (const Step& s : steps) {
        s.change(g.tomatoes, t);
        expectAlike(drawBothWays(g, pics, runs, l, t, "layer"), s.what);
        EXPECT_EQ(pics.sprites.current.layer.bakedMisses, s.bakedMisses) << s.what;
    }
}

// Kids hitting without a break, the player missing now and then, a resize
// half way: the real update, with the picture checked as it goes, its fades
// drawn from pre-faded copies or, where they do not fit, composited.
void FastDrawing::playAndCompare(std::size_t copiesLimit, const std::string& name) {
    ScratchHome home;
    Saves saves;
    pics.sprites.fades.bytesLimit = copiesLimit;
    g.progress.helperCount = 12;
    g.progress.speedUpgrades = 6;
    startGame(g, 0);
    std::uint64_t now = 0;
    int width = 960;
    long lastPixels = 0;                    // in the last pictures compared
    std::size_t fewestTomatoes = SIZE_MAX;  // in the game while its picture was compared
    for (int frame = 1; frame <= 900; ++frame) {
        now += 16;
        if (frame == 450) {
            width = 1100;
            SDL_SetWindowSize(window, width, 540);
            SDL_SyncWindow(window);
        }
        const Layout l = updateFrame(g, saves, now, width, 540).layout;
        if (frame % 9 == 0) {
            const float x = 30.0f + static_cast<float>((frame * 37) % (width - 60));
            throwTomato(g.tomatoes, windowSize(l), SDL_FPoint{x, 100.0f + static_cast<float>(frame % 50)}, now, bobRect(g.bob.bobX, l));
        }
        if (frame % 75 == 0) {
            const Comparison c = drawBothWays(g, pics, runs, l, now, name + "-" + std::to_string(frame));
            expectAlike(c, (name + ", frame " + std::to_string(frame)).c_str());
            lastPixels = c.pixels;
            fewestTomatoes = std::min(fewestTomatoes, g.tomatoes.size());
        }
    }
    // What was compared: tomatoes in every picture (9 in the first, over
    // 100 from the fifth on), and the window at its new size after the resize.
    EXPECT_GE(fewestTomatoes, 5u);
    EXPECT_EQ(lastPixels, 1100L * 540);
    EXPECT_GT(pics.sprites.current.layer.bakedMisses, 50) << "settled misses went into the layer";
}

TEST_F(FastDrawing, PlayedGameStaysTheSameFrameAfterFrame) { playAndCompare(kFadedCopiesBytes, "played"); }

TEST_F(FastDrawing, PlayedGameStaysTheSameWithItsFadesComposited) {
    playAndCompare(100'000, "composited");
    EXPECT_TRUE(pics.sprites.current.faded.empty()) << "no pre-faded copy where they do not fit";
    EXPECT_TRUE(compositesFades(pics.sprites.current, pics.sprites.fades.bytesLimit));
}
