// Tomatoes: hit or miss at the throw, flight, sticking, animation, fade and
// scoring, and how they are drawn.
#include "app/layout.h"
#include "test_support.h"
#include "world/bob.h"
#include "world/tomatoes.h"

#include <climits>
#include <cmath>
#include <iostream>

namespace {

// N frames of the given delay without textures: enough for the update.
std::vector<GifFrame> frames(int n, int delayMs = 40) { return std::vector<GifFrame>(n, GifFrame{nullptr, delayMs}); }

// Bob's body centre with his left edge at bobX.
float bodyX(float bobX) { return bobX + 0.5f * 672; }
constexpr float kBodyY = 137 + 0.5f * 378;

}  // namespace

TEST(Tomatoes, HitOrMissIsDecidedAtTheThrow) {
    Game g = freshGame(0);
    const Layout l = startLayout();
    throwTomato(g, l, bodyX(g.bobX), kBodyY, 100);           // on the body
    throwTomato(g, l, g.bobX + 0.2f * 672, 137 + 0.2f * 378, 100);  // in his rectangle, off the figure
    ASSERT_EQ(g.tomatoes.size(), 2u);
    const Tomato& hit = g.tomatoes[0];
    EXPECT_FALSE(hit.missed);
    EXPECT_FLOAT_EQ(hit.startX, 960 * 0.06f);
    EXPECT_FLOAT_EQ(hit.startY, 540 * 0.78f);
    EXPECT_FLOAT_EQ(hit.stickX, 0);
    EXPECT_FLOAT_EQ(hit.stickY, 0);
    EXPECT_EQ(hit.frameStartedAt, 100u);
    EXPECT_TRUE(g.tomatoes[1].missed);
    EXPECT_EQ(g.tomatoes[1].stickX, 0);

    // Bob walking under a miss's target during its flight does not make it a hit.
    Tomato& miss = g.tomatoes[1];
    g.bobX = miss.targetX - 0.5f * 672;  // body now under the target's x
    for (std::uint64_t now = 116; now < 2000; now += 16) updateTomatoes(g, now, 0.016f, l);
    EXPECT_TRUE(miss.landed);
    EXPECT_FALSE(miss.stuck);
    EXPECT_FLOAT_EQ(miss.posX, miss.targetX);
    EXPECT_FLOAT_EQ(miss.posY, miss.targetY);
}

TEST(Tomatoes, FlightTimeFromDistanceWithAFloor) {
    Game g = freshGame(0);
    launchTomato(g, 0, 0, 900, 0, 0, -5000, 0, 10, 10);
    launchTomato(g, 0, 0, 540, 720, 0, -5000, 0, 10, 10);
    launchTomato(g, 50, 50, 52, 50, 0, -5000, 0, 10, 10);
    EXPECT_FLOAT_EQ(g.tomatoes[0].duration, 1.0f);
    EXPECT_FLOAT_EQ(g.tomatoes[1].duration, 1.0f);
    EXPECT_FLOAT_EQ(g.tomatoes[2].duration, 0.12f);

    // Half way after half the time; on the target when the time is up.
    const Layout l = startLayout();
    g.tomatoes.resize(1);
    updateTomatoes(g, 500, 0.5f, l);
    EXPECT_FLOAT_EQ(g.tomatoes[0].posX, 450);
    EXPECT_FALSE(g.tomatoes[0].landed);
    updateTomatoes(g, 1000, 0.5f, l);
    EXPECT_TRUE(g.tomatoes[0].landed);
    EXPECT_FLOAT_EQ(g.tomatoes[0].progress, 1.0f);
    EXPECT_FLOAT_EQ(g.tomatoes[0].posX, 900);
}

