// The game at a display scale above 100%: the arithmetic between logical
// pixels, window units and device pixels; text rendered at the device's
// resolution (a stroke twice as thick at 200%); Bob and the splats prepared
// at their size in device pixels and drawn as the renderer would scale
// them there; clicks in window units reaching the logical buttons; and a
// change of scale while the game runs.
#include "app/app.h"
#include "app/frame.h"
#include "render/bob_draw.h"
#include "render/display_scale.h"
#include "render/sprite_cache.h"
#include "render/text.h"
#include "render/tomatoes_draw.h"
#include "test_support.h"
#include "ui/input.h"
#include "ui/layout.h"
#include "world/bob.h"
#include "world/game.h"
#include "world/tomatoes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <vector>

namespace {

constexpr SDL_Color kWhite{255, 255, 255, 255};
constexpr SDL_Color kPointsInk{210, 55, 85, 255};  // the HUD's points line

struct ScaleCase {
    const char* platform;
    WindowScale scale;
    SDL_Point windowUnits;  // of a window showing 960 x 540 logical pixels
};

// X11 and Windows size windows in pixels; Wayland (with high pixel density)
// and macOS in logical units.
const ScaleCase kScaleCases[] = {
    {"100%", {1.0f, 1.0f}, {960, 540}},
    {"X11 at 125%", {1.25f, 1.0f}, {1200, 675}},
    {"X11 at 150%", {1.5f, 1.0f}, {1440, 810}},
    {"X11 at 200%", {2.0f, 1.0f}, {1920, 1080}},
    {"Wayland at 125%", {1.25f, 1.25f}, {960, 540}},
    {"Wayland at 200%", {2.0f, 2.0f}, {960, 540}},
};

TEST(DisplayScale, WindowUnitsAndLogicalPixels) {
    for (const ScaleCase& c : kScaleCases) {
        SCOPED_TRACE(c.platform);
        const SDL_Point units = windowSizeFor(SDL_Point{960, 540}, c.scale);
        EXPECT_EQ(units.x, c.windowUnits.x);
        EXPECT_EQ(units.y, c.windowUnits.y);
        EXPECT_EQ(windowUnitsToLogical(c.windowUnits.x, c.scale), 960);
        EXPECT_EQ(windowUnitsToLogical(c.windowUnits.y, c.scale), 540);
        // The pointer at the window's far corner is at the layout's far corner.
        const SDL_FPoint p = logicalPointer(static_cast<float>(c.windowUnits.x), static_cast<float>(c.windowUnits.y),
                                            logicalPerWindowUnit(c.scale));
        EXPECT_FLOAT_EQ(p.x, 960.0f);
        EXPECT_FLOAT_EQ(p.y, 540.0f);
    }
    // Before there is a window, the display's content scale is the window's
    // where windows are sized in pixels, and 1 where they are not.
    EXPECT_EQ(initialWindowSize({960, 540}, 2.0f).x, 1920);
    EXPECT_EQ(initialWindowSize({960, 540}, 1.5f).y, 810);
    EXPECT_EQ(initialWindowSize({960, 540}, 1.0f).x, 960);
    EXPECT_EQ(initialWindowSize({960, 540}, 0.0f).x, 960) << "a scale SDL could not tell counts as 1";
    // A logical size that does not divide evenly is rounded, never lost.
    EXPECT_EQ(windowUnitsToLogical(1441, WindowScale{1.5f, 1.0f}), 961);
    EXPECT_EQ(windowUnitsToLogical(0, WindowScale{2.0f, 1.0f}), 0);
    // At 100% a pointer position is passed on exactly.
    EXPECT_EQ(logicalPointer(877.3f, 34.7f, logicalPerWindowUnit(WindowScale{})).x, 877.3f);
}

TEST(DisplayScale, DeviceRectAndPosition) {
    const SDL_FRect r = deviceRect(SDL_FRect{530, 12, 100, 44}, 1.5f);
    EXPECT_FLOAT_EQ(r.x, 795.0f);
    EXPECT_FLOAT_EQ(r.y, 18.0f);
    EXPECT_FLOAT_EQ(r.w, 150.0f);
    EXPECT_FLOAT_EQ(r.h, 66.0f);
    EXPECT_EQ(devicePosition(300.5f, 1.0f), 300.5f) << "at 100% a position goes to the renderer as it is";
    EXPECT_EQ(devicePosition(15.0f, 1.5f), 22.0f) << "elsewhere on the whole device pixel below it";
    EXPECT_EQ(devicePosition(300.5f, 2.0f), 601.0f);
}

// Coverage of the HUD's points ink in a pixel on white: 0 for white, 1 for
// the full colour, read from the green channel.
double inkCoverage(Uint32 argb) {
    const int g = static_cast<int>((argb >> 8) & 0xFF);
    return std::clamp((255.0 - g) / (255.0 - kPointsInk.g), 0.0, 1.0);
}

// The thickness of the T's bar at the start of "TOMATO POINTS", in device
// pixels: the ink summed down columns a little right of the bar's left end
// (left of the stem), averaged.
double tBarThickness(const std::vector<Uint32>& px, int w, int h, float scale) {
    int left = w;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inkCoverage(px[static_cast<std::size_t>(y) * w + x]) > 0.5) left = std::min(left, x);
    if (left == w) return 0;
    double sum = 0;
    int columns = 0;
    for (int x = left + static_cast<int>(1 * scale); x <= left + static_cast<int>(2 * scale); ++x, ++columns)
        for (int y = 0; y < h; ++y) sum += inkCoverage(px[static_cast<std::size_t>(y) * w + x]);
    return sum / columns;
}

