// The frame: its time step, its order of work, and what it draws in which
// order.
#include "app/frame.h"
#include "app/layout.h"
#include "render/text.h"
#include "render/widgets.h"
#include "save/save_path.h"
#include "test_support.h"

#include <iostream>

namespace {

constexpr SDL_Color kIdle{0, 0, 200, 255};
constexpr SDL_Color kEat{0, 200, 0, 255};
constexpr SDL_Color kBlack{0, 0, 0, 255};
constexpr SDL_Color kWhite{255, 255, 255, 255};

class Frame : public HeadlessSdl {
protected:
    void SetUp() override {
        HeadlessSdl::SetUp();
        g.bobIdleTexture = solidTexture(kIdle);
        g.bobEatTexture = solidTexture(kEat);
    }
    void TearDown() override {
        SDL_DestroyTexture(g.bobIdleTexture);
        SDL_DestroyTexture(g.bobEatTexture);
        HeadlessSdl::TearDown();
    }
    ScratchHome home;
    Game g = freshGame(0);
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
    runFrame(g, 5020, 960, 540);
    EXPECT_FLOAT_EQ(g.dt, 0.02f);
    EXPECT_FLOAT_EQ(g.bobX, 100 + 350 * 0.02f);
    runFrame(g, 5320, 960, 540);  // a 300 ms hitch moves Bob by 50 ms only
    EXPECT_FLOAT_EQ(g.dt, 0.05f);
    EXPECT_FLOAT_EQ(g.bobX, 100 + 350 * 0.07f);
}

TEST_F(Frame, WorldIsDrawnUnderTheHudAndPanelsOnTop) {
    // A kid, a tomato square, and Bob, with both panels open.
    g.helperCount = 1;
    g.helpers.push_back(Helper{100000, 0});
    g.bobX = 0;  // Bob's rectangle reaches behind the kid's head
    g.savePanelOpen = true;
    g.shopOpen = true;
    launchTomato(g, 35, 520, 35, 520, 0, -5000, 0, 1, 1);  // a square sitting on the kid
    runFrame(g, 5000, 960, 540);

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
    runFrame(g, 999, 960, 540);
    EXPECT_TRUE(sameColor(readPixel(250, 400), kEat));
    runFrame(g, 1000, 960, 540);
    EXPECT_TRUE(sameColor(readPixel(250, 400), kIdle));
    g.bobLastEat = 3000;
    runFrame(g, 3999, 960, 540);
    EXPECT_TRUE(sameColor(readPixel(250, 400), kEat));
}

TEST_F(Frame, PanelShowsInTheSameFrameLabelsInTheNext) {
    pushMouse(877, 34);
    runFrame(g, 100, 960, 540);
    EXPECT_TRUE(g.shopOpen);
    EXPECT_TRUE(sameColor(readPixel(310, 160), kPanelFill)) << "the shop opens in the click's frame";
    EXPECT_TRUE(gTextCache.entries.count(textCacheKey("SHOP", kButtonText)));
    EXPECT_FALSE(gTextCache.entries.count(textCacheKey("CLOSE SHOP", kButtonText)));
    runFrame(g, 116, 960, 540);
    EXPECT_TRUE(gTextCache.entries.count(textCacheKey("CLOSE SHOP", kButtonText)));
}

TEST_F(Frame, ScoringFrameSavesOnceAndShowsThePoint) {
    g.points = 4;
    // Two short throws onto Bob's body, scoring together.
    for (int i = 0; i < 2; ++i) launchTomato(g, 430, 320, 436, 326, 0, g.bobX, 137, 672, 378);
    StreamCapture out(std::cout);
    runFrame(g, 50, 960, 540);
    EXPECT_FALSE(std::filesystem::exists(getSavePath()));
    runFrame(g, 100, 960, 540);
    runFrame(g, 150, 960, 540);
    EXPECT_EQ(out.text(), "Tomato Points: 5\nTomato Points: 6\n");
    EXPECT_EQ(readFile(getSavePath()), "PELTERWICK_SAVE_1\n6\n0\n0\n");
    EXPECT_TRUE(gTextCache.entries.count(textCacheKey("TOMATO POINTS: 6", kHudPointsColor)))
        << "the HUD shows the point in its own frame";
}

TEST_F(Frame, ResizeTakesEffectInTheNextFrame) {
    runFrame(g, 16, 960, 540);
    g.bobX = 600;  // beyond the right bound of a narrower window
    runFrame(g, 32, 700, 400);
    EXPECT_FLOAT_EQ(g.bobX, 700 - 0.8f * 490);
    EXPECT_EQ(g.bobDir, -1.0f);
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
    g.points = 25;  // HIRE KID enabled
    g.shopOpen = true;
    g.savePanelOpen = true;
    runFrame(g, 5000, 960, 540);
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
    runFrame(g, 5016, 960, 540);
    EXPECT_EQ(activeSaveSlot, 5);
    EXPECT_NE(out.text().find("Selected save slot 5!\n"), std::string::npos) << out.text();
    EXPECT_EQ(out.text().find("hired"), std::string::npos) << out.text();
    EXPECT_EQ(g.points, 3);
    EXPECT_EQ(g.helperCount, 0);
    EXPECT_FALSE(g.savePanelOpen);
    EXPECT_TRUE(g.shopOpen);
    EXPECT_TRUE(sameColor(readPixel(hireLeft, static_cast<int>(kY) + 10), kOutlineColor))
        << "HIRE KID shows once the save panel is closed";
}