TEST(Tomatoes, AHitLandsOnBobsMovedCentreAndFollowsHim) {
    Game g = freshGame(0);
    const Layout l = startLayout();
    const float tx = bodyX(g.bobX) + 20, ty = kBodyY - 10;
    throwTomato(g, l, tx, ty, 0);
    const Tomato& t = g.tomatoes[0];
    EXPECT_FLOAT_EQ(t.stickX, 20);
    EXPECT_FLOAT_EQ(t.stickY, -10);
    g.bobX = 300;  // Bob walked away during the flight
    updateTomatoes(g, 50, 0.05f, l);
    EXPECT_FALSE(t.landed);
    EXPECT_LT(t.posX, tx) << "still flying towards the click point";
    for (std::uint64_t now = 100; !t.landed && now < 2000; now += 50) updateTomatoes(g, now, 0.05f, l);
    EXPECT_TRUE(t.stuck);
    EXPECT_FLOAT_EQ(t.posX, bodyX(300) + 20);
    EXPECT_FLOAT_EQ(t.posY, kBodyY - 10);
    g.bobX = 320;
    updateTomatoes(g, 2100, 0.05f, l);
    EXPECT_FLOAT_EQ(t.posX, bodyX(320) + 20);
}

TEST(Tomatoes, AnimationStepsOncePerFrameCountingFromNow) {
    Game g = freshGame(0);
    g.splatFrames = frames(30, 40);
    const Layout l = startLayout();
    launchTomato(g, 0, 0, 10, 10, 1000, -5000, 0, 10, 10);  // a miss
    Tomato& t = g.tomatoes[0];
    updateTomatoes(g, 1039, 0.016f, l);
    EXPECT_EQ(t.frameIndex, 0);
    updateTomatoes(g, 1040, 0.016f, l);
    EXPECT_EQ(t.frameIndex, 1);
    EXPECT_EQ(t.frameStartedAt, 1040u);
    updateTomatoes(g, 1500, 0.05f, l);  // a long frame still advances one step
    EXPECT_EQ(t.frameIndex, 2);
    EXPECT_EQ(t.frameStartedAt, 1500u);
    updateTomatoes(g, 1539, 0.05f, l);
    EXPECT_EQ(t.frameIndex, 2);

    // A miss plays to its last frame and stays there.
    std::uint64_t now = 1540;
    for (int i = 0; i < 40; ++i, now += 40) updateTomatoes(g, now, 0.04f, l);
    EXPECT_EQ(t.frameIndex, 29);
    EXPECT_TRUE(t.animDone);
    EXPECT_FALSE(t.fading);
    EXPECT_EQ(tomatoOpacity(t, now + 5000), 255);
    EXPECT_EQ(g.points, 0);
}

TEST(Tomatoes, GifDelaysBelowTwentyAreRaised) {
    struct Case {
        int gif, used;
    } cases[] = {{0, 20}, {10, 20}, {20, 20}, {21, 21}, {100, 100}};
    for (const Case& c : cases) EXPECT_EQ(splatDelayMs(c.gif), c.used) << c.gif;
}

TEST(Tomatoes, FadeAndPointComeAtTheThreshold) {
    struct Case {
        int frameCount;
        bool scoresOnLanding;  // threshold 0
        int scoringIndex;      // otherwise the index at which it scores
    } cases[] = {{30, false, 16}, {14, true, 0}, {0, true, 0}};
    for (const Case& c : cases) {
        Game g = freshGame(0);
        g.splatFrames = frames(c.frameCount, 40);
        const Layout l = startLayout();
        // A short throw straight onto Bob's body: lands after 0.12 s.
        launchTomato(g, bodyX(g.bobX) - 10, kBodyY, bodyX(g.bobX), kBodyY, 0, g.bobX, 137, 672, 378);
        const Tomato& t = g.tomatoes[0];
        StreamCapture out(std::cout);
        std::uint64_t now = 0;
        int scoredAt = -1;
        bool landedThisFrame = false;
        for (int i = 0; i < 200 && scoredAt < 0; ++i) {
            now += 40;
            g.scoredThisFrame = false;
            const bool wasLanded = t.landed;
            updateTomatoes(g, now, 0.04f, l);
            landedThisFrame = !wasLanded && t.landed;
            if (g.scoredThisFrame) scoredAt = t.frameIndex;
        }
        if (c.scoresOnLanding)
            EXPECT_TRUE(landedThisFrame) << c.frameCount << " frames";
        else
            EXPECT_EQ(scoredAt, c.scoringIndex) << c.frameCount << " frames";
        EXPECT_EQ(g.points, 1);
        EXPECT_EQ(out.text(), "Tomato Points: 1\n");
        EXPECT_EQ(g.bobLastEat, now);
        EXPECT_EQ(t.fadeStartedAt, now);
        if (c.frameCount == 0) continue;

        // Never a second point, and the fade runs over one second.
        g.scoredThisFrame = false;
        updateTomatoes(g, now + 500, 0.05f, l);
        EXPECT_FALSE(g.scoredThisFrame);
        EXPECT_EQ(g.points, 1);
        EXPECT_EQ(tomatoOpacity(t, now), 255);
        EXPECT_EQ(tomatoOpacity(t, now + 500), 127);
        EXPECT_EQ(tomatoOpacity(t, now + 999), 0);
    }
}

