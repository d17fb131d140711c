// Tomatoes: hit or miss at the throw, flight, sticking, animation, fade and
// scoring, and how they are drawn.
#include "ui/layout.h"
#include "render/text.h"
#include "test_support.h"

#include "render/tomatoes_draw.h"
#include "world/bob.h"
#include "world/kids.h"
#include "world/tomato.h"
#include "world/tomatoes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <vector>

namespace {

// The timing of an animation of n frames of the given delay: all the update needs.
std::vector<int> delays(int n, int delayMs = 40) { return std::vector<int>(static_cast<std::size_t>(n), delayMs); }

// Bob's body centre with his left edge at bobX.
float bodyX(float bobX) { return bobX + 0.5f * 672; }
constexpr float kBodyY = 137 + 0.5f * 378;

}  // namespace

TEST(Tomatoes, HitOrMissIsDecidedAtTheThrow) {
    Game g = freshGame(0);
    const Layout l = startLayout();
    throwTomato(g.tomatoes, windowSize(l), SDL_FPoint{bodyX(g.bob.bobX), kBodyY}, 100, bobRect(g.bob.bobX, l));           // on the body
    throwTomato(g.tomatoes, windowSize(l), SDL_FPoint{g.bob.bobX + 0.2f * 672, 137 + 0.2f * 378}, 100, bobRect(g.bob.bobX, l));  // in his rectangle, off the figure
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
    g.bob.bobX = miss.targetX - 0.5f * 672;  // body now under the target's x
    for (std::uint64_t now = 116; now < 2000; now += 16) updateTomatoesOf(g, now, 0.016f, l);
    EXPECT_TRUE(hasLanded(miss));
    EXPECT_FALSE(onBob(miss));
    EXPECT_FLOAT_EQ(miss.posX, miss.targetX);
    EXPECT_FLOAT_EQ(miss.posY, miss.targetY);
}

