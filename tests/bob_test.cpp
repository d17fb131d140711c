// Bob's walk, decisions, pauses and bounds, and his hit shape.
#include "ui/layout.h"
#include "test_support.h"
#include "world/bob.h"

#include <cstdint>
#include <random>

// updateBob takes the clock in milliseconds but the frame length in seconds. At 350 pixels per
// second, a 0.016 s frame moves Bob 5.6 pixels, from 100 to 105.6.
TEST(BobMotion, FirstFramesWalkRightWithoutDeciding) {
    Game g = freshGame(1000);
    const Layout l = startLayout();
    // A full copy of the generator, because comparing engine states reveals even a single draw
    // that leaves Bob's fields unchanged.
    const std::mt19937 before = g.rng;
    updateBob(g.bob, g.rng, 1016, 0.016f, l.bobW, l.winW);
    EXPECT_FLOAT_EQ(g.bob.bobX, 100 + 350 * 0.016f);
    EXPECT_EQ(g.bob.bobDir, 1.0f);
    updateBob(g.bob, g.rng, 3500, 0.016f, l.bobW, l.winW);  // exactly 2500 ms after start: still no decision
    EXPECT_EQ(g.bob.bobLastDecision, 1000u);
    EXPECT_TRUE(g.rng == before) << "no random draw before the first decision";
}

TEST(BobMotion, DecisionComesStrictlyAfterTheInterval) {
    Game g = freshGame(0);
    const Layout l = startLayout();
    // A frame length of zero keeps walking and the bounds out of the test, so only the clock
    // matters: 2500 ms elapsed is not enough, 2501 is.
    updateBob(g.bob, g.rng, 2500, 0.0f, l.bobW, l.winW);
    EXPECT_EQ(g.bob.bobLastDecision, 0u);
    updateBob(g.bob, g.rng, 2501, 0.0f, l.bobW, l.winW);
    EXPECT_EQ(g.bob.bobLastDecision, 2501u);
}

TEST(BobMotion, DecisionsTurnOrPauseForOneToThreeSeconds) {
    int pauses = 0, lefts = 0, rights = 0;
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        Game g = freshGame(0);
        g.rng.seed(seed);
        // Far enough from both bounds that one 3.5 pixel step cannot reach them, so a change of
        // direction can only come from the decision.
        g.bob.bobX = 200;
        const Layout l = startLayout();
        updateBob(g.bob, g.rng, 3000, 0.01f, l.bobW, l.winW);
        ASSERT_EQ(g.bob.bobLastDecision, 3000u);
        // bobPauseUntil is an absolute time in seconds, not a duration. A decision at 3000 ms
        // gives an end from 4.0 up to, but not including, 6.0.
        if (g.bob.bobPauseUntil > 0) {
            ++pauses;
            EXPECT_GE(g.bob.bobPauseUntil, 3.0f + 1.0f);
            EXPECT_LT(g.bob.bobPauseUntil, 3.0f + 3.0f);
            EXPECT_EQ(g.bob.bobDir, 1.0f) << "a pause keeps the direction";
            EXPECT_FLOAT_EQ(g.bob.bobX, 200 + 3.5f) << "the deciding frame still walks";
            const float x = g.bob.bobX;
            // 3.5 s is before the earliest possible end of 4.0 s. A walking Bob would move 17.5
            // pixels here.
            updateBob(g.bob, g.rng, 3500, 0.05f, l.bobW, l.winW);
            EXPECT_EQ(g.bob.bobX, x) << "paused frames stand still";
        } else {
            (g.bob.bobDir > 0 ? rights : lefts)++;
        }
    }
    // One in five pauses; the rest split between the two directions.
    EXPECT_GT(pauses, 50);
    // Of 400 seeds about 80 should pause and 160 go each way. The limits lie more than four
    // standard deviations out, and the fixed seeds make the counts repeatable.
    EXPECT_LT(pauses, 115);
    EXPECT_GT(lefts, 110);
    EXPECT_GT(rights, 110);
}

TEST(BobMotion, PauseEndsAtItsTimeAndDecidesAgainOnlyAfterTheInterval) {
    Game g = freshGame(0);
    const Layout l = startLayout();
    g.bob.bobPauseUntil = 5.0f;
    g.bob.bobLastDecision = 3500;
    g.bob.bobX = 200;
    // 4.999 s is still inside the pause; at exactly 5.0 s it is over, and one 0.05 s step covers
    // 17.5 pixels.
    updateBob(g.bob, g.rng, 4999, 0.05f, l.bobW, l.winW);
    EXPECT_EQ(g.bob.bobX, 200);
    updateBob(g.bob, g.rng, 5000, 0.05f, l.bobW, l.winW);  // 1.5 s after the decision: walks on, no new decision
    EXPECT_FLOAT_EQ(g.bob.bobX, 217.5f);
    EXPECT_EQ(g.bob.bobLastDecision, 3500u);
}