// The HUD's first line drawn at scale into a target of the device's size;
// returns the T bar's thickness in device pixels.
double hudStrokeAt(float scale) {
    SDL_SetRenderScale(gRenderer, scale, scale);
    useTextScale(scale);
    clearTo(kWhite);
    drawText(15, 12, "TOMATO POINTS: 0", kPointsInk);
    // The line's logical box: x 15 on, y 12 to 34.
    const int x = static_cast<int>(15 * scale), y = static_cast<int>(12 * scale);
    const int w = static_cast<int>(40 * scale), h = static_cast<int>(22 * scale);
    SDL_SetRenderScale(gRenderer, 1, 1);
    std::vector<Uint32> all = screenPixels();
    int targetW = 0, targetH = 0;
    SDL_GetCurrentRenderOutputSize(gRenderer, &targetW, &targetH);
    std::vector<Uint32> box;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) box.push_back(all[static_cast<std::size_t>(y + j) * targetW + x + i]);
    return tBarThickness(box, w, h, scale);
}

class ScaledText : public HeadlessSdl {};

TEST_F(ScaledText, StrokeThicknessFollowsTheScale) {
    resize(1920, 1080);
    const double at100 = hudStrokeAt(1.0f);
    const double at150 = hudStrokeAt(1.5f);
    const double at200 = hudStrokeAt(2.0f);
    std::printf("T bar: %.2f px at 100%%, %.2f at 150%%, %.2f at 200%%\n", at100, at150, at200);
    ASSERT_GT(at100, 0.5);
    EXPECT_NEAR(at150 / at100, 1.5, 0.2);
    EXPECT_NEAR(at200 / at100, 2.0, 0.25);
}

