// Start-up with pictures decoded off the main thread: Bob's pictures are
// there for the first frame, and the splat frames before any tomato needs
// them, even a tomato thrown by the very first press. And the question of
// the drawing device at start-up: awaited and remembered the first time,
// asked again in the background later.
#include "app/app.h"
#include "app/device_probe.h"
#include "app/frame.h"
#include "render/text.h"
#include "test_support.h"
#include "world/kids.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
    playFrame(app);
    EXPECT_FALSE(app.loads.splat.valid()) << "taken";
    EXPECT_FALSE(app.pictures.splatFrames.empty()) << "decoded and made into textures";
    ASSERT_EQ(app.game.tomatoes.size(), 1u);
    EXPECT_TRUE(app.game.tomatoes.front().missed);
    EXPECT_FALSE(hasLanded(app.game.tomatoes.front())) << "still flying: it has frames to play";
    shutDown(app);
    EXPECT_EQ(gRenderer, nullptr);
    EXPECT_TRUE(app.pictures.splatFrames.empty());
}

TEST(StartUp, ASizeGivenBeforeTheFirstPassIsKept) {
    // A window manager (or the player) may size the window as soon as it
    // is shown: the first pass takes that size, it does not undo it.
    ScratchHome home;
    App app;
    ASSERT_TRUE(startUp(app));
    ASSERT_TRUE(SDL_SetWindowSize(app.window, 1280, 720)) << SDL_GetError();
    SDL_SyncWindow(app.window);
    playFrame(app);
    playFrame(app);
    int w = 0, h = 0;
    SDL_GetWindowSize(app.window, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    EXPECT_EQ(app.logicalSize.x, 1280);
    EXPECT_EQ(app.logicalSize.y, 720);
    shutDown(app);
}

// A start-up with no renderer named, as a player's start, in a scratch home
// whose cache folder holds the remembered answer; SDL's dummy driver.
class StartUpAsking : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"SDL_RENDER_DRIVER", "XDG_CACHE_HOME", "LOCALAPPDATA"}) {
            const char* v = std::getenv(name);
            saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
            unsetEnvironment(name);
        }
        setEnvironment("LOCALAPPDATA", home.path().string().c_str());  // the cache folder on Windows

    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value)
                setEnvironment(name, value->c_str());
            else
                unsetEnvironment(name);
        }
    }
    ScratchHome home;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST_F(StartUpAsking, TheFirstStartAwaitsTheAnswerAndRemembersIt) {
    ASSERT_FALSE(rememberedDevice());
    App app;
    ASSERT_TRUE(startUp(app));
    // In the platform's cache folder in this home (platform_posix_test.cpp
    // and platform_windows_test.cpp say where).
    const std::string record = deviceRecordPath().lexically_relative(home.path()).generic_string();
    EXPECT_FALSE(record.empty() || record.starts_with("..")) << deviceRecordPath();
    const std::optional<DrawingDevice> remembered = rememberedDevice();
    ASSERT_TRUE(remembered.has_value()) << "answered and remembered before start-up went on";
    EXPECT_EQ(remembered->renderer, SDL_GetRendererName(gRenderer)) << "the dummy driver's default, kept";
    shutDown(app);
}

TEST_F(StartUpAsking, ALaterStartAsksAgainInTheBackground) {
    // An answer from an earlier start, for a device this one does not have.
    writeFile(deviceRecordPath(), formatDeviceRecord(displayKey(), DrawingDevice{"opengl", "Mesa", "llvmpipe"}));
    App app;
    ASSERT_TRUE(startUp(app));
    EXPECT_STREQ(SDL_GetRendererName(gRenderer), "software") << "what the remembered device calls for";
    // The question goes on behind the game, which plays meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kProbeGiveUpS);
    std::optional<DrawingDevice> now = rememberedDevice();
    while (now && now->renderer == "opengl" && std::chrono::steady_clock::now() < deadline) {
        playFrame(app);
        now = rememberedDevice();
    }
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->renderer, SDL_GetRendererName(gRenderer)) << "this machine's answer remembered afresh";
    shutDown(app);
}

}  // namespace
