// The game's art: Bob's two pictures lie on the shape hitBob tests (a click
// that looks like a hit is one), the splat animation has the frames, delays
// and canvas the game relies on, and the desktop icon is a tomato on a clear
// background. The tests run in the staged game folder.
#include "world/bob.h"
#include "world/tomatoes.h"

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>

namespace {

constexpr int kOpaque = 128;                // alpha from which a pixel counts as drawn
constexpr float kNearShapeOfW = 0.015f;     // outline, hands and shoes may stick out this far
constexpr double kMinShapeCovered = 0.98;   // of the hit shape's pixels that are drawn
constexpr double kMinFigureOnShape = 0.96;  // of the drawn pixels that are on or near the shape
constexpr double kMinTomatoOnEatingFace = 0.05;  // of the head's hit pixels
constexpr double kMaxTomatoOnIdleFace = 0.005;
constexpr int kMinSplatFrames = 24, kMaxSplatFrames = 32;
constexpr int kMinDelayMs = 30, kMaxDelayMs = 50;
constexpr double kSplatGrowth = 2.0;  // a splat frame covers at least this many times the flying tomato
constexpr int kIconSize = 256;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_DestroySurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct AnimationDeleter {
    void operator()(IMG_Animation* a) const { IMG_FreeAnimation(a); }
};
using Animation = std::unique_ptr<IMG_Animation, AnimationDeleter>;

// The surface as RGBA32, so pixels can be read byte by byte.
Surface asRgba(SDL_Surface* s) {
    return Surface(s == nullptr ? nullptr : SDL_ConvertSurface(s, SDL_PIXELFORMAT_RGBA32));
}

Surface loadRgba(const std::string& file) {
    Surface loaded(IMG_Load(file.c_str()));
    return asRgba(loaded.get());
}

const Uint8* pixelAt(const SDL_Surface* s, int x, int y) {
    return static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch + x * 4;
}

bool drawn(const SDL_Surface* s, int x, int y) { return pixelAt(s, x, y)[3] >= kOpaque; }

bool tomatoRed(const Uint8* p) { return p[3] >= kOpaque && p[0] >= 190 && p[1] <= 90 && p[2] <= 90; }

// Whether hitBob holds at (px, py) or anywhere within margin of it (checked
// on two rings of 16 points).
bool nearBob(float px, float py, float w, float h, float margin) {
    if (hitBob(px, py, 0, 0, w, h)) return true;
    for (float ring : {0.5f, 1.0f}) {
        for (int k = 0; k < 16; ++k) {
            const float a = static_cast<float>(k) * std::numbers::pi_v<float> / 8.0f;
            if (hitBob(px + ring * margin * std::cos(a), py + ring * margin * std::sin(a), 0, 0, w, h)) return true;
        }
    }
    return false;
}

std::string describe(const char* what, long part, long whole) {
    return std::string(what) + ": " + std::to_string(part) + " of " + std::to_string(whole);
}

// --- Bob's pictures -----------------------------------------------------------

struct BobPicture {
    const char* file;
    bool tomatoOnFace;
};

// Names the case by its file in test listings.
void PrintTo(const BobPicture& picture, std::ostream* os) { *os << picture.file; }

class AssetBobPicture : public ::testing::TestWithParam<BobPicture> {};

TEST_P(AssetBobPicture, FigureCoversTheHitShapeAndStaysOnIt) {
    const Surface img = loadRgba(GetParam().file);
    ASSERT_TRUE(img) << SDL_GetError();
    const int w = img->w, h = img->h;
    EXPECT_EQ(w * 9, h * 16) << w << " x " << h << " is not 16:9";
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);

    long shape = 0, shapeDrawn = 0, drawnTotal = 0, drawnOnShape = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const bool on = hitBob(px, py, 0, 0, fw, fh);
            const bool ink = drawn(img.get(), x, y);
            shape += on;
            shapeDrawn += on && ink;
            drawnTotal += ink;
            if (ink) drawnOnShape += on || nearBob(px, py, fw, fh, kNearShapeOfW * fw);
        }
    }
    ASSERT_GT(shape, 0);
    ASSERT_GT(drawnTotal, 0);
    EXPECT_GE(static_cast<double>(shapeDrawn) / static_cast<double>(shape), kMinShapeCovered)
        << describe("hit-shape pixels drawn", shapeDrawn, shape);
    EXPECT_GE(static_cast<double>(drawnOnShape) / static_cast<double>(drawnTotal), kMinFigureOnShape)
        << describe("drawn pixels on or near the hit shape", drawnOnShape, drawnTotal);
}

TEST_P(AssetBobPicture, BackgroundIsClearToTheEdges) {
    const Surface img = loadRgba(GetParam().file);
    ASSERT_TRUE(img) << SDL_GetError();
    int opaqueEdgePixels = 0;
    for (int x = 0; x < img->w; ++x) {
        opaqueEdgePixels += pixelAt(img.get(), x, 0)[3] != 0;
        opaqueEdgePixels += pixelAt(img.get(), x, img->h - 1)[3] != 0;
    }
    for (int y = 0; y < img->h; ++y) {
        opaqueEdgePixels += pixelAt(img.get(), 0, y)[3] != 0;
        opaqueEdgePixels += pixelAt(img.get(), img->w - 1, y)[3] != 0;
    }
    EXPECT_EQ(opaqueEdgePixels, 0);
}