TEST_F(ScaledText, RenderedAtTheScaleAndDrawnAtItsLogicalSize) {
    resize(1920, 1080);
    useTextScale(1.0f);
    drawText(15, 12, "SHOP", kPointsInk);
    const CachedText at1 = gTextCache.entries.at(textCacheKey("SHOP", kPointsInk));
    EXPECT_EQ(TTF_GetFontSize(gFont), kFontPointSize);

    // A new scale empties the cache; its texts are rendered at 36 pt.
    SDL_SetRenderScale(gRenderer, 2, 2);
    useTextScale(2.0f);
    EXPECT_TRUE(gTextCache.entries.empty());
    clearTo(kWhite);
    drawText(15, 12, "SHOP", kPointsInk);
    EXPECT_EQ(TTF_GetFontSize(gFont), 2 * kFontPointSize);
    const CachedText& at2 = gTextCache.entries.at(textCacheKey("SHOP", kPointsInk));
    float pixelsW = 0, pixelsH = 0;
    SDL_GetTextureSize(at2.texture, &pixelsW, &pixelsH);
    EXPECT_NEAR(pixelsW, 2 * at1.w, 4) << "twice as many pixels across";
    EXPECT_NEAR(at2.w, at1.w, 2) << "the same logical width";
    EXPECT_NEAR(at2.h, at1.h, 1);
    EXPECT_FLOAT_EQ(at2.w, pixelsW / 2);
    // Nothing drawn after the text is left at another scale.
    float sx = 0, sy = 0;
    SDL_GetRenderScale(gRenderer, &sx, &sy);
    EXPECT_EQ(sx, 2.0f);
    // The texture lands one to one at (30, 24): its top-left ink is inside
    // the device box and nothing is drawn left of x 30 or above y 24.
    SDL_SetRenderScale(gRenderer, 1, 1);
    bool inkOutside = false, inkInside = false;
    const std::vector<Uint32> px = screenPixels();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool ink = (px[static_cast<std::size_t>(y) * 1920 + x] & 0xFFFFFF) != 0xFFFFFF;
            if (ink && (x < 30 || y < 24)) inkOutside = true;
            if (ink && x >= 30 && y >= 24) inkInside = true;
        }
    EXPECT_TRUE(inkInside);
    EXPECT_FALSE(inkOutside);

    // Back to 100%: the cache is made again at 18 pt.
    SDL_SetRenderScale(gRenderer, 1, 1);
    useTextScale(1.0f);
    drawText(15, 12, "SHOP", kPointsInk);
    EXPECT_EQ(TTF_GetFontSize(gFont), kFontPointSize);
    EXPECT_EQ(gTextCache.entries.at(textCacheKey("SHOP", kPointsInk)).w, at1.w);
}

// The game's pictures, drawn into a target of the device's size at 200%.
class ScaledPictures : public GamePicturesSdl {
protected:
    static constexpr float kScale = 2.0f;
    void SetUp() override {
        GamePicturesSdl::SetUp();
        if (HasFatalFailure()) return;
        target = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1920, 1080);
        ASSERT_NE(target, nullptr) << SDL_GetError();
        SDL_SetRenderTarget(gRenderer, target);
    }
    void TearDown() override {
        SDL_SetRenderTarget(gRenderer, nullptr);
        if (target) SDL_DestroyTexture(target);
        GamePicturesSdl::TearDown();
    }

    // A busy world: Bob, misses settled and in flight, a hit fading.
    void busyWorld() {
        g.bob.bobX = 140;
        g.bob.bobLastEat = 0;
        for (int i = 0; i < 12; ++i)
            g.tomatoes.push_back(settledMiss(60.0f + 70.0f * static_cast<float>(i), 90.0f + 9.0f * static_cast<float>(i % 4), frames));
        g.tomatoes.push_back(tomatoAt(700, 160, TomatoPhase::Flying, 3));
        g.tomatoes.push_back(fadingHit(480, 330, frames - 3, 5000));
    }

    // The world as the renderer draws it at the device's pixels straight
    // from the original pictures, every one scaled as it is drawn.
    void drawPlainly(const Layout& l, std::uint64_t now) {
        SDL_SetRenderScale(gRenderer, kScale, kScale);
        clearTo(kWhite);
        SDL_Texture* bob = bobEating(g.bob, now) ? pics.bobEatTexture : pics.bobIdleTexture;
        const SDL_FRect rect = bobRect(g.bob.bobX, l);
        SDL_RenderTexture(gRenderer, bob, nullptr, &rect);
        drawTomatoesFromFrames(g.tomatoes, pics.splatFrames, now, l.winW);
    }

    // The game's own drawing from pictures prepared at the device's size.
    void drawFast(const Layout& l, std::uint64_t now) {
        ASSERT_TRUE(prepareSpritesNow(pics.sprites, spriteSources(pics, l, kScale), g.tomatoes, now, l.winW, kScale));
        SDL_SetRenderScale(gRenderer, kScale, kScale);
        clearTo(kWhite);
        drawBob(g.bob, pics, now, bobRect(g.bob.bobX, l), kScale);
        drawTomatoesPrepared(g.tomatoes, pics, runs, now, l.winW, kScale);
    }

    SDL_Texture* target = nullptr;
};