// A tomato's life, every phase with every event, for a hit and a miss: a
// hit goes Flying, OnBob, Fading; a miss Flying, Landed; nothing else moves
// a phase, and no phase is ever left backwards.
TEST(Tomatoes, EveryPhaseMovesOnlyOnItsOwnEvent) {
    using P = TomatoPhase;
    using E = TomatoEvent;
    struct Case {
        P phase;
        bool missed;
        E event;
        P next;
    } cases[] = {
        {P::Flying, false, E::FlightEnded, P::OnBob},   {P::Flying, true, E::FlightEnded, P::Landed},
        {P::Flying, false, E::FadeDue, P::Flying},      {P::Flying, true, E::FadeDue, P::Flying},
        {P::OnBob, false, E::FlightEnded, P::OnBob},    {P::OnBob, true, E::FlightEnded, P::OnBob},
        {P::OnBob, false, E::FadeDue, P::Fading},       {P::OnBob, true, E::FadeDue, P::Fading},
        {P::Fading, false, E::FlightEnded, P::Fading},  {P::Fading, true, E::FlightEnded, P::Fading},
        {P::Fading, false, E::FadeDue, P::Fading},      {P::Fading, true, E::FadeDue, P::Fading},
        {P::Landed, false, E::FlightEnded, P::Landed},  {P::Landed, true, E::FlightEnded, P::Landed},
        {P::Landed, false, E::FadeDue, P::Landed},      {P::Landed, true, E::FadeDue, P::Landed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nextPhase(c.phase, c.missed, c.event), c.next)
            << "phase " << static_cast<int>(c.phase) << (c.missed ? ", a miss" : ", a hit") << ", event "
            << static_cast<int>(c.event);
}

TEST(Tomatoes, FlightTimeFromDistanceWithAFloor) {
    Game g = freshGame(0);
    launchTomato(g.tomatoes, SDL_FPoint{0, 0}, SDL_FPoint{900, 0}, 0, SDL_FRect{-5000, 0, 10, 10});
    launchTomato(g.tomatoes, SDL_FPoint{0, 0}, SDL_FPoint{540, 720}, 0, SDL_FRect{-5000, 0, 10, 10});
    launchTomato(g.tomatoes, SDL_FPoint{50, 50}, SDL_FPoint{52, 50}, 0, SDL_FRect{-5000, 0, 10, 10});
    EXPECT_FLOAT_EQ(g.tomatoes[0].duration, 1.0f);
    EXPECT_FLOAT_EQ(g.tomatoes[1].duration, 1.0f);
    EXPECT_FLOAT_EQ(g.tomatoes[2].duration, 0.12f);

    // Half way after half the time; on the target when the time is up.
    const Layout l = startLayout();
    g.tomatoes.resize(1);
    updateTomatoesOf(g, 500, 0.5f, l);
    EXPECT_FLOAT_EQ(g.tomatoes[0].posX, 450);
    EXPECT_FALSE(hasLanded(g.tomatoes[0]));
    updateTomatoesOf(g, 1000, 0.5f, l);
    EXPECT_TRUE(hasLanded(g.tomatoes[0]));
    EXPECT_FLOAT_EQ(g.tomatoes[0].progress, 1.0f);
    EXPECT_FLOAT_EQ(g.tomatoes[0].posX, 900);
}

TEST(Tomatoes, AHitLandsOnBobsMovedCentreAndFollowsHim) {
    Game g = freshGame(0);
    const Layout l = startLayout();
    const float tx = bodyX(g.bob.bobX) + 20, ty = kBodyY - 10;
    throwTomato(g.tomatoes, windowSize(l), SDL_FPoint{tx, ty}, 0, bobRect(g.bob.bobX, l));
    const Tomato& t = g.tomatoes[0];
    EXPECT_FLOAT_EQ(t.stickX, 20);
    EXPECT_FLOAT_EQ(t.stickY, -10);
    g.bob.bobX = 300;  // Bob walked away during the flight
    updateTomatoesOf(g, 50, 0.05f, l);
    EXPECT_FALSE(hasLanded(t));
    EXPECT_LT(t.posX, tx) << "still flying towards the click point";
    for (std::uint64_t now = 100; !hasLanded(t) && now < 2000; now += 50) updateTomatoesOf(g, now, 0.05f, l);
    EXPECT_TRUE(onBob(t));
    EXPECT_FLOAT_EQ(t.posX, bodyX(300) + 20);
    EXPECT_FLOAT_EQ(t.posY, kBodyY - 10);
    g.bob.bobX = 320;
    updateTomatoesOf(g, 2100, 0.05f, l);
    EXPECT_FLOAT_EQ(t.posX, bodyX(320) + 20);
}

TEST(Tomatoes, AnimationStepsOncePerFrameCountingFromNow) {
    Game g = freshGame(0);
    g.splatDelays = delays(30, 40);
    const Layout l = startLayout();
    launchTomato(g.tomatoes, SDL_FPoint{0, 0}, SDL_FPoint{10, 10}, 1000, SDL_FRect{-5000, 0, 10, 10});  // a miss
    Tomato& t = g.tomatoes[0];
    updateTomatoesOf(g, 1039, 0.016f, l);
    EXPECT_EQ(t.frameIndex, 0);
    updateTomatoesOf(g, 1040, 0.016f, l);
    EXPECT_EQ(t.frameIndex, 1);
    EXPECT_EQ(t.frameStartedAt, 1040u);
    updateTomatoesOf(g, 1500, 0.05f, l);  // a long frame still advances one step
    EXPECT_EQ(t.frameIndex, 2);
    EXPECT_EQ(t.frameStartedAt, 1500u);
    updateTomatoesOf(g, 1539, 0.05f, l);
    EXPECT_EQ(t.frameIndex, 2);

    // A miss plays to its last frame and stays there.
    std::uint64_t now = 1540;
    for (int i = 0; i < 40; ++i, now += 40) updateTomatoesOf(g, now, 0.04f, l);
    EXPECT_EQ(t.frameIndex, 29);
    EXPECT_TRUE(t.animDone);
    EXPECT_FALSE(hasScored(t));
    EXPECT_EQ(tomatoOpacity(t, now + 5000), 255);
    EXPECT_EQ(g.progress.points, 0);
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
        g.splatDelays = delays(c.frameCount, 40);
        const Layout l = startLayout();
        // A short throw straight onto Bob's body: lands after 0.12 s.
        launchTomato(g.tomatoes, SDL_FPoint{bodyX(g.bob.bobX) - 10, kBodyY}, SDL_FPoint{bodyX(g.bob.bobX), kBodyY}, 0, SDL_FRect{g.bob.bobX, 137, 672, 378});
        const Tomato& t = g.tomatoes[0];
        StreamCapture out(std::cout);
        std::uint64_t now = 0;
        int scoredAt = -1;
        bool landedThisFrame = false;
        for (int i = 0; i < 200 && scoredAt < 0; ++i) {
            now += 40;
            const bool wasLanded = hasLanded(t);
            const bool scored = updateTomatoesOf(g, now, 0.04f, l);
            landedThisFrame = !wasLanded && hasLanded(t);
            if (scored) scoredAt = t.frameIndex;
        }
        if (c.scoresOnLanding)
            EXPECT_TRUE(landedThisFrame) << c.frameCount << " frames";
        else
            EXPECT_EQ(scoredAt, c.scoringIndex) << c.frameCount << " frames";
        EXPECT_EQ(g.progress.points, 1);
        EXPECT_EQ(out.text(), "Tomato Points: 1\n");
        EXPECT_EQ(g.bob.bobLastEat, now);
        EXPECT_EQ(t.fadeStartedAt, now);
        if (c.frameCount == 0) continue;

        // Never a second point, and the fade runs over one second.
        EXPECT_FALSE(updateTomatoesOf(g, now + 500, 0.05f, l));
        EXPECT_EQ(g.progress.points, 1);
        EXPECT_EQ(tomatoOpacity(t, now), 255);
        EXPECT_EQ(tomatoOpacity(t, now + 500), 127);
        EXPECT_EQ(tomatoOpacity(t, now + 999), 0);
    }
}

