// Helper kids: their schedules, stations and throws, and how a kid is drawn.
#include "app/frame.h"
#include "render/kids_draw.h"
#include "world/game.h"
#include "ui/layout.h"
#include "test_support.h"
#include "world/kids.h"
#include "world/tomato.h"
#include "world/tomatoes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Pixel tests clear to this colour first, so a pixel that still reads 255 in all three channels
// shows that nothing was drawn there.
constexpr SDL_Color kWhite{255, 255, 255, 255};

// The geometry of a frame in a window of the given size, built the way the
// frame loop builds it.
Layout frameLayout(int w, int h) { return computeLayout(w, h, false, false); }

// Makes n identical kids. The two Helper values are nextThrow and throwPoseUntil, so each kid is
// due at the given time and has no pose running. Because they share one due time, a single update
// at that time makes every counted kid throw, in list order.
std::vector<Helper> kidsDueAt(std::size_t n, std::uint64_t at) { return std::vector<Helper>(n, Helper{at, 0}); }

// Where kid i stands, written out from the rule: pairs from both edges.
float expectedStation(int i, int winW) {
    // The integer division has to happen before the cast, because it puts kids 2 and 3 in the same
    // pair. In a 960 px window both get 35 + 42 = 77, so kid 2 stands at 77 and kid 3 at 960 - 77
    // = 883.
    const float along = 35.0f + 42.0f * static_cast<float>(i / 2);
    return i % 2 == 0 ? along : static_cast<float>(winW) - along;
}

}  // namespace

// ---------------------------------------------------------------------------
// Schedules

TEST(KidSchedule, IntervalShrinksWithEachUpgradeDownToTheFloor) {
    // The window size matters little to the timing, but updateHelpers also needs Bob's rectangle
    // and the window size to aim a throw, so one layout serves every case.
    const Layout l = frameLayout(960, 540);
    struct Case {
        int upgrades;
        // Each upgrade takes about 250 ms off 1800, until the floor of 350 is reached at six. The
        // entries for four and five are 799 and 549, not the round 800 and 550, so the table pins
        // the exact millisecond and a change in how the interval is calculated or rounded will
        // show here.
        std::uint64_t intervalMs;
    } cases[] = {{0, 1800}, {1, 1550}, {2, 1300}, {3, 1050}, {4, 799},
                 {5, 549},  {6, 350},  {7, 350},  {10, 350}, {100, 350}};
    for (const Case& c : cases) {
        Game g = freshGame(0);
        g.progress.helperCount = 1;
        g.progress.speedUpgrades = c.upgrades;
        g.helpers = kidsDueAt(1, 10000);
        // The kid is due at exactly 10000 and the update runs at 10000, which shows that a throw
        // happens when now equals nextThrow and not one frame later. The new nextThrow is counted
        // from this same time.
        updateHelpers(g.helpers, g.tomatoes, g.progress, 10000, bobRect(g.bob.bobX, l), windowSize(l));
        ASSERT_EQ(g.tomatoes.size(), 1u) << c.upgrades << " upgrades";
        EXPECT_EQ(g.helpers[0].nextThrow, 10000 + c.intervalMs) << c.upgrades << " upgrades";
        // The pose lasts 350 ms whatever the upgrades, so it does not shrink with the interval.
        // With no upgrades it ends at 10350, long before the next throw at 11800.
        EXPECT_EQ(g.helpers[0].throwPoseUntil, 10350u) << c.upgrades << " upgrades";

        // Nothing until the interval is over, then the next throw.
        updateHelpers(g.helpers, g.tomatoes, g.progress, 10000 + c.intervalMs - 1, bobRect(g.bob.bobX, l), windowSize(l));
        EXPECT_EQ(g.tomatoes.size(), 1u) << c.upgrades << " upgrades";
        updateHelpers(g.helpers, g.tomatoes, g.progress, 10000 + c.intervalMs, bobRect(g.bob.bobX, l), windowSize(l));
        EXPECT_EQ(g.tomatoes.size(), 2u) << c.upgrades << " upgrades";
    }
}