TEST_F(ScaledPictures, PreparedAtTheirSizeInDevicePixels) {
    const Layout l = computeLayout(960, 540, false, false);
    ASSERT_TRUE(prepareSpritesNow(pics.sprites, spriteSources(pics, l, kScale), g.tomatoes, 0, 960, kScale));
    const PictureSet& set = pics.sprites.current;
    EXPECT_EQ(set.winW, 960);
    EXPECT_EQ(set.scale, kScale);
    ASSERT_EQ(set.bob.size(), 2u);
    EXPECT_EQ(set.bob[0].drawnW, 1344) << "Bob is 672 logical pixels wide";
    EXPECT_EQ(set.bob[0].drawnH, 756);
    ASSERT_EQ(set.splats.size(), static_cast<std::size_t>(frames));
    EXPECT_EQ(set.splats[0].drawnW, static_cast<int>(spriteWidth(960) * kScale));
    EXPECT_EQ(set.splats[0].drawnW, 307);

    // The same width at 100% is another set, at half the size.
    ASSERT_TRUE(prepareSpritesNow(pics.sprites, spriteSources(pics, l, 1.0f), g.tomatoes, 0, 960, 1.0f));
    EXPECT_EQ(pics.sprites.current.scale, 1.0f);
    EXPECT_EQ(pics.sprites.current.bob[0].drawnW, 672);
    EXPECT_EQ(pics.sprites.current.splats[0].drawnW, 153);
}

TEST_F(ScaledPictures, DrawnLikeTheRendererAtTheDevicesResolution) {
    busyWorld();
    const Layout l = computeLayout(960, 540, false, false);
    const std::uint64_t now = 5400;
    drawPlainly(l, now);
    SDL_Surface* plain = readScreen();
    drawFast(l, now);
    SDL_Surface* fast = readScreen();
    ASSERT_TRUE(plain && fast);
    ASSERT_EQ(plain->w, 1920);
    long differing = 0, ink = 0;
    for (int y = 0; y < plain->h; ++y) {
        const auto* p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(plain->pixels) + y * plain->pitch);
        const auto* f = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(fast->pixels) + y * fast->pitch);
        for (int x = 0; x < plain->w; ++x) {
            int off = 0;
            for (int shift = 0; shift < 24; shift += 8)
                off = std::max(off, std::abs(static_cast<int>((p[x] >> shift) & 0xFF) - static_cast<int>((f[x] >> shift) & 0xFF)));
            if (off > 8) ++differing;
            if ((p[x] & 0xFFFFFF) != 0xFFFFFF) ++ink;
        }
    }
    SDL_DestroySurface(plain);
    SDL_DestroySurface(fast);
    std::printf("%ld of %d pixels differ, %ld not white\n", differing, 1920 * 1080, ink);
    EXPECT_GT(ink, 200000) << "a busy scene";
    EXPECT_LE(differing, 1920 * 1080 / 1000);
}

TEST_F(ScaledPictures, ANewScaleKeepsDrawingWhileItsPicturesAreMade) {
    busyWorld();
    const Layout l = computeLayout(960, 540, false, false);
    ASSERT_TRUE(prepareSpritesNow(pics.sprites, spriteSources(pics, l, 1.0f), g.tomatoes, 5000, 960, 1.0f));
    // The display goes to 200%: every frame shows Bob, from the pictures
    // made at 100% until those for 200% are whole.
    const SDL_Rect bobBox{static_cast<int>(g.bob.bobX * kScale), static_cast<int>(l.bobY * kScale),
                          static_cast<int>(l.bobW * kScale), static_cast<int>(l.bobH * kScale)};
    std::uint64_t now = 5000;
    int framesBefore = 0;
    for (; now < 8000 && pics.sprites.current.scale != kScale; now += 8, ++framesBefore) {
        const FrameStep frame{now, 0.0f, kScale, l, false};
        prepareFrame(pics, g, frame);
        drawFrame(g, pics, runs, frame);
        SDL_SetRenderScale(gRenderer, 1, 1);
        SDL_Surface* shot = SDL_RenderReadPixels(gRenderer, &bobBox);
        ASSERT_NE(shot, nullptr);
        SDL_Surface* argb = SDL_ConvertSurface(shot, SDL_PIXELFORMAT_ARGB8888);
        SDL_DestroySurface(shot);
        long bobPixels = 0;
        for (int y = 0; y < argb->h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
            for (int x = 0; x < argb->w; ++x) bobPixels += (row[x] & 0xFFFFFF) != 0xFFFFFF;
        }
        SDL_DestroySurface(argb);
        ASSERT_GT(bobPixels, 40000) << "frame " << framesBefore << " at " << now << " ms shows no Bob";
    }
    EXPECT_EQ(pics.sprites.current.scale, kScale) << "the pictures for 200% were never made";
    EXPECT_EQ(pics.sprites.current.bob[0].drawnW, 1344);
    EXPECT_GE(framesBefore, static_cast<int>(kSettleMs / 8)) << "made only once the scale was still";
    EXPECT_EQ(gTextCache.scale, kScale) << "the text follows at once";
}