TEST(BobMotion, ClampsToBoundsAndTurnsEvenWhilePaused) {
    // With a width of 672 in a window of 960, the bounds are -0.2 * 672 = -134.4 and 960 - 0.8 *
    // 672 = 422.4. From 420 a step would reach 437.5, so Bob is put back on 422.4 and turned.
    const Layout l = startLayout();
    struct Case {
        float startX, dir;
        bool paused;
        float endX, endDir;
    } cases[] = {
        {420.0f, 1.0f, false, 422.4f, -1.0f},    // walks past the right bound
        {-130.0f, -1.0f, false, -134.4f, 1.0f},  // walks past the left bound
        {600.0f, 1.0f, true, 422.4f, -1.0f},     // a resize moved the bound under a paused Bob
        {-500.0f, -1.0f, true, -134.4f, 1.0f},
        {960 - 0.8f * 672, 1.0f, true, 960 - 0.8f * 672, 1.0f},  // exactly on the bound keeps his direction
    };
    for (const Case& c : cases) {
        Game g = freshGame(0);
        g.bob.bobX = c.startX;
        g.bob.bobDir = c.dir;
        if (c.paused) g.bob.bobPauseUntil = 100.0f;
        // At 1000 ms no decision is due yet, so a turn can only come from the bounds.
        updateBob(g.bob, g.rng, 1000, 0.05f, l.bobW, l.winW);
        EXPECT_NEAR(g.bob.bobX, c.endX, 1e-3) << c.startX;
        EXPECT_EQ(g.bob.bobDir, c.endDir) << c.startX;
    }
}

TEST(BobMotion, UnitFloatStaysBelowOne) {
    EXPECT_EQ(unitFloatFromBits(0), 0.0f);
    // A float cannot hold 32 one bits, so the conversion rounds up to 2^32.
    EXPECT_LT(unitFloatFromBits(0xFFFFFFFFu), 1.0f);  // rounds to 1.0 before the pull-back
    EXPECT_FLOAT_EQ(unitFloatFromBits(0x80000000u), 0.5f);
}

TEST(BobShape, HitsOnTheFigureOnly) {
    // The offset and the unequal sides expose a mix-up of axes or a forgotten origin. The head
    // centre, for example, is at 100 + 0.5 * 672 = 436 and 137 + 0.23 * 378 = 223.94.
    const float x = 100, y = 137, w = 672, h = 378;
    struct Case {
        const char* where;
        float fx, fy;  // fractions of the rectangle
        bool hit;
    } cases[] = {
        {"head centre", 0.5f, 0.23f, true},
        {"body top-left corner", 0.425f, 0.39f, true},
        {"body bottom-right corner", 0.575f, 0.68f, true},
        {"body middle", 0.5f, 0.52f, true},
        {"left hand", 0.34f, 0.57f, true},
        {"right hand", 0.66f, 0.57f, true},
        {"left foot", 0.40f, 0.91f, true},
        {"right foot", 0.60f, 0.91f, true},
        {"empty corner", 0.2f, 0.2f, false},
        {"between the legs", 0.5f, 0.85f, false},
        {"neck gap beside the head", 0.56f, 0.23f, false},
        {"beyond the right hand", 0.68f, 0.60f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hitBob(SDL_FPoint{x + c.fx * w, y + c.fy * h}, SDL_FRect{x, y, w, h}), c.hit) << c.where;

    // The head circle's edge is inside; just past it is not.
    const float r = 0.045f * w;
    // The radius is a fraction of the width, 30.24 pixels, even though it is measured upwards
    // here. The 0.01 margin keeps float rounding from deciding the result.
    EXPECT_TRUE(hitBob(SDL_FPoint{x + 0.5f * w, y + 0.23f * h - r + 0.01f}, SDL_FRect{x, y, w, h}));
    EXPECT_FALSE(hitBob(SDL_FPoint{x + 0.5f * w, y + 0.23f * h - r - 0.5f}, SDL_FRect{x, y, w, h}));
}

// The distance runs to the nearest point of the segment, not of the endless line through it:
// (12.5, 0) lies on that line, yet is 2.5 from B and misses with a radius of 2.
TEST(BobShape, PointNearSegment) {
    struct Case {
        const char* what;
        float px, py, ax, ay, bx, by, r;
        bool near;
    } cases[] = {
        {"on the segment", 5, 0, 0, 0, 10, 0, 0.1f, true},
        {"beside the middle", 5, 2, 0, 0, 10, 0, 2, true},  // exactly r counts
        {"just too far", 5, 2.01f, 0, 0, 10, 0, 2, false},
        {"beyond B measures to B", 12, 0, 0, 0, 10, 0, 2, true},
        {"far beyond B", 12.5f, 0, 0, 0, 10, 0, 2, false},
        {"before A measures to A", -2, 0, 0, 0, 10, 0, 2, true},
        {"A equal to B", 3, 4, 0, 0, 0, 0, 5, true},
        {"A equal to B, too far", 3, 4.1f, 0, 0, 0, 0, 5, false},
        // Squared length 0.0001 or less counts as the point A, even towards B.
        {"tiny segment is A", 0.005f, 0, 0, 0, 0.005f, 0, 0.004f, false},
    };
    // In the tiny case the point sits on B, but the squared length is 0.000025, so it is measured
    // to A: 0.005 exceeds the radius of 0.004.
    for (const Case& c : cases)
        EXPECT_EQ(pointNearSegment(SDL_FPoint{c.px, c.py}, SDL_FPoint{c.ax, c.ay}, SDL_FPoint{c.bx, c.by}, c.r), c.near) << c.what;
}