// The pose and the shortest interval are both 350 ms, so the pose can be unbroken only if the
// update renews it before it is judged. A throw at 1000 sets the pose until 1350; the frame at
// 1344 is still inside it, and the frame at 1352 throws first and moves the end to 1702.
TEST(KidSchedule, AtTheFloorThePoseNeverBreaks) {
    const Layout l = frameLayout(960, 540);
    struct Case {
        int upgrades;
        bool poseAlwaysOn;
    } cases[] = {{6, true}, {9, true}, {5, false}, {0, false}};
    for (const Case& c : cases) {
        Game g = freshGame(0);
        g.progress.helperCount = 1;
        g.progress.speedUpgrades = c.upgrades;
        g.helpers = kidsDueAt(1, 1000);
        bool alwaysOn = true;
        // 8 ms frames; the pose is judged after the update, as the frame draws it.
        for (std::uint64_t now = 1000; now < 5000; now += 8) {
            updateHelpers(g.helpers, g.tomatoes, g.progress, now, bobRect(g.bob.bobX, l), windowSize(l));
            // One frame outside the pose is enough to clear the flag for good. With five upgrades
            // the pose ends at 1350 but the next throw is not due until 1549, so the frame at 1352
            // clears it.
            alwaysOn = alwaysOn && now < g.helpers[0].throwPoseUntil;
        }
        EXPECT_EQ(alwaysOn, c.poseAlwaysOn) << c.upgrades << " upgrades";
    }
}

// Kid k first throws at base + 1000 + 250 * k, so kid 2 from base 5000 is due at 6500. Start-up
// and reset must give the same schedule, and a count of zero or below must leave an empty list
// instead of being turned into a huge size.
TEST(KidSchedule, ScheduledTogetherFromABaseWithAStagger) {
    struct Case {
        int count;
        std::uint64_t base;
        std::vector<std::uint64_t> firstThrows;
    } cases[] = {
        {3, 0, {1000, 1250, 1500}},
        {3, 5000, {6000, 6250, 6500}},
        {5, 123456, {124456, 124706, 124956, 125206, 125456}},
        {1, 77, {1077}},
        {0, 5000, {}},
        {-2, 5000, {}},
    };
    for (const Case& c : cases) {
        // At start-up, from startTicks.
        Game started;
        started.progress.helperCount = c.count;
        // Seven is more than any count in the table, so the old list has to shrink in every case.
        // Kids that were kept would show up as a wrong size or as a due time of 1.
        started.helpers = kidsDueAt(7, 1);  // whatever was there goes
        startGame(started, c.base);
        // On a reset at a frame's now.
        Game reset = freshGame(0);
        reset.progress.helperCount = c.count;
        // Both old kids have non-zero pose ends, so the later check for 0 proves that the reset
        // replaces the pose as well as the timer.
        reset.helpers = {Helper{9, 9}, Helper{3, 4}};
        resetHelpers(reset.helpers, reset.progress.helperCount, c.base);

        // Both games go through the same checks, so the two ways of scheduling cannot drift apart
        // unnoticed. The size is asserted first because the loop below indexes the list by the
        // expected throws.
        for (const Game* g : {&started, &reset}) {
            ASSERT_EQ(g->helpers.size(), c.firstThrows.size()) << c.count << " kids from " << c.base;
            for (std::size_t k = 0; k < c.firstThrows.size(); ++k) {
                EXPECT_EQ(g->helpers[k].nextThrow, c.firstThrows[k]) << "kid " << k << " from " << c.base;
                EXPECT_EQ(g->helpers[k].throwPoseUntil, 0u) << "kid " << k;
            }
        }
    }
}

