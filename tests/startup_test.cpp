// Start-up with pictures decoded off the main thread: Bob's pictures are
// there for the first frame, and the splat frames before any tomato needs
// them, even a tomato thrown by the very first press.
#include "app/app.h"
#include "app/frame.h"
#include "render/text.h"
#include "test_support.h"
#include "world/kids.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

namespace {

TEST(SplatFramesWanted, OnceATomatoCouldBeThrown) {
    Game g = freshGame(1000);
    EXPECT_FALSE(splatFramesWanted(g, 1000, 1000, false)) << "the first frame does without";
    EXPECT_FALSE(splatFramesWanted(g, 1000 + kKidFirstThrowMs - 1, 1000, false));
    EXPECT_TRUE(splatFramesWanted(g, 1000, 1000, true)) << "a press may throw";
    EXPECT_TRUE(splatFramesWanted(g, 1000 + kKidFirstThrowMs, 1000, false)) << "kids may throw";
    g.tomatoes.push_back(Tomato{});
    EXPECT_TRUE(splatFramesWanted(g, 1000, 1000, false)) << "a tomato is on its way";
}

TEST(StartUp, TheFirstPressFindsTheSplatFramesReady) {
    ScratchHome home;
    App app;
    ASSERT_TRUE(startUp(app));
    EXPECT_NE(app.pictures.bobIdleTexture, nullptr);
    EXPECT_NE(app.pictures.bobEatTexture, nullptr);

    // A press waiting in the queue before the first pass throws a tomato
    // that splats and scores like any other.
    int w = 0, h = 0;
    SDL_GetWindowSize(app.window, &w, &h);
    flushEvents();
    pushMouse(0.5f * static_cast<float>(w), 0.2f * static_cast<float>(h));
    runLoopPass(app);
    EXPECT_FALSE(app.loads.splat.valid()) << "taken";
    EXPECT_FALSE(app.pictures.splatFrames.empty()) << "decoded and made into textures";
    ASSERT_EQ(app.game.tomatoes.size(), 1u);
    EXPECT_TRUE(app.game.tomatoes.front().missed);
    EXPECT_FALSE(hasLanded(app.game.tomatoes.front())) << "still flying: it has frames to play";
    shutDown(app);
    EXPECT_EQ(gRenderer, nullptr);
    EXPECT_TRUE(app.pictures.splatFrames.empty());
}

}  // namespace