TEST(Tomatoes, TwoScoresInOneFramePrintTwoLinesAndFlagOnce) {
    Game g = freshGame(0);
    const Layout l = startLayout();
    g.progress.points = 7;
    for (int i = 0; i < 2; ++i)
        launchTomato(g.tomatoes, SDL_FPoint{bodyX(g.bob.bobX) - 5, kBodyY}, SDL_FPoint{bodyX(g.bob.bobX), kBodyY}, 0, SDL_FRect{g.bob.bobX, 137, 672, 378});
    StreamCapture out(std::cout);
    EXPECT_FALSE(updateTomatoesOf(g, 200, 0.05f, l));
    updateTomatoesOf(g, 300, 0.05f, l);
    EXPECT_TRUE(updateTomatoesOf(g, 400, 0.05f, l));
    EXPECT_EQ(g.progress.points, 9);
    EXPECT_EQ(out.text(), "Tomato Points: 8\nTomato Points: 9\n");
}

TEST(Tomatoes, PointsStopAtTheLargestInt) {
    Game g = freshGame(0);
    const Layout l = startLayout();
    g.progress.points = INT_MAX - 1;
    for (int i = 0; i < 2; ++i)
        launchTomato(g.tomatoes, SDL_FPoint{bodyX(g.bob.bobX) - 5, kBodyY}, SDL_FPoint{bodyX(g.bob.bobX), kBodyY}, 0, SDL_FRect{g.bob.bobX, 137, 672, 378});
    StreamCapture out(std::cout);
    updateTomatoesOf(g, 500, 0.5f, l);
    EXPECT_EQ(g.progress.points, INT_MAX);
    EXPECT_EQ(out.text(), "Tomato Points: 2147483647\nTomato Points: 2147483647\n");
}

TEST(Tomatoes, FadedHitsLeaveTheListButEverythingVisibleStays) {
    Game g = freshGame(0);
    g.splatDelays = delays(30, 40);
    const Layout l = startLayout();
    std::uint64_t now = 0;
    StreamCapture out(std::cout);
    // Ten minutes of steady hits plus a few misses: the list stays small.
    std::size_t longest = 0;
    int misses = 0;
    for (int frame = 0; frame < 75000; ++frame) {
        now += 8;
        if (frame % 25 == 0)
            launchTomato(g.tomatoes, SDL_FPoint{50, 400}, SDL_FPoint{bodyX(g.bob.bobX), kBodyY}, now, SDL_FRect{g.bob.bobX, 137, 672, 378});
        if (frame % 5000 == 0) {
            launchTomato(g.tomatoes, SDL_FPoint{50, 400}, SDL_FPoint{5, 5}, now, SDL_FRect{g.bob.bobX, 137, 672, 378});
            ++misses;
        }
        updateTomatoesOf(g, now, 0.008f, l);
        longest = std::max(longest, g.tomatoes.size());
    }
    for (int frame = 0; frame < 300; ++frame) updateTomatoesOf(g, now += 8, 0.008f, l);
    EXPECT_EQ(g.progress.points, 75000 / 25);
    EXPECT_LT(longest, 60u);
    int missesLeft = 0;
    for (const Tomato& t : g.tomatoes) missesLeft += t.missed;
    EXPECT_EQ(missesLeft, misses);

    // Without sprite frames every hit stays visible as a square, so none at a
    // place of its own is dropped.
    Game squares = freshGame(0);
    for (int i = 0; i < 20; ++i)
        launchTomato(squares.tomatoes, SDL_FPoint{50, 400}, SDL_FPoint{bodyX(squares.bob.bobX) + static_cast<float>(i), kBodyY}, 0, SDL_FRect{squares.bob.bobX, 137, 672, 378});
    for (std::uint64_t t = 8; t < 5000; t += 8) updateTomatoesOf(squares, t, 0.008f, l);
    EXPECT_EQ(squares.tomatoes.size(), 20u);
}