// Kids who join later are due at now + 1000, all at the same time, unlike the 250 ms steps of a
// full reset. The test covers both ways in: addHelper called directly, and updateHelpers finding
// fewer kids in the list than are counted.
TEST(KidSchedule, HiredAndToppedUpKidsWaitOneSecondWithoutStagger) {
    const Layout l = frameLayout(960, 540);

    Game hired = freshGame(0);
    // A due time of 50 is long past at 7000. It must still read 50 afterwards, because adding a
    // kid neither throws nor reschedules for the others.
    hired.helpers = {Helper{50, 0}};
    addHelper(hired.helpers, 7000);
    addHelper(hired.helpers, 7000);
    ASSERT_EQ(hired.helpers.size(), 3u);
    EXPECT_EQ(hired.helpers[0].nextThrow, 50u) << "the kids already there keep their timers";
    EXPECT_EQ(hired.helpers[1].nextThrow, 8000u);
    EXPECT_EQ(hired.helpers[2].nextThrow, 8000u);
    EXPECT_EQ(hired.helpers[2].throwPoseUntil, 0u);

    // More kids counted than listed: the update tops the list up first.
    Game toppedUp = freshGame(0);
    toppedUp.progress.helperCount = 4;
    // The listed kid is due far beyond the times used here, so any tomato must come from one of
    // the three kids the update adds.
    toppedUp.helpers = {Helper{100000, 0}};
    updateHelpers(toppedUp.helpers, toppedUp.tomatoes, toppedUp.progress, 7000, bobRect(toppedUp.bob.bobX, l), windowSize(l));
    ASSERT_EQ(toppedUp.helpers.size(), 4u);
    EXPECT_EQ(toppedUp.helpers[0].nextThrow, 100000u);
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(toppedUp.helpers[k].nextThrow, 8000u) << "kid " << k;
        EXPECT_EQ(toppedUp.helpers[k].throwPoseUntil, 0u) << "kid " << k;
    }
    // The kids added in this update must not throw in it: their first throw is a full second away,
    // at 8000. The update at 7999 checks the last millisecond before that.
    EXPECT_TRUE(toppedUp.tomatoes.empty());
    updateHelpers(toppedUp.helpers, toppedUp.tomatoes, toppedUp.progress, 7999, bobRect(toppedUp.bob.bobX, l), windowSize(l));
    EXPECT_TRUE(toppedUp.tomatoes.empty());
    updateHelpers(toppedUp.helpers, toppedUp.tomatoes, toppedUp.progress, 8000, bobRect(toppedUp.bob.bobX, l), windowSize(l));
    // Kid 0 is still waiting, so kids 1 to 3 fill tomatoes 0 to 2. This is why the loop below
    // compares tomato k - 1 with the station of kid k: 925, 77 and 883.
    ASSERT_EQ(toppedUp.tomatoes.size(), 3u);
    for (int k = 1; k < 4; ++k)
        EXPECT_FLOAT_EQ(toppedUp.tomatoes[k - 1].startX, expectedStation(k, 960)) << "kid " << k;
}

// ---------------------------------------------------------------------------
// Throws

TEST(KidThrows, ALateKidThrowsOnceAndCountsOnFromThatFrame) {
    const Layout l = frameLayout(960, 540);
    Game g = freshGame(0);
    g.progress.helperCount = 2;
    g.helpers = {Helper{1000, 0}, Helper{20000, 0}};  // kid 0 is eight seconds late
    // Kid 0 could have thrown several times between 1000 and 9000. The next throw is counted from
    // the frame's time, 9000 + 1800 = 10800. If it were counted from the old due time it would be
    // 2800, still in the past, and the kid would throw again on every update until it caught up.
    updateHelpers(g.helpers, g.tomatoes, g.progress, 9000, bobRect(g.bob.bobX, l), windowSize(l));
    ASSERT_EQ(g.tomatoes.size(), 1u) << "one throw, however many intervals were missed";
    EXPECT_EQ(g.tomatoes[0].frameStartedAt, 9000u);
    EXPECT_EQ(g.helpers[0].nextThrow, 9000u + 1800);
    EXPECT_EQ(g.helpers[0].throwPoseUntil, 9350u);
    EXPECT_EQ(g.helpers[1].nextThrow, 20000u);
    EXPECT_EQ(g.helpers[1].throwPoseUntil, 0u);

    updateHelpers(g.helpers, g.tomatoes, g.progress, 9000, bobRect(g.bob.bobX, l), windowSize(l));  // the same time again: nothing is due
    // 10799 is the last millisecond before kid 0 is due again, so together with the update at
    // 10800 it fixes both sides of the boundary.
    updateHelpers(g.helpers, g.tomatoes, g.progress, 10799, bobRect(g.bob.bobX, l), windowSize(l));
    EXPECT_EQ(g.tomatoes.size(), 1u);
    updateHelpers(g.helpers, g.tomatoes, g.progress, 10800, bobRect(g.bob.bobX, l), windowSize(l));
    EXPECT_EQ(g.tomatoes.size(), 2u);
}