TEST(Tomatoes, TwoScoresInOneFramePrintTwoLinesAndFlagOnce) {
    Game g = freshGame(0);
    const Layout l = startLayout();
    g.points = 7;
    for (int i = 0; i < 2; ++i)
        launchTomato(g, bodyX(g.bobX) - 5, kBodyY, bodyX(g.bobX), kBodyY, 0, g.bobX, 137, 672, 378);
    StreamCapture out(std::cout);
    updateTomatoes(g, 200, 0.05f, l);
    EXPECT_FALSE(g.scoredThisFrame);
    updateTomatoes(g, 300, 0.05f, l);
    updateTomatoes(g, 400, 0.05f, l);
    EXPECT_TRUE(g.scoredThisFrame);
    EXPECT_EQ(g.points, 9);
    EXPECT_EQ(out.text(), "Tomato Points: 8\nTomato Points: 9\n");
}

TEST(Tomatoes, PointsStopAtTheLargestInt) {
    Game g = freshGame(0);
    const Layout l = startLayout();
    g.points = INT_MAX - 1;
    for (int i = 0; i < 2; ++i)
        launchTomato(g, bodyX(g.bobX) - 5, kBodyY, bodyX(g.bobX), kBodyY, 0, g.bobX, 137, 672, 378);
    StreamCapture out(std::cout);
    updateTomatoes(g, 500, 0.5f, l);
    EXPECT_EQ(g.points, INT_MAX);
    EXPECT_EQ(out.text(), "Tomato Points: 2147483647\nTomato Points: 2147483647\n");
}

TEST(Tomatoes, FadedHitsLeaveTheListButEverythingVisibleStays) {
    Game g = freshGame(0);
    g.splatFrames = frames(30, 40);
    const Layout l = startLayout();
    std::uint64_t now = 0;
    StreamCapture out(std::cout);
    // Ten minutes of steady hits plus a few misses: the list stays small.
    std::size_t longest = 0;
    int misses = 0;
    for (int frame = 0; frame < 75000; ++frame) {
        now += 8;
        if (frame % 25 == 0)
            launchTomato(g, 50, 400, bodyX(g.bobX), kBodyY, now, g.bobX, 137, 672, 378);
        if (frame % 5000 == 0) {
            launchTomato(g, 50, 400, 5, 5, now, g.bobX, 137, 672, 378);
            ++misses;
        }
        updateTomatoes(g, now, 0.008f, l);
        longest = std::max(longest, g.tomatoes.size());
    }
    for (int frame = 0; frame < 300; ++frame) updateTomatoes(g, now += 8, 0.008f, l);
    EXPECT_EQ(g.points, 75000 / 25);
    EXPECT_LT(longest, 60u);
    int missesLeft = 0;
    for (const Tomato& t : g.tomatoes) missesLeft += t.missed;
    EXPECT_EQ(missesLeft, misses);

    // Without sprite frames every hit stays visible as a square, so none is dropped.
    Game squares = freshGame(0);
    for (int i = 0; i < 20; ++i)
        launchTomato(squares, 50, 400, bodyX(squares.bobX), kBodyY, 0, squares.bobX, 137, 672, 378);
    for (std::uint64_t t = 8; t < 5000; t += 8) updateTomatoes(squares, t, 0.008f, l);
    EXPECT_EQ(squares.tomatoes.size(), 20u);
}