TEST(Tomatoes, ASquareHiddenForGoodUnderALaterOneIsDropped) {
    // A first tomato lands on Bob 20 px right of and 10 px above his centre
    // and scores; a second, launched at 500 ms, lands somewhere. Without
    // sprite frames the first one goes only when the second has scored at
    // exactly its offset, so that it lies under the second in every frame
    // to come.
    struct Case {
        const char* what;
        int frameCount;
        bool firstIsMiss;       // the first one misses instead, landing at the second's spot
        float dx, dy;           // the second's target, from Bob's centre
        std::size_t leftAfter;  // tomatoes left once both have landed
    } cases[] = {
        {"same offset", 0, false, 20, -10, 1},
        {"one pixel further right", 0, false, 21, -10, 2},
        {"a quarter pixel lower", 0, false, 20, -9.75f, 2},
        {"a miss under a hit stays: Bob walks on", 0, true, 20, -10, 2},
        {"sprites fade on their own time", 14, false, 20, -10, 2},
    };
    constexpr float kFirstY = 100, kSecondY = 110;  // launch heights tell the two apart
    for (const Case& c : cases) {
        Game g = freshGame(0);
        g.splatDelays = delays(c.frameCount, 40);
        const Layout l = startLayout();
        const float cx = bodyX(100), cy = kBodyY;
        StreamCapture out(std::cout);
        if (c.firstIsMiss)
            launchTomato(g.tomatoes, SDL_FPoint{cx, kFirstY}, SDL_FPoint{cx + c.dx, cy + c.dy}, 0, SDL_FRect{-5000, 0, 1, 1});  // Bob far away
        else
            launchTomato(g.tomatoes, SDL_FPoint{cx + 20, kFirstY}, SDL_FPoint{cx + 20, cy - 10}, 0, SDL_FRect{100, 137, 672, 378});
        std::uint64_t now = 0;
        for (; now < 500; now += 10) updateTomatoesOf(g, now, 0.01f, l);
        ASSERT_TRUE(hasLanded(g.tomatoes[0])) << c.what;

        launchTomato(g.tomatoes, SDL_FPoint{cx + c.dx, kSecondY}, SDL_FPoint{cx + c.dx, cy + c.dy}, now, SDL_FRect{100, 137, 672, 378});
        ASSERT_FALSE(g.tomatoes[1].missed) << c.what;
        updateTomatoesOf(g, now += 10, 0.01f, l);
        EXPECT_EQ(g.tomatoes.size(), 2u) << c.what << ": the second one is still in flight";
        for (int i = 0; i < 50; ++i) updateTomatoesOf(g, now += 10, 0.01f, l);
        ASSERT_TRUE(hasScored(g.tomatoes.back())) << c.what;
        EXPECT_EQ(g.tomatoes.size(), c.leftAfter) << c.what;
        EXPECT_EQ(g.tomatoes.back().startY, kSecondY) << c.what << ": the later one stays";
        EXPECT_EQ(g.tomatoes.front().startY, c.leftAfter == 1 ? kSecondY : kFirstY) << c.what;
        EXPECT_EQ(g.progress.points, c.firstIsMiss ? 1 : 2) << c.what << ": a dropped square keeps its point";
    }
}

namespace {

// Kids at full speed, with the player's throws mixed in: hits at the kids'
// own spot, misses, and if asked hits elsewhere on Bob (each of those most
// likely at an offset of its own, as Bob stands at a fractional x). Plays
// one frame of the world but the tomatoes' update.
void playBusyFrame(Game& g, const Layout& l, std::uint64_t now, float dt, int frame, bool hitsElsewhere) {
    updateBob(g.bob, g.rng, now, dt, l.bobW, l.winW);
    updateHelpers(g.helpers, g.tomatoes, g.progress, now, bobRect(g.bob.bobX, l), windowSize(l));
    const float cx = g.bob.bobX + 0.5f * l.bobW;
    const float kidsY = l.bobY + 0.52f * l.bobH;
    if (frame % 40 == 0) throwTomato(g.tomatoes, windowSize(l), SDL_FPoint{cx, kidsY}, now, bobRect(g.bob.bobX, l));      // the kids' spot
    if (frame % 55 == 0) throwTomato(g.tomatoes, windowSize(l), SDL_FPoint{cx, kidsY + 1}, now, bobRect(g.bob.bobX, l));  // one pixel below it
    if (hitsElsewhere && frame % 70 == 0)
        throwTomato(g.tomatoes, windowSize(l), SDL_FPoint{cx + static_cast<float>(frame / 70 % 7) * 9, l.bobY + 0.6f * l.bobH}, now, bobRect(g.bob.bobX, l));
    if (frame % 130 == 0) throwTomato(g.tomatoes, windowSize(l), SDL_FPoint{300 + static_cast<float>(frame / 130 % 11) * 40, 80}, now, bobRect(g.bob.bobX, l));  // above Bob
}

class FallbackSquares : public HeadlessSdl {
protected:
    void SetUp() override {
        HeadlessSdl::SetUp();
        g.progress.helperCount = 10;
        g.progress.speedUpgrades = 6;  // 350 ms between throws, the fastest
        resetHelpers(g.helpers, g.progress.helperCount, 0);
    }
    Game g = freshGame(0);
    Pictures pics;  // no splat frames: every tomato a red square
    const Layout l = startLayout();
    StreamCapture out{std::cout};
};

}  // namespace