// Checks the whole flight a throw sets up: start, target, offset on Bob and duration. At 960 px
// Bob is 672 wide, so the bounds -134.4 and 422.4 let a fifth of him pass either edge: -0.2 * 672
// = -134.4, and 960 - 0.8 * 672 = 422.4.
TEST(KidThrows, FromTheStationAtBobsBody) {
    struct Case {
        int winW, winH;
        float bobX;
    } cases[] = {
        {960, 540, 100},    {960, 540, -134.4f},  // his left bound
        {960, 540, 422.4f},                        // his right bound
        {1280, 720, 600},   {400, 300, 40},
        {801, 301, 250},                           // Bob's top clamped to 0
    };
    // An odd number of kids gives three full pairs and one kid without a partner, so both edges
    // and several steps inwards are covered.
    constexpr int kKids = 7;
    for (const Case& c : cases) {
        const Layout l = frameLayout(c.winW, c.winH);
        Game g = freshGame(0);
        g.bob.bobX = c.bobX;
        g.progress.helperCount = kKids;
        g.helpers = kidsDueAt(kKids, 4000);
        updateHelpers(g.helpers, g.tomatoes, g.progress, 4000, bobRect(g.bob.bobX, l), windowSize(l));
        ASSERT_EQ(g.tomatoes.size(), static_cast<std::size_t>(kKids));

        // Kids aim at the middle of Bob's width and slightly below the middle of his height. For
        // bobX 100 in a 960x540 window that is x = 100 + 336 = 436 and y = 137 + 0.52 * 378 =
        // 333.56.
        const float targetX = c.bobX + 0.5f * l.bobW;
        const float targetY = l.bobY + 0.52f * l.bobH;
        for (int i = 0; i < kKids; ++i) {
            const Tomato& t = g.tomatoes[i];
            const std::string where = std::to_string(c.winW) + "x" + std::to_string(c.winH) + " kid " +
                                      std::to_string(i);
            EXPECT_FLOAT_EQ(t.startX, expectedStation(i, c.winW)) << where;
            EXPECT_FLOAT_EQ(t.startY, static_cast<float>(c.winH - 55)) << where;
            EXPECT_FLOAT_EQ(t.targetX, targetX) << where;
            EXPECT_FLOAT_EQ(t.targetY, targetY) << where;
            EXPECT_FALSE(t.missed) << where;
            // stickX and stickY are measured from Bob's centre, not from his corner. The target is
            // at 0.52 of his height and the centre at 0.5, so stickY is 0.02 * 378 = 7.56 at
            // 960x540 and stickX is zero. The tolerance absorbs the rounding of subtracting large
            // floats.
            EXPECT_NEAR(t.stickX, 0.0f, 1e-3f) << where;
            EXPECT_NEAR(t.stickY, 0.02f * l.bobH, 1e-3f) << where;
            EXPECT_EQ(t.frameStartedAt, 4000u) << where;
            const float distance = std::hypot(targetX - t.startX, targetY - t.startY);
            // Flight time is in seconds, at 900 px per second but at least 0.12 s, a floor that
            // applies below 108 px. Kid 0 at (35, 485) aiming at (436, 333.56) has about 428.6 px
            // to go, which takes about 0.476 s.
            EXPECT_NEAR(t.duration, std::max(distance / 900.0f, 0.12f), 1e-5f) << where;
        }
    }
}

// A kid's station is worked out from the window size at each throw, while the timer lives in the
// Helper. The throw at 1000 sets the next one for 2800, and the larger window at 2799 must not
// bring that forward.
TEST(KidThrows, StationsFollowAResizeWhileTheTimersRunOn) {
    Game g = freshGame(0);
    g.progress.helperCount = 6;
    g.helpers = kidsDueAt(6, 1000);
    updateHelpers(g.helpers, g.tomatoes, g.progress, 1000, bobRect(g.bob.bobX, frameLayout(960, 540)), windowSize(frameLayout(960, 540)));
    updateHelpers(g.helpers, g.tomatoes, g.progress, 2799, bobRect(g.bob.bobX, frameLayout(1280, 720)), windowSize(frameLayout(1280, 720)));
    ASSERT_EQ(g.tomatoes.size(), 6u) << "the resize does not reschedule anybody";
    updateHelpers(g.helpers, g.tomatoes, g.progress, 2800, bobRect(g.bob.bobX, frameLayout(1280, 720)), windowSize(frameLayout(1280, 720)));
    ASSERT_EQ(g.tomatoes.size(), 12u);
    const float before[] = {35, 925, 77, 883, 119, 841};
    // Kids on the left keep their distance from the left edge and those on the right move with the
    // right edge: kid 1 goes from 960 - 35 = 925 to 1280 - 35 = 1245. The first six tomatoes are
    // checked again as well, since a resize must not move the start of a throw already made.
    const float after[] = {35, 1245, 77, 1203, 119, 1161};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(g.tomatoes[i].startX, before[i]) << "kid " << i;
        EXPECT_FLOAT_EQ(g.tomatoes[i].startY, 485) << "kid " << i;
        EXPECT_FLOAT_EQ(g.tomatoes[6 + i].startX, after[i]) << "kid " << i;
        EXPECT_FLOAT_EQ(g.tomatoes[6 + i].startY, 665) << "kid " << i;
    }
}