// Only the eating picture has a tomato splat on Bob's face.
TEST_P(AssetBobPicture, TomatoOnTheFaceOnlyWhenEating) {
    const Surface img = loadRgba(GetParam().file);
    ASSERT_TRUE(img) << SDL_GetError();
    // The head is the only part of the hit shape in the picture's top third.
    const float fw = static_cast<float>(img->w), fh = static_cast<float>(img->h);
    long head = 0, red = 0;
    for (int y = 0; y < img->h / 3; ++y) {
        for (int x = 0; x < img->w; ++x) {
            if (!hitBob(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, 0, 0, fw, fh)) continue;
            ++head;
            red += tomatoRed(pixelAt(img.get(), x, y));
        }
    }
    ASSERT_GT(head, 0);
    const double share = static_cast<double>(red) / static_cast<double>(head);
    if (GetParam().tomatoOnFace) {
        EXPECT_GE(share, kMinTomatoOnEatingFace) << describe("tomato-red head pixels", red, head);
    } else {
        EXPECT_LE(share, kMaxTomatoOnIdleFace) << describe("tomato-red head pixels", red, head);
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, AssetBobPicture,
                         ::testing::Values(BobPicture{"bobidle.png", false}, BobPicture{"bobeat.png", true}),
                         [](const ::testing::TestParamInfo<BobPicture>& info) {
                             return info.param.tomatoOnFace ? std::string("Eating") : std::string("Idle");
                         });

// --- The splat animation ------------------------------------------------------

// The logical screen size written in the GIF header.
std::array<int, 2> gifScreenSize(const char* file) {
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 10> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    if (!in) return {0, 0};
    return {head[6] | head[7] << 8, head[8] | head[9] << 8};
}

long drawnPixels(SDL_Surface* frame) {
    const Surface rgba = asRgba(frame);
    long count = 0;
    for (int y = 0; y < rgba->h; ++y) {
        for (int x = 0; x < rgba->w; ++x) count += drawn(rgba.get(), x, y);
    }
    return count;
}

TEST(AssetTomatoSplat, FramesShareOneClearCanvasAndShortDelays) {
    const Animation anim(IMG_LoadAnimation("tomato-splat.gif"));
    ASSERT_TRUE(anim) << SDL_GetError();
    EXPECT_GE(anim->count, kMinSplatFrames);
    EXPECT_LE(anim->count, kMaxSplatFrames);
    EXPECT_GT(anim->count, kFadeFramesFromEnd);
    EXPECT_EQ(anim->w, anim->h) << "square canvas";
    // The decoder sizes the canvas by frame 0, so frame 0 must fill the screen.
    const std::array<int, 2> screen = gifScreenSize("tomato-splat.gif");
    EXPECT_EQ(screen[0], anim->w);
    EXPECT_EQ(screen[1], anim->h);
    for (int i = 0; i < anim->count; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_GE(anim->delays[i], kMinDelayMs);
        EXPECT_LE(anim->delays[i], kMaxDelayMs);
        const Surface frame = asRgba(anim->frames[i]);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->w, anim->w);
        EXPECT_EQ(frame->h, anim->h);
        for (auto [x, y] : {std::array{0, 0}, {frame->w - 1, 0}, {0, frame->h - 1}, {frame->w - 1, frame->h - 1}}) {
            EXPECT_EQ(pixelAt(frame.get(), x, y)[3], 0) << "corner " << x << "," << y;
        }
    }
}

// A round tomato flies in the first frame; by the frame where a stuck
// tomato starts to fade it has burst into a much larger splat.
TEST(AssetTomatoSplat, TomatoFliesThenSplatsBeforeTheFade) {
    const Animation anim(IMG_LoadAnimation("tomato-splat.gif"));
    ASSERT_TRUE(anim) << SDL_GetError();
    ASSERT_GT(anim->count, kFadeFramesFromEnd);
    const Surface first = asRgba(anim->frames[0]);
    EXPECT_TRUE(tomatoRed(pixelAt(first.get(), first->w / 2, first->h / 2))) << "a red tomato in the middle";
    const long flying = drawnPixels(anim->frames[0]);
    ASSERT_GT(flying, 0);
    const long atFade = drawnPixels(anim->frames[anim->count - kFadeFramesFromEnd]);
    const long last = drawnPixels(anim->frames[anim->count - 1]);
    EXPECT_GE(static_cast<double>(atFade), kSplatGrowth * static_cast<double>(flying));
    EXPECT_GE(static_cast<double>(last), kSplatGrowth * static_cast<double>(flying));
}

// --- The desktop icon -------------------------------------------------------------

TEST(AssetIcon, IsATomatoOnAClearSquare) {
    const Surface icon = loadRgba(PELTERWICK_SOURCE_DIR "/assets/pelterwick.png");
    ASSERT_TRUE(icon) << SDL_GetError();
    EXPECT_EQ(icon->w, kIconSize);
    EXPECT_EQ(icon->h, kIconSize);
    for (auto [x, y] : {std::array{0, 0}, {icon->w - 1, 0}, {0, icon->h - 1}, {icon->w - 1, icon->h - 1}}) {
        EXPECT_EQ(pixelAt(icon.get(), x, y)[3], 0) << "corner " << x << "," << y;
    }
    EXPECT_TRUE(tomatoRed(pixelAt(icon.get(), icon->w * 2 / 5, icon->h / 2))) << "the tomato's body";
}

}  // namespace