TEST_F(FallbackSquares, DroppingChangesNoPixel) {
    // Beside the game, every tomato ever thrown is kept and moved on its
    // own, as if nothing were ever dropped; both lists are drawn now and
    // then and must give the same picture.
    std::vector<Tomato> everyTomato;
    Game alone = freshGame(0);
    std::uint64_t now = 0;
    int comparedWithDrops = 0;  // comparisons of a picture with squares, while the game had dropped some
    for (int frame = 1; frame <= 2500; ++frame) {  // 20 s
        now += 8;
        const std::size_t before = g.tomatoes.size();
        playBusyFrame(g, l, now, 0.008f, frame, true);
        everyTomato.insert(everyTomato.end(), g.tomatoes.begin() + static_cast<std::ptrdiff_t>(before),
                           g.tomatoes.end());
        updateTomatoesOf(g, now, 0.008f, l);
        for (Tomato& t : everyTomato) {
            alone.bob.bobX = g.bob.bobX;
            alone.tomatoes.assign(1, t);
            updateTomatoesOf(alone, now, 0.008f, l);
            t = alone.tomatoes.at(0);
        }
        if (frame % 125 != 0) continue;
        clearTo(SDL_Color{255, 255, 255, 255});
        drawTomatoesPrepared(g.tomatoes, pics, runs, now, l.winW);
        const std::vector<Uint32> kept = screenPixels();
        Game reference = g;
        reference.tomatoes = everyTomato;
        clearTo(SDL_Color{255, 255, 255, 255});
        drawTomatoesPrepared(reference.tomatoes, pics, runs, now, l.winW);
        ASSERT_EQ(kept, screenPixels()) << "the pictures differ at " << now << " ms";
        const bool squaresDrawn = std::count(kept.begin(), kept.end(), kept.front()) < std::ssize(kept);
        comparedWithDrops += squaresDrawn && g.tomatoes.size() < everyTomato.size();
    }
    // The comparison means something: squares were dropped while they were
    // compared (from the second of the 20 comparisons on), and by the end,
    // squares of each kind are on screen.
    EXPECT_GE(comparedWithDrops, 15);
    EXPECT_LT(g.tomatoes.size() * 10, everyTomato.size());
    int misses = 0, onBobCount = 0;
    for (const Tomato& t : g.tomatoes) {
        misses += t.missed;
        onBobCount += onBob(t);
    }
    EXPECT_GT(misses, 5);
    EXPECT_GT(onBobCount, 2);
}

TEST_F(FallbackSquares, TenMinutesOfTenKidsKeepTheListSmall) {
    std::uint64_t now = 0;
    std::size_t longest = 0;
    std::size_t thrown = 0;
    for (int frame = 1; frame <= 75000; ++frame) {  // 10 minutes
        now += 8;
        const std::size_t before = g.tomatoes.size();
        playBusyFrame(g, l, now, 0.008f, frame, false);
        thrown += g.tomatoes.size() - before;
        updateTomatoesOf(g, now, 0.008f, l);
        longest = std::max(longest, g.tomatoes.size());
    }
    EXPECT_GT(thrown, 17000u);
    EXPECT_GT(g.progress.points, 17000);
    // The tomatoes in flight, two squares on Bob, and the misses, which stay
    // for good: 75000 / 130 of them.
    const std::size_t misses = 75000 / 130;
    EXPECT_LT(longest, misses + 40) << "the list grows with time";
    int onBobCount = 0;
    for (const Tomato& t : g.tomatoes) onBobCount += onBob(t);
    EXPECT_EQ(onBobCount, 2) << "every hit lands on one of two spots";
}