TEST(KidThrows, OnlyTheCountedKidsTakePart) {
    const Layout l = frameLayout(960, 540);
    struct Case {
        std::size_t listed;
        int counted;
    } cases[] = {{5, 2}, {3, 0}, {0, 0}, {4, -1}};
    for (const Case& c : cases) {
        Game g = freshGame(0);
        g.progress.helperCount = c.counted;
        g.helpers = kidsDueAt(c.listed, 500);
        updateHelpers(g.helpers, g.tomatoes, g.progress, 3000, bobRect(g.bob.bobX, l), windowSize(l));
        // The count is clamped before the cast, since -1 converted straight to std::size_t would
        // become the largest possible value.
        const std::size_t throwers = static_cast<std::size_t>(std::max(c.counted, 0));
        ASSERT_EQ(g.tomatoes.size(), throwers) << c.counted << " of " << c.listed;
        ASSERT_EQ(g.helpers.size(), c.listed) << "a longer list is not trimmed";
        for (std::size_t i = 0; i < c.listed; ++i) {
            const bool threw = i < throwers;
            // Kids beyond the count are overdue at 3000 just like the others, so their unchanged
            // timer of 500 shows that they were passed over and not merely waiting.
            EXPECT_EQ(g.helpers[i].nextThrow, threw ? 3000u + 1800 : 500u) << "kid " << i;
            EXPECT_EQ(g.helpers[i].throwPoseUntil, threw ? 3350u : 0u) << "kid " << i;
        }
    }
}

// The target is fixed when the tomato is thrown, yet it must stick and score wherever Bob has
// walked to meanwhile. The number of splat frames varies too, down to none at all, because scoring
// must not depend on the animation.
TEST(KidThrows, EveryKidTomatoSticksUnderBobsCentreAndScores) {
    const Layout l = frameLayout(960, 540);
    struct Case {
        float bobX;
        float bobXDuringFlight;  // where Bob has walked by the time they land
        int splatFrames;
    } cases[] = {{100, 100, 30}, {-134.4f, 300, 30}, {422.4f, 10, 14}, {200, 250, 0}};
    for (const Case& c : cases) {
        Game g = freshGame(0);
        g.splatDelays = std::vector<int>(static_cast<std::size_t>(c.splatFrames), 40);
        g.progress.points = 4;
        g.bob.bobX = c.bobX;
        g.progress.helperCount = 3;
        g.helpers = kidsDueAt(3, 1000);
        // This is the only helper update in the test, so exactly three tomatoes exist and the
        // points can rise from 4 to 7 at most.
        updateHelpers(g.helpers, g.tomatoes, g.progress, 1000, bobRect(g.bob.bobX, l), windowSize(l));
        g.bob.bobX = c.bobXDuringFlight;

        StreamCapture out(std::cout);
        std::uint64_t now = 1000;
        // Stops as soon as the third tomato has scored. The limit of 250 frames, four seconds of
        // game time, keeps a tomato that never lands from hanging the test; the points check then
        // fails instead.
        for (int frame = 0; frame < 250 && g.progress.points < 7; ++frame) {
            now += 16;
            updateTomatoesOf(g, now, 0.016f, l);
        }
        EXPECT_EQ(g.progress.points, 7) << "bobX " << c.bobX;
        EXPECT_EQ(out.text(), "Tomato Points: 5\nTomato Points: 6\nTomato Points: 7\n") << "bobX " << c.bobX;
        for (const Tomato& t : g.tomatoes) {
            EXPECT_TRUE(onBob(t)) << "bobX " << c.bobX;
            // A stuck tomato is placed from Bob's current position plus its offset. Thrown at bobX
            // -134.4 with Bob now at 300, it belongs at 300 + 336 = 636, not at the old target of
            // 201.6.
            EXPECT_FLOAT_EQ(t.posX, c.bobXDuringFlight + 0.5f * l.bobW) << "bobX " << c.bobX;
            EXPECT_NEAR(t.posY, l.bobY + 0.5f * l.bobH + 0.02f * l.bobH, 1e-3f) << "bobX " << c.bobX;
        }
    }
}

// ---------------------------------------------------------------------------
// Within a whole frame

