// The text cache: its keys, one texture per text and colour, its bound, and
// its failures.
#include "render/text.h"
#include "test_support.h"

#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Red, green and blue all lie well below 255, so solid strokes over white count as ink for anyInk.
constexpr SDL_Color kInk{75, 35, 55, 255};

using TextCacheTest = HeadlessSdl;

// The pixels of a rectangle of the render target, row by row, as "r,g,b"
// texts; empty when they cannot be read.
std::vector<std::string> pixelsOf(int x, int y, int w, int h) {
    SDL_Rect r{x, y, w, h};
    SDL_Surface* s = SDL_RenderReadPixels(gRenderer, &r);
    std::vector<std::string> out;
    if (!s) return out;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            Uint8 cr, cg, cb, ca;
            SDL_ReadSurfacePixel(s, i, j, &cr, &cg, &cb, &ca);
            out.push_back(std::to_string(cr) + "," + std::to_string(cg) + "," + std::to_string(cb));
        }
    SDL_DestroySurface(s);
    return out;
}

// Whether any pixel in the rectangle differs from white.
bool anyInk(int x, int y, int w, int h) {
    const std::vector<std::string> pixels = pixelsOf(x, y, w, h);
    for (const std::string& p : pixels)
        if (p != "255,255,255") return true;
    return false;
}

}  // namespace

TEST(TextCacheKey, TextSeparatorAndShortestDecimals) {
    // The literal is split after \x1F because a hex escape takes every hex digit that follows, and
    // would swallow the 75.
    EXPECT_EQ(textCacheKey("SHOP", SDL_Color{75, 35, 55, 255}), std::string("SHOP\x1F" "75,35,55,255"));
    EXPECT_EQ(textCacheKey("x", SDL_Color{5, 50, 255, 0}), std::string("x\x1F" "5,50,255,0"));
    EXPECT_EQ(textCacheKey("", SDL_Color{0, 0, 0, 0}), std::string("\x1F" "0,0,0,0"));
    // Alpha is part of the key: the same text at another opacity is another entry.
    EXPECT_NE(textCacheKey("SHOP", SDL_Color{75, 35, 55, 255}), textCacheKey("SHOP", SDL_Color{75, 35, 55, 128}));
}

TEST_F(TextCacheTest, OneEntryPerTextAndColourWhereverDrawn) {
    clearTo({255, 255, 255, 255});
    drawText(20, 20, "SHOP", kInk);
    drawText(20, 120, "SHOP", kInk);
    EXPECT_EQ(gTextCache.entries.size(), 1u);
    EXPECT_TRUE(anyInk(20, 20, 60, 25));
    EXPECT_TRUE(anyInk(20, 120, 60, 25)) << "both copies are drawn";
    // Rows 60 to 84 lie between the two copies, which shows that anyInk can also answer no.
    EXPECT_FALSE(anyInk(20, 60, 60, 25));

    // Only the alpha differs here, and the colour in the next call, so each adds one entry: 1 + 2
    // = 3.
    drawText(20, 20, "SHOP", SDL_Color{75, 35, 55, 128});
    drawText(20, 20, "SHOP", SDL_Color{210, 55, 85, 255});
    EXPECT_EQ(gTextCache.entries.size(), 3u);
    const CachedText& e = gTextCache.entries.at(textCacheKey("SHOP", kInk));
    EXPECT_GT(e.w, 30);
    EXPECT_GT(e.h, 15);
}

TEST_F(TextCacheTest, EmptyTextDrawsAndCachesNothing) {
    clearTo({255, 255, 255, 255});
    // Capturing std::cerr tells a text skipped quietly from one that was tried and failed.
    StreamCapture err(std::cerr);
    drawText(0, 0, "", kInk);
    EXPECT_TRUE(gTextCache.entries.empty());
    EXPECT_EQ(err.text(), "");
    EXPECT_FALSE(anyInk(0, 0, 50, 50));
}

TEST_F(TextCacheTest, FailedRenderReportsEveryTimeAndCachesNothing) {
    // A text that renders to nothing, which the font refuses: a byte-order
    // mark alone. (A zero-width space alone, where SDL_ttf shapes with
    // HarfBuzz: platform_posix_test.cpp.)
    for (const char* zeroWidth : {"\xEF\xBB\xBF"}) {
        SCOPED_TRACE(zeroWidth);
        clearTextCache();
        StreamCapture err(std::cerr);
        drawText(0, 0, zeroWidth, kInk);
        drawText(0, 0, zeroWidth, kInk);
        const std::string lines = err.text();
        EXPECT_EQ(lines, "Text rendering failed: Text has zero width\nText rendering failed: Text has zero width\n");
        EXPECT_TRUE(gTextCache.entries.empty());
        drawText(0, 0, "HELPERS: 3", kInk);
        EXPECT_EQ(gTextCache.entries.size(), 1u);
    }
}

