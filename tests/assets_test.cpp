// The game's art: Bob's two pictures lie on the shape hitBob tests (a click
// that looks like a hit is one); the splat animation has the canvas the game
// relies on, keeps the tomato whole until the frame where a hit scores,
// bursts there and leaves a small flat stain; most throws land before it
// bursts; the desktop icon is a tomato on a clear background at every size.
// The tests run in the staged game folder.
#include "world/game.h"
#include "render/tomatoes_draw.h"
#include "app/frame.h"
#include "ui/layout.h"
#include "test_support.h"
#include "world/bob.h"
#include "world/kids.h"
#include "world/tomato.h"
#include "world/tomatoes.h"

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kOpaque = 128;                // alpha from which a pixel counts as drawn
constexpr float kNearShapeOfW = 0.015f;     // outline, hands and shoes may stick out this far
constexpr double kMinShapeCovered = 0.98;   // of the hit shape's pixels that are drawn
constexpr double kMinFigureOnShape = 0.96;  // of the drawn pixels that are on or near the shape
constexpr double kMinTomatoOnEatingFace = 0.05;  // of the head's hit pixels
constexpr double kMaxTomatoOnIdleFace = 0.005;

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

// Any shade of the tomato's skin, its highlight included.
bool tomatoSkin(const Uint8* p) { return p[3] >= kOpaque && p[0] >= 180 && p[0] > 2 * p[1] && p[0] > 2 * p[2]; }

