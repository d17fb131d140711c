// The frame: its time step, its order of work, and what it draws in which
// order.
#include "app/app.h"
#include "render/pictures.h"
#include "render/tomatoes_draw.h"
#include "app/frame.h"
#include "world/game.h"
#include "ui/layout.h"
#include "render/text.h"
#include "render/widgets.h"
#include "save/save_path.h"
#include "save/save_slots.h"
#include "save/save_writer.h"
#include "test_support.h"
#include "ui/save_panel.h"
#include "world/kids.h"
#include "world/tomato.h"
#include "world/tomatoes.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr SDL_Color kIdle{0, 0, 200, 255};
constexpr SDL_Color kEat{0, 200, 0, 255};
constexpr SDL_Color kBlack{0, 0, 0, 255};
constexpr SDL_Color kWhite{255, 255, 255, 255};

class Frame : public HeadlessSdl {
protected:
    void SetUp() override {
        HeadlessSdl::SetUp();
        pics.bobIdleTexture = solidTexture(kIdle);
        pics.bobEatTexture = solidTexture(kEat);
    }
    void TearDown() override {
        releasePictures(pics);
        HeadlessSdl::TearDown();
    }
    ScratchHome home;
    Saves saves;
    Game g = freshGame(0);
    Pictures pics;
};

}  // namespace