class ScaledClicks : public HeadlessSdl {
protected:
    Saves saves;
};

TEST_F(ScaledClicks, APressInWindowUnitsReachesTheLogicalButtonAndThrowsAtTheLogicalPoint) {
    for (const ScaleCase& c : kScaleCases) {
        SCOPED_TRACE(c.platform);
        const float unitsPerLogical = 1.0f / logicalPerWindowUnit(c.scale);
        // SHOP at (810, 12, 135, 44).
        Game g = freshGame(1000);
        flushEvents();
        pushMouse(877 * unitsPerLogical, 34 * unitsPerLogical);
        updateFrame(g, saves, 1008, 960, 540, c.scale);
        EXPECT_TRUE(g.shopOpen);
        EXPECT_TRUE(g.tomatoes.empty());

        // Bob's body, with his left edge at 100: a hit at the logical point.
        g = freshGame(1000);
        flushEvents();
        pushMouse(436 * unitsPerLogical, 340 * unitsPerLogical);
        updateFrame(g, saves, 1008, 960, 540, c.scale);
        ASSERT_EQ(g.tomatoes.size(), 1u);
        EXPECT_NEAR(g.tomatoes[0].targetX, 436.0f, 0.01f);
        EXPECT_NEAR(g.tomatoes[0].targetY, 340.0f, 0.01f);
        EXPECT_FALSE(g.tomatoes[0].missed);
    }
    // Where window units are device pixels, the button's logical position
    // is not the press's: at 200% SHOP's logical point is a throw far left.
    Game g = freshGame(1000);
    flushEvents();
    pushMouse(877, 34);
    updateFrame(g, saves, 1008, 960, 540, WindowScale{2.0f, 1.0f});
    EXPECT_FALSE(g.shopOpen);
    ASSERT_EQ(g.tomatoes.size(), 1u);
    EXPECT_NEAR(g.tomatoes[0].targetX, 438.5f, 0.01f);
}

TEST_F(ScaledClicks, TheWindowKeepsItsLogicalSizeWhenTheScaleChanges) {
    App app;
    app.window = window;
    const auto windowUnits = [&] {
        SDL_Point p{0, 0};
        SDL_GetWindowSize(window, &p.x, &p.y);
        return p;
    };
    struct Step {
        const char* what;
        WindowScale scale;
        SDL_Point units;  // the window's size in its units afterwards
    };
    const Step steps[] = {
        {"the first pass at 100%", {1.0f, 1.0f}, {960, 540}},
        {"moved to a 200% display, sized in pixels", {2.0f, 1.0f}, {1920, 1080}},
        {"at 200% after the move", {2.0f, 1.0f}, {1920, 1080}},
        {"the setting changed to 150%", {1.5f, 1.0f}, {1440, 810}},
        {"a display whose windows are sized in logical units", {2.0f, 2.0f}, {960, 540}},
        {"back at 100%", {1.0f, 1.0f}, {960, 540}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const SDL_Point logical = followDisplayScale(app, s.scale);
        EXPECT_EQ(logical.x, 960);
        EXPECT_EQ(logical.y, 540);
        SDL_Point units = windowUnits();
        EXPECT_EQ(units.x, s.units.x);
        EXPECT_EQ(units.y, s.units.y);
        // The next pass at the same scale reads the window's logical size.
        const SDL_Point next = followDisplayScale(app, s.scale);
        EXPECT_EQ(next.x, 960);
        EXPECT_EQ(next.y, 540);
    }
    // The player's resize at 200% is the logical size kept from then on.
    followDisplayScale(app, WindowScale{2.0f, 1.0f});
    SDL_SetWindowSize(window, 1600, 1000);
    EXPECT_EQ(followDisplayScale(app, WindowScale{2.0f, 1.0f}).x, 800);
    followDisplayScale(app, WindowScale{1.0f, 1.0f});
    EXPECT_EQ(windowUnits().x, 800);
    EXPECT_EQ(windowUnits().y, 500);
    app.window = nullptr;  // the fixture's
}

}  // namespace