TEST_F(TextCacheTest, BoundedByEvictingTheLeastRecentlyDrawn) {
    clearTo({255, 255, 255, 255});
    drawText(0, 0, "TOMATO POINTS: 0", kInk);
    SDL_Texture* first = gTextCache.entries.at(textCacheKey("TOMATO POINTS: 0", kInk)).texture;
    // A property whose clean-up runs when the texture is destroyed: SDL may
    // reuse a destroyed texture's address for a new one.
    bool firstDestroyed = false;
    ASSERT_TRUE(SDL_SetPointerPropertyWithCleanup(
        SDL_GetTextureProperties(first), "pelterwick.test.probe", &firstDestroyed,
        [](void*, void* value) { *static_cast<bool*>(value) = true; }, nullptr));
    // A long run of new totals, while one label is drawn every time.
    for (int points = 1; points <= 3 * static_cast<int>(kTextCacheCapacity); ++points) {
        drawText(0, 0, "TOMATO POINTS: " + std::to_string(points), kInk);
        drawText(0, 30, "SHOP", kInk);
        ASSERT_LE(gTextCache.entries.size(), kTextCacheCapacity);
    }
    EXPECT_EQ(gTextCache.entries.size(), kTextCacheCapacity);
    EXPECT_EQ(gTextCache.recency.size(), kTextCacheCapacity);
    EXPECT_TRUE(gTextCache.entries.count(textCacheKey("SHOP", kInk))) << "a text in use stays";
    EXPECT_FALSE(gTextCache.entries.count(textCacheKey("TOMATO POINTS: 0", kInk)));
    EXPECT_TRUE(firstDestroyed) << "the evicted texture was not destroyed";
    float w = 0, h = 0;

    // An evicted text drawn again is made again.
    drawText(10, 100, "TOMATO POINTS: 1", kInk);
    const auto back = gTextCache.entries.find(textCacheKey("TOMATO POINTS: 1", kInk));
    ASSERT_NE(back, gTextCache.entries.end());
    EXPECT_TRUE(SDL_GetTextureSize(back->second.texture, &w, &h)) << "a live texture";
    EXPECT_EQ(gTextCache.entries.size(), kTextCacheCapacity);
}

TEST_F(TextCacheTest, ADrawFromTheCacheIsTheFirstDrawsTexture) {
    constexpr SDL_Color kOtherInk{210, 55, 85, 255};
    clearTo({255, 255, 255, 255});
    drawText(10, 100, "TOMATO POINTS: 12", kInk);
    const CachedText made = gTextCache.entries.at(textCacheKey("TOMATO POINTS: 12", kInk));
    const int w = static_cast<int>(made.w);
    const int h = static_cast<int>(made.h);
    const std::vector<std::string> first = pixelsOf(10, 100, w, h);
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(anyInk(10, 100, w, h)) << "the text was drawn";

    // The same text and colour again: the very texture, drawn the same size,
    // pixel for pixel what the first draw made.
    clearTo({255, 255, 255, 255});
    drawText(10, 100, "TOMATO POINTS: 12", kInk);
    ASSERT_EQ(gTextCache.entries.size(), 1u);
    EXPECT_EQ(gTextCache.entries.at(textCacheKey("TOMATO POINTS: 12", kInk)).texture, made.texture);
    EXPECT_EQ(pixelsOf(10, 100, w, h), first);
    EXPECT_FALSE(anyInk(10 + w, 100, 40, h)) << "nothing beyond its width";

    // Another colour is another texture, and looks it.
    clearTo({255, 255, 255, 255});
    drawText(10, 100, "TOMATO POINTS: 12", kOtherInk);
    ASSERT_EQ(gTextCache.entries.size(), 2u);
    const CachedText& other = gTextCache.entries.at(textCacheKey("TOMATO POINTS: 12", kOtherInk));
    EXPECT_NE(other.texture, made.texture);
    EXPECT_NE(pixelsOf(10, 100, w, h), first);
}

TEST_F(TextCacheTest, ClearDestroysEveryTexture) {
    std::vector<SDL_Texture*> textures;
    for (const char* t : {"SAVE", "SAVES", "SHOP"}) {
        drawText(0, 0, t, kInk);
        // The handles are collected while the entries exist, since the clear leaves no other way
        // to reach them; at() throws if a text was not cached.
        textures.push_back(gTextCache.entries.at(textCacheKey(t, kInk)).texture);
    }
    clearTextCache();
    EXPECT_TRUE(gTextCache.entries.empty());
    EXPECT_TRUE(gTextCache.recency.empty());
    for (SDL_Texture* t : textures) {
        float w = 0, h = 0;
        EXPECT_FALSE(SDL_GetTextureSize(t, &w, &h));
    }
    drawText(0, 0, "SAVE", kInk);
    EXPECT_EQ(gTextCache.entries.size(), 1u) << "renders afresh after a clear";
}