// Whether hitBob holds at (px, py) or anywhere within margin of it (checked
// on two rings of 16 points).
bool nearBob(float px, float py, float w, float h, float margin) {
    if (hitBob(SDL_FPoint{px, py}, SDL_FRect{0, 0, w, h})) return true;
    for (float ring : {0.5f, 1.0f}) {
        for (int k = 0; k < 16; ++k) {
            const float a = static_cast<float>(k) * std::numbers::pi_v<float> / 8.0f;
            if (hitBob(SDL_FPoint{px + ring * margin * std::cos(a), py + ring * margin * std::sin(a)}, SDL_FRect{0, 0, w, h})) return true;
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
            const bool on = hitBob(SDL_FPoint{px, py}, SDL_FRect{0, 0, fw, fh});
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
            if (!hitBob(SDL_FPoint{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}, SDL_FRect{0, 0, fw, fh})) continue;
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

// The drawn pixels of a frame: how many, and the box around them.
struct Coverage {
    long count = 0;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

Coverage coverage(SDL_Surface* frame) {
    const Surface rgba = asRgba(frame);
    Coverage c{0, rgba->w, rgba->h, -1, -1};
    for (int y = 0; y < rgba->h; ++y) {
        for (int x = 0; x < rgba->w; ++x) {
            if (!drawn(rgba.get(), x, y)) continue;
            ++c.count;
            c.x0 = std::min(c.x0, x), c.x1 = std::max(c.x1, x);
            c.y0 = std::min(c.y0, y), c.y1 = std::max(c.y1, y);
        }
    }
    return c;
}

// The frames from the first on that cover about as much as the tumbling
// tomato of frame 0 show the whole tomato; the first frame that covers more
// has burst, and so have all after it (the settled stain is small, too).
constexpr double kWholeCoverage = 1.3;
constexpr double kBurstCoverage = 2.0;

std::vector<bool> wholeFrames(const IMG_Animation& anim) {
    const double flying = static_cast<double>(coverage(anim.frames[0]).count);
    std::vector<bool> whole;
    bool burst = false;
    for (int i = 0; i < anim.count; ++i) {
        burst = burst || static_cast<double>(coverage(anim.frames[i]).count) > kWholeCoverage * flying;
        whole.push_back(!burst);
    }
    return whole;
}

int fadeFrame(const IMG_Animation& anim) { return std::max(anim.count - kFadeFramesFromEnd, 0); }

// The largest window the frames must stay sharp in: 1920 px wide.
constexpr int kLargeWindowW = 1920;
constexpr double kMinSettleOfFade = 0.8, kMaxSettleOfFade = 1.3;  // frames from the fade on, of kFadeMs

TEST(AssetTomatoSplat, FramesShareOneClearCanvasSharpAtLargeWindows) {
    const Animation anim(IMG_LoadAnimation("tomato-splat.gif"));
    ASSERT_TRUE(anim) << SDL_GetError();
    EXPECT_GT(anim->count, kFadeFramesFromEnd) << "a stuck tomato must not score before it lands";
    EXPECT_EQ(anim->w, anim->h) << "square canvas";
    EXPECT_GE(anim->w, static_cast<int>(std::ceil(kSpriteWidthOfW * kLargeWindowW)))
        << "frames are scaled up, and blurred, in a " << kLargeWindowW << " px window";
    // The decoder sizes the canvas by frame 0, so frame 0 must fill the screen.
    const std::array<int, 2> screen = gifScreenSize("tomato-splat.gif");
    EXPECT_EQ(screen[0], anim->w);
    EXPECT_EQ(screen[1], anim->h);
    for (int i = 0; i < anim->count; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        // Above the game's floor, so the game plays the delays as drawn.
        EXPECT_GT(anim->delays[i], kMinFrameDelayMs);
        const Surface frame = asRgba(anim->frames[i]);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->w, anim->w);
        EXPECT_EQ(frame->h, anim->h);
        for (auto [x, y] : {std::array{0, 0}, {frame->w - 1, 0}, {0, frame->h - 1}, {frame->w - 1, frame->h - 1}}) {
            EXPECT_EQ(pixelAt(frame.get(), x, y)[3], 0) << "corner " << x << "," << y;
        }
    }
}

// The tomato flies whole until the frame where a stuck tomato scores, and
// there it has burst; the frames from there on last about as long as the
// fade, so a miss is done settling when a hit is gone.
TEST(AssetTomatoSplat, WholeUntilTheFadeFrameThenBursts) {
    const Animation anim(IMG_LoadAnimation("tomato-splat.gif"));
    ASSERT_TRUE(anim) << SDL_GetError();
    ASSERT_GT(anim->count, kFadeFramesFromEnd);
    const Surface first = asRgba(anim->frames[0]);
    EXPECT_TRUE(tomatoRed(pixelAt(first.get(), first->w / 2, first->h / 2))) << "a red tomato in the middle";
    const std::vector<bool> whole = wholeFrames(*anim);
    const int fade = fadeFrame(*anim);
    for (int i = 0; i < fade; ++i) EXPECT_TRUE(whole[i]) << "frame " << i << " is no longer the whole tomato";
    const long flying = coverage(anim->frames[0]).count;
    ASSERT_GT(flying, 0);
    EXPECT_GE(static_cast<double>(coverage(anim->frames[fade]).count), kBurstCoverage * static_cast<double>(flying))
        << "frame " << fade << ", where a hit scores, has not burst";

    int settleMs = 0;
    for (int i = fade; i < anim->count; ++i) settleMs += splatDelayMs(anim->delays[i]);
    EXPECT_GE(settleMs, kMinSettleOfFade * kFadeMs);
    EXPECT_LE(settleMs, kMaxSettleOfFade * kFadeMs);
}

// A miss's last frame stays for the rest of the run: a stain much smaller
// than the splat at its widest and flatter than it is wide, still red with
// seeds and the green calyx, and still larger than the flying tomato.
TEST(AssetTomatoSplat, MissSettlesIntoASmallFlatStain) {
    constexpr double kMaxStainOfWidest = 0.6;   // drawn pixels
    constexpr double kMaxStainHeightOfWidth = 0.7;
    constexpr double kMinStainOfTomato = 1.3;
    constexpr double kMinRedShare = 0.5;
    const Animation anim(IMG_LoadAnimation("tomato-splat.gif"));
    ASSERT_TRUE(anim) << SDL_GetError();
    long widest = 0;
    for (int i = 0; i < anim->count; ++i) widest = std::max(widest, coverage(anim->frames[i]).count);
    const Coverage stain = coverage(anim->frames[anim->count - 1]);
    const long flying = coverage(anim->frames[0]).count;
    ASSERT_GT(stain.count, 0);
    EXPECT_LE(static_cast<double>(stain.count), kMaxStainOfWidest * static_cast<double>(widest))
        << describe("stain pixels against the widest splat", stain.count, widest);
    EXPECT_LE(static_cast<double>(stain.height()), kMaxStainHeightOfWidth * static_cast<double>(stain.width()))
        << stain.width() << " x " << stain.height();
    EXPECT_GE(static_cast<double>(stain.count), kMinStainOfTomato * static_cast<double>(flying));

    const Surface last = asRgba(anim->frames[anim->count - 1]);
    long red = 0, seed = 0, green = 0;
    for (int y = 0; y < last->h; ++y) {
        for (int x = 0; x < last->w; ++x) {
            const Uint8* p = pixelAt(last.get(), x, y);
            if (p[3] < kOpaque) continue;
            red += p[0] >= 150 && p[1] <= 90 && p[2] <= 90;
            seed += p[0] >= 220 && p[1] >= 170 && p[2] <= 140;
            green += p[1] >= 120 && p[0] <= 140 && p[2] <= 100;
        }
    }
    EXPECT_GE(static_cast<double>(red), kMinRedShare * static_cast<double>(stain.count))
        << describe("tomato-red stain pixels", red, stain.count);
    EXPECT_GT(seed, 0) << "no seeds on the stain";
    EXPECT_GT(green, 0) << "no calyx on the stain";
}

// --- When the tomato bursts -----------------------------------------------------
// The game's own flight and animation code plays the GIF's real delays for a
// spread of throws, and counts the throws whose tomato is still whole in the
// frame it lands. A game frame that lasts longer than a delay stretches the
// animation (one step per game frame), so several frame lengths are tried.

struct Throw {
    float fromX, fromY, toX, toY;
};

// Player's clicks on a grid over the window, less the top buttons, from the
// player's start point.
std::vector<Throw> playerThrows(const Layout& l) {
    constexpr int kColumns = 64, kRows = 36;
    const float w = static_cast<float>(l.winW), h = static_cast<float>(l.winH);
    std::vector<Throw> throws;
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            const float x = (static_cast<float>(col) + 0.5f) * w / kColumns;
            const float y = (static_cast<float>(row) + 0.5f) * h / kRows;
            if (insideButton(x, y, l.shopButton.rect) || insideButton(x, y, l.saveButton.rect) ||
                insideButton(x, y, l.savesButton.rect)) {
                continue;
            }
            throws.push_back({kThrowStartXOfW * w, kThrowStartYOfH * h, x, y});
        }
    }
    return throws;
}

// Bob's left edge at step i of n across his bounds.
float bobXAcross(const Layout& l, int i, int n) {
    const float left = kBobLeftBoundOfW * l.bobW;
    const float right = static_cast<float>(l.winW) - kBobRightBoundOfW * l.bobW;
    return left + (right - left) * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
}

// A dozen kids' throws at Bob's body, Bob anywhere along his walk.
std::vector<std::pair<Throw, float>> kidThrows(const Layout& l) {
    constexpr int kKids = 12, kBobSteps = 40;
    std::vector<std::pair<Throw, float>> throws;
    for (int kid = 0; kid < kKids; ++kid) {
        for (int step = 0; step < kBobSteps; ++step) {
            const float bobX = bobXAcross(l, step, kBobSteps);
            throws.push_back({{kidStationX(kid, l.winW), static_cast<float>(l.winH - kKidThrowHeight),
                               bobX + 0.5f * l.bobW, l.bobY + kKidTargetYOfH * l.bobH},
                              bobX});
        }
    }
    return throws;
}

struct Landing {
    bool whole = false;       // the frame shown as it lands is the whole tomato
    bool stuck = false;
    std::uint64_t scoreAfterMs = 0;  // from landing to the point, for a hit
};

Landing play(const std::vector<int>& delays, const std::vector<bool>& whole, const Layout& l, float bobX,
             const Throw& t, std::uint64_t frameMs) {
    Game g;
    g.splatDelays = delays;
    g.bob.bobX = bobX;
    std::uint64_t now = 10'000;
    const float dt = std::min(static_cast<float>(frameMs) / 1000.0f, kMaxDt);
    launchTomato(g.tomatoes, SDL_FPoint{t.fromX, t.fromY}, SDL_FPoint{t.toX, t.toY}, now, SDL_FRect{bobX, l.bobY, l.bobW, l.bobH});
    updateTomatoesOf(g, now, dt, l);  // the frame of the throw moves it too
    while (!hasLanded(g.tomatoes.front())) {
        now += frameMs;
        updateTomatoesOf(g, now, dt, l);
    }
    Landing result{whole[static_cast<std::size_t>(g.tomatoes.front().frameIndex)], onBob(g.tomatoes.front()), 0};
    const std::uint64_t landedAt = now;
    while (result.stuck && !hasScored(g.tomatoes.front())) {
        now += frameMs;
        updateTomatoesOf(g, now, dt, l);
    }
    result.scoreAfterMs = now - landedAt;
    return result;
}

struct LandingCase {
    int winW, winH;
    std::uint64_t frameMs;                 // length of one game frame
    double minPlayerWhole;                 // share of the player's throws that land whole
    double minKidsWhole;                   // the same for the kids' throws
    std::uint64_t maxMedianScoreAfterMs;   // from a hit's landing to its point
};

void PrintTo(const LandingCase& c, std::ostream* os) { *os << c.winW << "x" << c.winH << " at " << c.frameMs << " ms"; }

class AssetSplatLanding : public ::testing::TestWithParam<LandingCase> {};

TEST_P(AssetSplatLanding, MostThrowsLandWholeAndHitsScoreSoonAfter) {
    const LandingCase c = GetParam();
    const Animation anim(IMG_LoadAnimation("tomato-splat.gif"));
    ASSERT_TRUE(anim) << SDL_GetError();
    std::vector<int> delays;
    for (int i = 0; i < anim->count; ++i) delays.push_back(splatDelayMs(anim->delays[i]));
    const std::vector<bool> whole = wholeFrames(*anim);
    const Layout l = computeLayout(c.winW, c.winH, false, false);

    const float midBobX = bobXAcross(l, 0, 1);
    const std::vector<Throw> player = playerThrows(l);
    const auto kids = kidThrows(l);
    long playerWhole = 0, kidsWhole = 0;
    std::vector<std::uint64_t> scoreAfter;
    {
        const StreamCapture quiet(std::cout);  // the points scored
        for (const Throw& t : player) {
            const Landing landing = play(delays, whole, l, midBobX, t, c.frameMs);
            playerWhole += landing.whole;
            if (landing.stuck) scoreAfter.push_back(landing.scoreAfterMs);
        }
        for (const auto& [t, bobX] : kids) {
            const Landing landing = play(delays, whole, l, bobX, t, c.frameMs);
            kidsWhole += landing.whole;
            EXPECT_TRUE(landing.stuck);
            scoreAfter.push_back(landing.scoreAfterMs);
        }
    }
    ASSERT_FALSE(scoreAfter.empty());
    std::sort(scoreAfter.begin(), scoreAfter.end());
    const std::uint64_t medianScoreAfter = scoreAfter[scoreAfter.size() / 2];
    const double playerShare = static_cast<double>(playerWhole) / static_cast<double>(player.size());
    const double kidsShare = static_cast<double>(kidsWhole) / static_cast<double>(kids.size());
    RecordProperty("player_whole_percent", static_cast<int>(std::lround(100 * playerShare)));
    RecordProperty("kids_whole_percent", static_cast<int>(std::lround(100 * kidsShare)));
    std::printf("%dx%d, %llu ms frames: %.1f%% of %zu player throws and %.1f%% of %zu kids' throws land whole; "
                "median %llu ms from landing to the point\n",
                c.winW, c.winH, static_cast<unsigned long long>(c.frameMs), 100 * playerShare, player.size(),
                100 * kidsShare, kids.size(), static_cast<unsigned long long>(medianScoreAfter));
    EXPECT_GE(playerShare, c.minPlayerWhole);
    EXPECT_GE(kidsShare, c.minKidsWhole);
    EXPECT_LE(medianScoreAfter, c.maxMedianScoreAfterMs);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, AssetSplatLanding,
    // The start window at a quick, a typical and a slow frame length (a slow
    // frame stretches every delay, so the burst comes later); a small window,
    // whose throws are short; the largest window, whose throws fly up to 2.4 s
    // and burst on the way two times in three. There a third still land whole
    // (34% of the player's, 35% of the kids') and a hit that burst in flight
    // scores as it lands (median 0 ms): floors just under those shares catch
    // flights made longer or an animation made shorter at this size (7% less
    // flight speed takes them to 31% and 30%), and a hit's point is as soon
    // after its landing as in the start window.
    ::testing::Values(LandingCase{960, 540, 10, 0.75, 0.95, 450}, LandingCase{960, 540, 17, 0.75, 0.95, 450},
                      LandingCase{960, 540, 33, 0.75, 0.95, 700}, LandingCase{640, 360, 10, 0.95, 0.95, 600},
                      LandingCase{1920, 1080, 17, 0.32, 0.32, 450}),
    [](const ::testing::TestParamInfo<LandingCase>& info) {
        return std::to_string(info.param.winW) + "x" + std::to_string(info.param.winH) + "_" +
               std::to_string(info.param.frameMs) + "ms";
    });

// --- The desktop icon -------------------------------------------------------------

struct IconFile {
    const char* file;
    int size;
};

void PrintTo(const IconFile& icon, std::ostream* os) { *os << icon.file; }

class AssetIcon : public ::testing::TestWithParam<IconFile> {};

TEST_P(AssetIcon, IsATomatoOnAClearSquare) {
    const std::string path = std::string(PELTERWICK_SOURCE_DIR "/assets/") + GetParam().file;
    const Surface icon = loadRgba(path);
    ASSERT_TRUE(icon) << SDL_GetError();
    EXPECT_EQ(icon->w, GetParam().size);
    EXPECT_EQ(icon->h, GetParam().size);
    for (auto [x, y] : {std::array{0, 0}, {icon->w - 1, 0}, {0, icon->h - 1}, {icon->w - 1, icon->h - 1}}) {
        EXPECT_EQ(pixelAt(icon.get(), x, y)[3], 0) << "corner " << x << "," << y;
    }
    EXPECT_TRUE(tomatoSkin(pixelAt(icon.get(), icon->w * 2 / 5, icon->h / 2))) << "the tomato's body";
}

INSTANTIATE_TEST_SUITE_P(Sizes, AssetIcon,
                         ::testing::Values(IconFile{"pelterwick-48.png", 48}, IconFile{"pelterwick-64.png", 64},
                                           IconFile{"pelterwick-128.png", 128}, IconFile{"pelterwick.png", 256},
                                           IconFile{"pelterwick.svg", 256}),
                         [](const ::testing::TestParamInfo<IconFile>& info) {
                             std::string name = info.param.file;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

}  // namespace