namespace {

// Members are built in the order they are declared and destroyed in reverse, so home exists before
// saves and outlasts it. Keep that order when adding members.
class KidFrame : public HeadlessSdl {
protected:
    ScratchHome home;  // a scoring frame saves
    Saves saves;
};

}  // namespace

TEST_F(KidFrame, KidTomatoesFollowThePlayersThrowsOfTheSameFrame) {
    Game g = freshGame(0);
    g.progress.helperCount = 2;
    g.helpers = kidsDueAt(2, 100);
    // Both clicks are queued before the frame runs, and both kids are due at the frame's time of
    // 100. One call therefore has to handle four throws, and their order in g.tomatoes shows that
    // input is taken before the kids are updated.
    pushMouse(200, 300);
    pushMouse(436, 326);
    updateAndDraw(g, saves, blankPictures(), runs, 100, 960, 540);

    ASSERT_EQ(g.tomatoes.size(), 4u);
    const float playerX = 960 * 0.06f, playerY = 540 * 0.78f;
    EXPECT_FLOAT_EQ(g.tomatoes[0].startX, playerX);
    EXPECT_FLOAT_EQ(g.tomatoes[0].targetX, 200);
    EXPECT_FLOAT_EQ(g.tomatoes[1].startX, playerX);
    EXPECT_FLOAT_EQ(g.tomatoes[1].startY, playerY);
    EXPECT_FLOAT_EQ(g.tomatoes[1].targetX, 436);
    EXPECT_FLOAT_EQ(g.tomatoes[2].startX, 35);
    EXPECT_FLOAT_EQ(g.tomatoes[3].startX, 925);
    // The kids aim at Bob where this frame's update left him.
    const Layout l = computeLayout(960, 540, false, false);
    EXPECT_FLOAT_EQ(g.tomatoes[2].targetX, g.bob.bobX + 0.5f * l.bobW);
    // Guards the check above: if Bob had stood still, aiming at his position before the update and
    // after it would give the same target, and the order would go untested.
    EXPECT_NE(g.bob.bobX, 100.0f) << "Bob walked during the frame";
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

// The limit of 40 leaves room for softened edges but stays far below the darkest outline grey,
// 176, so the outline can never pass for part of the figure.
bool isBlack(SDL_Color c) { return c.r < 40 && c.g < 40 && c.b < 40; }
bool isWhite(SDL_Color c) { return c.r == 255 && c.g == 255 && c.b == 255; }

// A pixel that the outline layers 4 down to `innermost` cover, over white.
// Each layer blends black at its alpha: dst = dst * (1 - a / 255), which
// gives 225, 203, 187 and 176 from the outermost ring in.
int outlineShade(int innermost) {
    const int alphas[] = {30, 25, 20, 15};  // layers grown by 4, 3, 2, 1
    double v = 255;
    // The value is rounded after every layer because a pixel stores whole numbers between blends.
    // For example, 225 * 230 / 255 = 202.9 becomes 203 before the next layer is applied.
    for (int n = 4; n >= innermost; --n) v = std::round(v * (255 - alphas[4 - n]) / 255.0);
    return static_cast<int>(v);
}

::testing::AssertionResult shadeIs(int x, int y, int expected) {
    // Each channel may be one level off, since a renderer may round a blend differently.
    // Neighbouring rings differ by at least 11 levels, so this cannot confuse one with the next.
    const SDL_Color c = readPixel(x, y);
    for (int v : {c.r, c.g, c.b})
        if (std::abs(v - expected) > 1)
            return ::testing::AssertionFailure()
                   << "(" << x << "," << y << ") is " << colorText(c) << ", expected grey " << expected;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult blackNear(int x, int y) {
    // Searches a 3x3 block, because the exact pixels a slanted line covers depend on how it is
    // rasterised. It suits arms and legs; straight edges are checked to the pixel with isBlack.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (isBlack(readPixel(x + dx, y + dy))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no black pixel around (" << x << "," << y << ")";
}

class KidPixels : public HeadlessSdl {};

}  // namespace

// Rebuilds the figure from its feet upwards. At scale 1 and y = 300 a resting body starts at row
// 271 and the head at 251; throwing raises both by 18, to 253 and 233, while the feet stay at y.
TEST_F(KidPixels, FigureInBothPosesAndAtTwoScales) {
    struct Case {
        int x, y, s;
        bool throwing;
    } cases[] = {{200, 300, 1, false}, {200, 300, 1, true}, {400, 420, 2, false}, {400, 420, 2, true}};
    for (const Case& c : cases) {
        clearTo(kWhite);
        drawHelper(static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.s), c.throwing);
        SCOPED_TRACE(std::string(c.throwing ? "throwing" : "resting") + " at scale " + std::to_string(c.s));
        const int s = c.s, x = c.x, y = c.y;
        const int lift = c.throwing ? 18 * s : 0;
        const int bodyTop = y - 29 * s - lift, bodyLeft = x - 9 * s, bodyRight = x + 9 * s;  // right exclusive
        const int headTop = bodyTop - 20 * s, headLeft = x - 10 * s, headRight = x + 10 * s;

        // Head and body are black, from edge to edge.
        for (int row : {headTop, headTop + 10 * s, bodyTop - 1})
            for (int col : {headLeft, x, headRight - 1}) EXPECT_TRUE(isBlack(readPixel(col, row))) << col << "," << row;
        for (int row : {bodyTop, bodyTop + 15 * s, y - lift - 1})
            for (int col : {bodyLeft, x, bodyRight - 1}) EXPECT_TRUE(isBlack(readPixel(col, row))) << col << "," << row;

        // The soft outline: each ring darker towards the figure, and white beyond.
        const int bodyRow = bodyTop + 22 * s;  // clear of the arms
        for (int k = 1; k <= 4 * s; ++k) {
            // Rounds k / s up, since each ring is s pixels thick. At scale 2, distances 1 and 2
            // fall in ring 1 and distances 7 and 8 in ring 4; at scale 1 the ring is simply the
            // distance.
            const int ring = (k + s - 1) / s;
            EXPECT_TRUE(shadeIs(bodyLeft - k, bodyRow, outlineShade(ring))) << "left of the body";
            EXPECT_TRUE(shadeIs(bodyRight - 1 + k, bodyRow, outlineShade(ring))) << "right of the body";
            EXPECT_TRUE(shadeIs(x, headTop - k, outlineShade(ring))) << "above the head";
            EXPECT_TRUE(shadeIs(headLeft - k, headTop + 10 * s, outlineShade(ring))) << "left of the head";
        }
        EXPECT_TRUE(isWhite(readPixel(bodyLeft - 4 * s - 1, bodyRow)));
        EXPECT_TRUE(isWhite(readPixel(x, headTop - 4 * s - 1)));

        // Arms slope down and out from the shoulders, longer when throwing.
        const int shoulder = bodyTop + 5 * s;
        // The two poses swap reach and otherReach, so each case also proves that the other pose's
        // hands are absent. At scale 1 a resting left hand is at 191 - 13 = 178 and a throwing one
        // at 191 - 21 = 170.
        const int reach = (c.throwing ? 21 : 13) * s, otherReach = (c.throwing ? 13 : 21) * s;
        const int handRow = shoulder + 13 * s;
        EXPECT_TRUE(blackNear(bodyLeft - reach, handRow)) << "left hand";
        EXPECT_TRUE(blackNear(bodyRight + reach, handRow)) << "right hand";
        EXPECT_TRUE(blackNear(bodyLeft - reach * 3 / 4, shoulder + 13 * s * 3 / 4)) << "left forearm";
        EXPECT_FALSE(blackNear(bodyLeft - otherReach, handRow)) << "no hand where the other pose has it";
        EXPECT_FALSE(blackNear(bodyRight + otherReach, handRow)) << "no hand where the other pose has it";

        // Legs from the hips to the feet at y.
        if (c.throwing) {
            // A raised leg runs from the hip at (x - 4s, y - 18s) to the foot at (x - 9s, y), and
            // this samples it three quarters of the way down. At scale 1 with integer division
            // that is (193, 296).
            EXPECT_TRUE(blackNear(x - 4 * s - 5 * s * 3 / 4, y - 18 * s / 4)) << "left leg";
            EXPECT_TRUE(blackNear(x + 4 * s + 5 * s * 3 / 4, y - 18 * s / 4)) << "right leg";
            EXPECT_TRUE(blackNear(x - 9 * s, y)) << "left foot";
            EXPECT_TRUE(isWhite(readPixel(x, y - 5 * s))) << "between the legs";
        } else {
            // Short strokes on the ground line, over the outline's grey.
            for (int col : {x - 4 * s, x - 6 * s, x - 9 * s, x + 4 * s, x + 6 * s, x + 9 * s})
                EXPECT_TRUE(isBlack(readPixel(col, y))) << col << "," << y;
            // The resting body ends on the row above y, so at its middle only the outline's grey
            // reaches this row. The strokes start 4 * s out on either side.
            EXPECT_FALSE(isBlack(readPixel(x, y))) << "no stroke between the feet";
            EXPECT_FALSE(isBlack(readPixel(x - 6 * s, y + 1))) << "nothing below the ground line";
        }
    }
}