TEST(FrameDt, MeasuredFromTheLastFrameAndCapped) {
    struct Case {
        std::uint64_t now, last;
        float dt;
    } cases[] = {{1016, 1000, 0.016f}, {1050, 1000, 0.05f}, {1300, 1000, 0.05f}, {1000, 1000, 0.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(frameDt(c.now, c.last), c.dt) << c.now - c.last;
}

TEST_F(Frame, FirstFrameStepsFromStartTicks) {
    startGame(g, 5000);
    EXPECT_FLOAT_EQ(updateAndDraw(g, saves, pics, runs, 5020, 960, 540).dt, 0.02f);
    EXPECT_FLOAT_EQ(g.bob.bobX, 100 + 350 * 0.02f);
    // A 300 ms hitch moves Bob by 50 ms only.
    EXPECT_FLOAT_EQ(updateAndDraw(g, saves, pics, runs, 5320, 960, 540).dt, 0.05f);
    EXPECT_FLOAT_EQ(g.bob.bobX, 100 + 350 * 0.07f);
}

TEST_F(Frame, WorldIsDrawnUnderTheHudAndPanelsOnTop) {
    // A kid, a tomato square, and Bob, with both panels open.
    g.progress.helperCount = 1;
    g.helpers.push_back(Helper{100000, 0});
    g.bob.bobX = 0;  // Bob's rectangle reaches behind the kid's head
    g.savePanelOpen = true;
    g.shopOpen = true;
    launchTomato(g.tomatoes, SDL_FPoint{35, 520}, SDL_FPoint{35, 520}, 0, SDL_FRect{-5000, 0, 1, 1});  // a square sitting on the kid
    updateAndDraw(g, saves, pics, runs, 5000, 960, 540);

    EXPECT_TRUE(sameColor(readPixel(950, 300), kWhite)) << "background";
    EXPECT_TRUE(sameColor(readPixel(250, 400), kIdle)) << "Bob, idle after his first second";
    EXPECT_TRUE(sameColor(readPixel(35, 505), kBlack)) << "the kid's head over Bob";
    EXPECT_TRUE(sameColor(readPixel(35 + 9, 520), kFallbackColor)) << "the tomato over the kid";
    EXPECT_TRUE(sameColor(readPixel(735, 50), kButtonFill)) << "SAVES button over the world";
    // The save panel, which takes the clicks, is on top and hides the shop.
    EXPECT_TRUE(sameColor(readPixel(310, 390), kPanelFill)) << "save panel interior";
    EXPECT_TRUE(sameColor(readPixel(305, 390), kPanelFill)) << "the shop panel's edge under the save panel";
    EXPECT_TRUE(sameColor(readPixel(302, 130), kPanelFill)) << "save panel outside the shop";
    EXPECT_TRUE(sameColor(readPixel(620, 240), kButtonFill)) << "slot 6 over HIRE KID";
}

TEST_F(Frame, BobEatsDuringHisFirstSecondAndAfterAPoint) {
    updateAndDraw(g, saves, pics, runs, 999, 960, 540);
    EXPECT_TRUE(sameColor(readPixel(250, 400), kEat));
    updateAndDraw(g, saves, pics, runs, 1000, 960, 540);
    EXPECT_TRUE(sameColor(readPixel(250, 400), kIdle));
    g.bob.bobLastEat = 3000;
    updateAndDraw(g, saves, pics, runs, 3999, 960, 540);
    EXPECT_TRUE(sameColor(readPixel(250, 400), kEat));
}

TEST_F(Frame, PanelShowsInTheSameFrameLabelsInTheNext) {
    pushMouse(startButtons().shop.x, startButtons().shop.y);
    updateAndDraw(g, saves, pics, runs, 100, 960, 540);
    EXPECT_TRUE(g.shopOpen);
    EXPECT_TRUE(sameColor(readPixel(310, 160), kPanelFill)) << "the shop opens in the click's frame";
    EXPECT_TRUE(gTextCache.entries.count(textCacheKey("SHOP", kButtonText)));
    EXPECT_FALSE(gTextCache.entries.count(textCacheKey("CLOSE SHOP", kButtonText)));
    updateAndDraw(g, saves, pics, runs, 116, 960, 540);
    EXPECT_TRUE(gTextCache.entries.count(textCacheKey("CLOSE SHOP", kButtonText)));
}

TEST_F(Frame, ScoringFrameSavesOnceAndShowsThePoint) {
    g.progress.points = 4;
    // Two short throws onto Bob's body, scoring together.
    for (int i = 0; i < 2; ++i) launchTomato(g.tomatoes, SDL_FPoint{430, 320}, SDL_FPoint{436, 326}, 0, SDL_FRect{g.bob.bobX, 137, 672, 378});
    StreamCapture out(std::cout);
    updateAndDraw(g, saves, pics, runs, 50, 960, 540);
    EXPECT_FALSE(std::filesystem::exists(getSavePath()));
    updateAndDraw(g, saves, pics, runs, 100, 960, 540);
    updateAndDraw(g, saves, pics, runs, 150, 960, 540);
    EXPECT_EQ(out.text(), "Tomato Points: 5\nTomato Points: 6\n");
    waitForPointSaves(saves.writer);  // the save writer has the point saves
    EXPECT_EQ(readTextFile(getSavePath()), "PELTERWICK_SAVE_1\n6\n0\n0\n");
    EXPECT_TRUE(gTextCache.entries.count(textCacheKey("TOMATO POINTS: 6", kHudPointsColor)))
        << "the HUD shows the point in its own frame";
}

TEST_F(Frame, ResizeTakesEffectInTheNextFrame) {
    updateAndDraw(g, saves, pics, runs, 16, 960, 540);
    g.bob.bobX = 600;  // beyond the right bound of a narrower window
    updateAndDraw(g, saves, pics, runs, 32, 700, 400);
    EXPECT_FLOAT_EQ(g.bob.bobX, 700 - 0.8f * 490);
    EXPECT_EQ(g.bob.bobDir, -1.0f);
}

TEST_F(Frame, WithBothPanelsOpenTheClickGoesToWhatIsSeen) {
    // The shop lies wholly inside the save panel. With both open, a click
    // where the shop's HIRE KID would be goes to the save panel, so that is
    // what must be seen there: slot 5, not an enabled HIRE KID.
    constexpr float kX = 480, kY = 227;  // HIRE KID's middle, in slot 5
    const Layout l = computeLayout(960, 540, true, true);
    ASSERT_TRUE(insideButton(kX, kY, l.hireKidButton.rect));
    ASSERT_TRUE(insideButton(kX, kY, l.slotButtons[4].rect));
    writeFile(getSavePathForSlot(5), "PELTERWICK_SAVE_1\n3\n0\n0\n");
    g.progress.points = 25;  // HIRE KID enabled
    g.shopOpen = true;
    g.savePanelOpen = true;
    updateAndDraw(g, saves, pics, runs, 5000, 960, 540);
    const int slotLeft = static_cast<int>(l.slotButtons[4].rect.x);
    const int hireLeft = static_cast<int>(l.hireKidButton.rect.x);
    EXPECT_TRUE(sameColor(readPixel(slotLeft, static_cast<int>(kY) + 10), kOutlineColor))
        << "slot 5's left edge crosses HIRE KID";
    EXPECT_TRUE(sameColor(readPixel(hireLeft, static_cast<int>(kY) + 10), kButtonFill))
        << "HIRE KID's left edge is hidden under slot 4";
    const int shopLeft = static_cast<int>(l.shopPanel.x);
    EXPECT_TRUE(sameColor(readPixel(shopLeft, 300), kPanelFill)) << "the shop's edge is hidden";

    // The click selects the slot seen there and buys nothing; the save
    // panel closes in the same frame and the shop shows again.
    StreamCapture out(std::cout);
    pushMouse(kX, kY);
    updateAndDraw(g, saves, pics, runs, 5016, 960, 540);
    EXPECT_EQ(activeSaveSlot, 5);
    EXPECT_NE(out.text().find("Selected save slot 5!\n"), std::string::npos) << out.text();
    EXPECT_EQ(out.text().find("hired"), std::string::npos) << out.text();
    EXPECT_EQ(g.progress.points, 3);
    EXPECT_EQ(g.progress.helperCount, 0);
    EXPECT_FALSE(g.savePanelOpen);
    EXPECT_TRUE(g.shopOpen);
    EXPECT_TRUE(sameColor(readPixel(hireLeft, static_cast<int>(kY) + 10), kOutlineColor))
        << "HIRE KID shows once the save panel is closed";
}

namespace {

// Everything a player could learn from a session besides its picture.
struct SessionOutcome {
    Game game;
    std::string console;
    std::string files;  // every slot's file, in slot order
    int activeSlot = 0;
    int framesShown = 0;
};

bool sameTomato(const Tomato& a, const Tomato& b) {
    auto fields = [](const Tomato& t) {
        return std::tie(t.startX, t.startY, t.targetX, t.targetY, t.posX, t.posY, t.progress, t.duration,
                        t.stickX, t.stickY, t.frameStartedAt, t.fadeStartedAt, t.frameIndex, t.phase,
                        t.missed, t.animDone);
    };
    return fields(a) == fields(b);
}

constexpr SDL_Color kUntouched{1, 2, 3, 255};  // the target's colour before a frame

// Twelve seconds of play in a fresh home, with the real splat animation:
// three kids, throws at Bob and past him, the shop, a purchase, the SAVE
// button and a switch of save slot. The window's flags for each frame come
// from flagsAt; the events and the clock are the same for every caller.
SessionOutcome playSession(SDL_WindowFlags (*flagsAt)(int frame)) {
    ScratchHome home;
    Saves saves;
    FadeRuns runs;
    writeFile(getSavePathForSlot(3), "PELTERWICK_SAVE_1\n40\n1\n0\n");
    SessionOutcome result;
    Game& g = result.game;
    g = freshGame(0);
    Pictures pics;
    loadSplatFrames(gRenderer, "tomato-splat.gif", pics.splatFrames, g.splatDelays);
    EXPECT_GT(pics.splatFrames.size(), 14u);
    g.progress.points = 160;  // a fourth kid (100) and a speed upgrade (40)
    g.progress.helperCount = 3;
    resetHelpers(g.helpers, g.progress.helperCount, 0);
    StreamCapture out(std::cout);
    std::uint64_t now = 0;
    for (int frame = 1; frame <= 1200; ++frame) {
        now += frame % 5 == 0 ? 17 : 8;  // a late frame now and then
        switch (frame) {
        case 30: pushMouse(480, 380); break;  // Bob's body
        case 31: pushMouse(480, 100); break;  // above him: a miss
        case 200: pushMouse(startButtons().shop.x, startButtons().shop.y); break;
        case 210: pushMouse(startButtons().moreKids.x, startButtons().moreKids.y); break;
        case 260: pushMouse(startButtons().speedUp.x, startButtons().speedUp.y); break;
        case 300: pushMouse(startButtons().shop.x, startButtons().shop.y); break;  // CLOSE SHOP
        case 400: pushMouse(startButtons().save.x, startButtons().save.y); break;
        case 700: pushMouse(startButtons().saves.x, startButtons().saves.y); break;
        case 720: pushMouse(startButtons().slot3.x, startButtons().slot3.y); break;
        case 900: pushMouse(300, 420); pushMouse(310, 420); break;
        default: break;
        }
        clearTo(kUntouched);
        const SDL_WindowFlags flags = flagsAt(frame);
        const bool shown = playFrame(g, saves, pics, runs, now, 960, 540, flags);
        result.framesShown += shown;
        EXPECT_EQ(shown, windowCanBeSeen(flags)) << frame;
        EXPECT_EQ(sameColor(readPixel(950, 300), kUntouched), !shown)
            << "frame " << frame << (shown ? ": not drawn" : ": drawn while unseen");
    }
    result.console = out.text();
    waitForPointSaves(saves.writer);  // the files hold the newest progress
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        result.files += std::to_string(slot) + ':';
        result.files += readTextFile(getSavePathForSlot(slot));
        result.files += ';';
    }
    result.activeSlot = activeSaveSlot;
    releaseRuns(runs);
    releasePictures(pics);
    return result;
}

}  // namespace

TEST(WindowFlags, OnlyAWindowThatCanBeSeenIsDrawn) {
    struct Case {
        SDL_WindowFlags flags;
        bool seen;
    } cases[] = {
        {0, true},
        {SDL_WINDOW_RESIZABLE | SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS, true},
        {SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN, true},
        {SDL_WINDOW_MINIMIZED, false},
        {SDL_WINDOW_HIDDEN, false},
        {SDL_WINDOW_OCCLUDED, false},
        {SDL_WINDOW_RESIZABLE | SDL_WINDOW_OCCLUDED, false},
        {SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN, false},
    };
    for (const Case& c : cases) EXPECT_EQ(windowCanBeSeen(c.flags), c.seen) << std::hex << c.flags;
}

TEST_F(Frame, AHiddenWindowPlaysOnWithoutDrawing) {
    // The frame goes by the window's own flags: hidden, it moves the world
    // and leaves the target as it was; shown again, it draws.
    Game g = freshGame(0);
    launchTomato(g.tomatoes, SDL_FPoint{50, 400}, SDL_FPoint{480, 380}, 0, SDL_FRect{g.bob.bobX, 137, 672, 378});
    ASSERT_TRUE(SDL_HideWindow(window)) << SDL_GetError();
    clearTo(kUntouched);
    EXPECT_FALSE(playFrame(g, saves, blankPictures(), runs, 8, 960, 540, SDL_GetWindowFlags(window)));
    EXPECT_GT(g.tomatoes.front().progress, 0.0f) << "the world moved";
    EXPECT_TRUE(sameColor(readPixel(300, 30), kUntouched)) << "nothing was drawn";
    ASSERT_TRUE(SDL_ShowWindow(window)) << SDL_GetError();
    clearTo(kUntouched);
    EXPECT_TRUE(playFrame(g, saves, blankPictures(), runs, 16, 960, 540, SDL_GetWindowFlags(window)));
    EXPECT_TRUE(sameColor(readPixel(300, 30), SDL_Color{255, 255, 255, 255})) << "the frame was drawn";
}

TEST_F(Frame, AnUnseenFrameThatComesLatePlaysTheTimeBetween) {
    // Minimised, the loop may wait longer than the world's longest step
    // between passes: the late frame plays the time it missed in such
    // steps, as frames that had come in time would have. A late frame that
    // is seen takes one step and loses the rest, as ever.
    constexpr std::uint64_t kLate = 8 * kMaxStepMs;
    launchTomato(g.tomatoes, SDL_FPoint{50, 400}, SDL_FPoint{480, 380}, 0, SDL_FRect{g.bob.bobX, 137, 672, 378});
    g.progress.helperCount = 3;
    resetHelpers(g.helpers, g.progress.helperCount, 0);
    Game inTime = g, unseen = g, seen = g, oneStep = g;
    for (std::uint64_t now = kMaxStepMs; now <= kLate; now += kMaxStepMs) updateFrame(inTime, saves, now, 960, 540);
    updateFrame(oneStep, saves, kMaxStepMs, 960, 540);
    EXPECT_FALSE(playFrame(unseen, saves, pics, runs, kLate, 960, 540, SDL_WINDOW_MINIMIZED));
    EXPECT_TRUE(playFrame(seen, saves, pics, runs, kLate, 960, 540, 0));

    ASSERT_EQ(unseen.tomatoes.size(), inTime.tomatoes.size());
    for (std::size_t i = 0; i < inTime.tomatoes.size(); ++i)
        EXPECT_TRUE(sameTomato(unseen.tomatoes[i], inTime.tomatoes[i])) << i;
    EXPECT_EQ(unseen.bob.bobX, inTime.bob.bobX);
    EXPECT_EQ(unseen.lastTicks, inTime.lastTicks);
    EXPECT_GT(unseen.tomatoes.front().progress, oneStep.tomatoes.front().progress) << "the time between was played";
    EXPECT_EQ(seen.tomatoes.front().progress, oneStep.tomatoes.front().progress) << "a seen late frame takes one step";
    EXPECT_EQ(seen.bob.bobX, oneStep.bob.bobX);
}

TEST_F(Frame, AnUnseenWindowPlaysTheSameGame) {
    const SessionOutcome seen = playSession([](int) -> SDL_WindowFlags { return SDL_WINDOW_RESIZABLE; });
    // Hidden, then minimised, then covered, with short looks in between;
    // clicks come also while nothing is drawn.
    const SessionOutcome unseen = playSession([](int frame) -> SDL_WindowFlags {
        if (frame % 300 == 0) return SDL_WINDOW_RESIZABLE;
        if (frame < 400) return SDL_WINDOW_HIDDEN;
        if (frame < 800) return SDL_WINDOW_MINIMIZED;
        return SDL_WINDOW_RESIZABLE | SDL_WINDOW_OCCLUDED;
    });
    EXPECT_EQ(seen.framesShown, 1200);
    EXPECT_EQ(unseen.framesShown, 4);

    // The session did something worth comparing.
    EXPECT_NE(seen.console.find("Tomato Points: "), std::string::npos);
    EXPECT_NE(seen.console.find("Helper hired! Total: 4"), std::string::npos) << seen.console;
    EXPECT_NE(seen.console.find("Throwing speed upgraded!"), std::string::npos) << seen.console;
    EXPECT_NE(seen.console.find("Saved slot 1!"), std::string::npos) << seen.console;
    EXPECT_NE(seen.console.find("Selected save slot 3!"), std::string::npos) << seen.console;

    EXPECT_EQ(unseen.console, seen.console);
    EXPECT_EQ(unseen.files, seen.files);
    EXPECT_EQ(unseen.activeSlot, seen.activeSlot);
    const Game& a = seen.game;
    const Game& b = unseen.game;
    EXPECT_EQ(std::tie(b.progress.points, b.progress.helperCount, b.progress.speedUpgrades), std::tie(a.progress.points, a.progress.helperCount, a.progress.speedUpgrades));
    EXPECT_EQ(std::tie(b.bob.bobX, b.bob.bobDir, b.bob.bobPauseUntil, b.bob.bobLastDecision, b.bob.bobLastEat),
              std::tie(a.bob.bobX, a.bob.bobDir, a.bob.bobPauseUntil, a.bob.bobLastDecision, a.bob.bobLastEat));
    EXPECT_EQ(std::tie(b.savePanelOpen, b.shopOpen, b.lastTicks, b.running), std::tie(a.savePanelOpen, a.shopOpen, a.lastTicks, a.running));
    EXPECT_EQ(b.rng, a.rng);
    ASSERT_EQ(b.helpers.size(), a.helpers.size());
    for (std::size_t i = 0; i < a.helpers.size(); ++i) {
        EXPECT_EQ(b.helpers[i].nextThrow, a.helpers[i].nextThrow) << i;
        EXPECT_EQ(b.helpers[i].throwPoseUntil, a.helpers[i].throwPoseUntil) << i;
    }
    ASSERT_EQ(b.tomatoes.size(), a.tomatoes.size());
    EXPECT_GT(a.tomatoes.size(), 3u);
    for (std::size_t i = 0; i < a.tomatoes.size(); ++i) EXPECT_TRUE(sameTomato(b.tomatoes[i], a.tomatoes[i])) << i;
}

TEST_F(Frame, AWindowShownAgainShowsTheFrameItWouldHaveShown) {
    // Two games play the same second; one is hidden for all but its last
    // frame. That last frame is the same picture in both.
    Game hidden = g;
    std::vector<Uint32> pictures[2];
    Game* games[2] = {&g, &hidden};
    for (int which = 0; which < 2; ++which) {
        Game& game = *games[which];
        game.progress.helperCount = 2;
        resetHelpers(game.helpers, game.progress.helperCount, 0);
        launchTomato(game.tomatoes, SDL_FPoint{50, 400}, SDL_FPoint{480, 380}, 0, SDL_FRect{game.bob.bobX, 137, 672, 378});
        for (std::uint64_t now = 8; now <= 1600; now += 8) {
            const bool last = now == 1600;
            playFrame(game, saves, pics, runs, now, 960, 540, which == 0 || last ? 0 : SDL_WINDOW_HIDDEN);
        }
        pictures[which] = screenPixels();
    }
    EXPECT_FALSE(pictures[0].empty());
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the first frame after hiding differs";
}
