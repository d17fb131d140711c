// A long session in a few seconds: many kids throwing for many simulated
// minutes, with purchases, slot switches and new saves along the way. The
// tomatoes and the text cache must stay bounded, and every save file on disk
// must be whole at every point, while the save writer writes the point saves
// beside the frames.
#include "app/frame.h"
#include "world/game.h"
#include "ui/layout.h"
#include "render/text.h"
#include "save/save_file.h"
#include "save/save_format.h"
#include "save/save_path.h"
#include "save/save_slots.h"
#include "save/save_writer.h"
#include "test_support.h"
#include "ui/input.h"
#include "ui/save_panel.h"
#include "world/tomato.h"
#include "world/tomatoes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace {

constexpr std::uint64_t kStepMs = 8;
constexpr std::uint64_t kSessionMs = 6 * 60 * 1000;  // six minutes of play
constexpr int kDrawEvery = 250;                       // frames between drawn frames
constexpr int kCheckFilesEvery = 25;                  // frames between save-file checks
constexpr std::size_t kTomatoBound = 1500;

// Some place in a button, by its rectangle.
void clickOn(Game& g, const Layout& l, const Button& b, std::uint64_t now) {
    routeClick(g, l, b.rect.x + b.rect.w * 0.5f, b.rect.y + b.rect.h * 0.5f, now);
}

// Every save file present parses as a whole save.
void expectSaveFilesWhole(std::uint64_t now) {
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const auto path = getSavePathForSlot(slot);
        if (!std::filesystem::exists(path)) continue;
        SaveData data;
        ASSERT_EQ(parseSave(readFile(path), data), SaveParse::Ok) << "slot " << slot << " at " << now;
    }
}

class Soak : public HeadlessSdl {
protected:
    void SetUp() override {
        winW = 640;
        winH = 360;
        HeadlessSdl::SetUp();
        loadSplatFrames(gRenderer, "tomato-splat.gif", pics.splatFrames);
        ASSERT_GT(pics.splatFrames.size(), 14u);
        g.splatDelays = splatDelays(pics.splatFrames);
    }
    void TearDown() override {
        releasePictures(pics);
        HeadlessSdl::TearDown();
    }
    ScratchHome home{std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path()};
    Game g;
    Pictures pics;
};

}  // namespace

TEST_F(Soak, LongSessionStaysBoundedAndEverySaveWhole) {
    writeFile(getSavePathForSlot(1), "PELTERWICK_SAVE_1\n2000\n40\n6\n");
    g.progress = SaveData{};
    loadGame(g.progress);
    startGame(g, 0);
    g.rng.seed(12345);

    std::ostringstream console;
    std::streambuf* oldOut = std::cout.rdbuf(console.rdbuf());
    std::size_t mostTomatoes = 0;
    int purchases = 0, switches = 0, newSaves = 0;
    std::uint64_t now = 0;
    for (int frame = 1; now < kSessionMs; ++frame) {
        now += kStepMs;
        Layout layout = updateFrame(g, now, winW, winH);

        // Every 10 s buy something; every 35 s switch slots; every 75 s a new save.
        if (frame % 1250 == 0) {
            clickOn(g, layout, layout.shopButton, now);
            clickOn(g, layout, frame % 2500 == 0 ? layout.moreKidsButton : layout.speedUpButton, now);
            clickOn(g, layout, layout.shopButton, now);
            ++purchases;
        }
        if (frame % 4375 == 0) {
            clickOn(g, layout, layout.savesButton, now);
            clickOn(g, layout, layout.slotButtons[(switches % 3)], now);
            ++switches;
        }
        if (frame % 9375 == 0) {
            clickOn(g, layout, layout.savesButton, now);
            clickOn(g, layout, layout.newSaveButton, now);
            if (g.savePanelOpen) clickOn(g, layout, layout.savesButton, now);
            g.progress.points += 3000;  // a new save starts broke; let its kids come back
            g.progress.helperCount += 30;
            ++newSaves;
        }

        if (frame % kDrawEvery == 0) {
            drawFrame(g, pics, layout, now);
            SDL_RenderPresent(gRenderer);
        }
        mostTomatoes = std::max(mostTomatoes, g.tomatoes.size());
        ASSERT_LE(g.tomatoes.size(), kTomatoBound) << "at " << now;
        ASSERT_LE(gTextCache.entries.size(), kTextCacheCapacity);
        if (frame % kCheckFilesEvery == 0) {
            expectSaveFilesWhole(now);
            if (HasFatalFailure()) break;
        }
    }
    std::cout.rdbuf(oldOut);

    EXPECT_GT(g.progress.points, 0);
    EXPECT_GT(mostTomatoes, 100u) << "the session was busy";
    EXPECT_GE(purchases, 30);
    EXPECT_GE(switches, 9);
    EXPECT_GE(newSaves, 4);
    EXPECT_NE(console.str().find("Created new save in slot"), std::string::npos);
    EXPECT_NE(console.str().find("Selected save slot"), std::string::npos);
    EXPECT_NE(console.str().find("Throwing speed upgraded!"), std::string::npos);
    EXPECT_EQ(gTextCache.entries.size(), gTextCache.recency.size());
    expectSaveFilesWhole(now);
    // The point saves went to the save writer all along; once it is done,
    // the slot in use holds the game's own counters.
    waitForPointSaves();
    EXPECT_GT(pointSavesWritten(), 0u);
    EXPECT_EQ(readFile(getSavePath()), formatSave(SaveData{g.progress.points, g.progress.helperCount, g.progress.speedUpgrades}));
    stopSaveWriter();
}