// The ground line lies 5 px below the window, at h + 5. The resting head therefore starts at h + 5
// - 49 = h - 44 and the raised one 18 px higher, at h - 62, and a resting kid's feet are cut off.
TEST_F(KidPixels, KidsStandOnTheBottomEdgeAndOnlyTheCountedOnesShow) {
    struct Case {
        int w, h;
    } cases[] = {{960, 540}, {1280, 720}, {500, 400}};
    for (const Case& c : cases) {
        resize(c.w, c.h);
        const Layout l = computeLayout(c.w, c.h, false, false);
        Game g = freshGame(0);
        g.progress.helperCount = 4;
        // With now at 5000, kid 1's pose has one millisecond left and kid 2's ended a second ago,
        // which tests that an old pose end is compared with now and not just with zero. Kid 4's
        // pose is still running, so only the count can keep it hidden.
        g.helpers = {Helper{99999, 0}, Helper{99999, 5001}, Helper{99999, 4000}, Helper{99999, 0},
                     Helper{99999, 9999}};  // kid 4 is listed but not counted
        clearTo(kWhite);
        drawHelpers(g.helpers, g.progress.helperCount, 5000, windowSize(l));
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const int bottom = c.h - 1;
        for (int i = 0; i < 4; ++i) {
            const int x = static_cast<int>(expectedStation(i, c.w));
            const bool throwing = i == 1;  // only kid 1's pose runs past now
            SCOPED_TRACE("kid " + std::to_string(i));
            if (throwing) {
                EXPECT_TRUE(isBlack(readPixel(x, c.h - 62))) << "head's top, 18 px up";
                EXPECT_TRUE(shadeIs(x, c.h - 63, outlineShade(1)));
                EXPECT_TRUE(isBlack(readPixel(x, c.h - 14))) << "body's bottom row";
                EXPECT_TRUE(shadeIs(x, c.h - 13, outlineShade(1)));
                EXPECT_TRUE(isWhite(readPixel(x, bottom))) << "between the slanted legs";
            } else {
                EXPECT_TRUE(isBlack(readPixel(x, c.h - 44))) << "head's top";
                EXPECT_TRUE(shadeIs(x, c.h - 45, outlineShade(1)));
                EXPECT_TRUE(isBlack(readPixel(x, c.h - 24))) << "body's top row";
                EXPECT_TRUE(isBlack(readPixel(x, bottom))) << "the body runs on below the edge";
                EXPECT_TRUE(isBlack(readPixel(x - 9, bottom)));
                EXPECT_TRUE(isBlack(readPixel(x + 8, bottom)));
                EXPECT_TRUE(shadeIs(x - 13, bottom, outlineShade(4)));
            }
        }
        // Kid 4 would stand at 35 + 84 = 119. Kid 2 at 77 reaches no further than about 99 with
        // its resting hand, so a dark pixel at 119 could only come from kid 4 itself.
        const int uncounted = static_cast<int>(expectedStation(4, c.w));
        EXPECT_TRUE(isWhite(readPixel(uncounted, bottom))) << "kid 4 is not drawn";
        EXPECT_TRUE(isWhite(readPixel(uncounted, c.h - 30))) << "kid 4 is not drawn";
    }
}

TEST_F(KidPixels, NoKidsNoFigures) {
    const Layout l = computeLayout(960, 540, false, false);
    Game g = freshGame(0);
    // Three kids are listed while the count stays as freshGame set it, so it is the count and not
    // the length of the list that decides what is drawn.
    g.helpers = kidsDueAt(3, 0);
    clearTo(kWhite);
    drawHelpers(g.helpers, g.progress.helperCount, 5000, windowSize(l));
    for (int i = 0; i < 3; ++i) {
        const int x = static_cast<int>(expectedStation(i, 960));
        // The rows cut through every part a figure could show: 539 and 520 the resting body, 500
        // the resting head, and 480 a head raised by a throw.
        for (int row : {539, 520, 500, 480})
            EXPECT_TRUE(isWhite(readPixel(x, row))) << "kid " << i << " row " << row;
    }
}
