// A long session in a few seconds: many kids throwing for many simulated
// minutes, with purchases, slot switches and new saves along the way, each
// checked by what it did (its line, the game's counters, the slot's file).
// The tomatoes and the text cache must stay bounded, and every save file on
// disk must be whole at every point, while the save writer writes the point
// saves beside the frames.
#include "app/frame.h"
#include "render/pictures.h"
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
#include <chrono>
#include <thread>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kStepMs = 8;
constexpr std::uint64_t kSessionMs = 6 * 60 * 1000;  // six minutes of play
constexpr int kDrawEvery = 250;                       // frames between drawn frames
constexpr int kCheckFilesEvery = 25;                  // frames between save-file checks
constexpr std::size_t kTomatoBound = 1500;
constexpr int kMinPurchases = 25;  // of the purchases tried, one every 10 s

// Some place in a button, by its rectangle.
void clickOn(Game& g, Saves& saves, const Layout& l, const Button& b, std::uint64_t now) {
    routeClick(g, saves, l, b.rect.x + b.rect.w * 0.5f, b.rect.y + b.rect.h * 0.5f, now);
}

// The lines of text that start with prefix, in order.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

// Every save file present parses as a whole save.
void expectSaveFilesWhole(std::uint64_t now) {
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const auto path = getSavePathForSlot(slot);
        if (!std::filesystem::exists(path)) continue;
        SaveData data;
        // While a save is renamed over the file, Windows refuses to open it
        // for a moment (access denied): a reader tries again. What it then
        // reads is still a whole save, the old one or the new one.
        constexpr int kReopenTries = 100;
        std::optional<std::string> opened = tryReadTextFile(path);
        for (int tries = 0; !opened && tries < kReopenTries; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            opened = tryReadTextFile(path);
        }
        const std::string text = opened.value_or(std::string{});
        ASSERT_EQ(parseSave(text, data), SaveParse::Ok) << "slot " << slot << " at " << now << ": '" << text << "'";
    }
}

class Soak : public HeadlessSdl {
protected:
    void SetUp() override {
        winW = 640;
        winH = 360;
        HeadlessSdl::SetUp();
        loadSplatFrames(gRenderer, "tomato-splat.gif", pics.splatFrames, g.splatDelays);
        ASSERT_GT(pics.splatFrames.size(), 14u);
    }
    void TearDown() override {
        releasePictures(pics);
        HeadlessSdl::TearDown();
    }
    ScratchHome home{std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path()};
    Saves saves;
    Game g;
    Pictures pics;
};

}  // namespace

TEST_F(Soak, LongSessionStaysBoundedAndEverySaveWhole) {
    writeFile(getSavePathForSlot(1), "PELTERWICK_SAVE_1\n2000\n40\n6\n");
    g.progress = SaveData{};
    loadGame(saves, g.progress);
    startGame(g, 0);
    g.rng.seed(12345);

    std::size_t mostTomatoes = 0;
    int bought = 0;                            // purchases that added a kid or an upgrade
    std::vector<std::string> slotsClicked;     // "Selected save slot N!" for each slot clicked
    std::vector<std::string> newSavesMade;     // "Created new save in slot N!" for each slot the game moved to
    std::uint64_t now = 0;
    const StreamCapture out(std::cout);
    for (int frame = 1; now < kSessionMs; ++frame) {
        now += kStepMs;
        const FrameStep step = updateFrame(g, saves, now, winW, winH);
        const Layout& layout = step.layout;

        // Every 10 s buy something; every 35 s switch slots; every 75 s a new save.
        if (frame % 1250 == 0) {
            const int kids = g.progress.helperCount, upgrades = g.progress.speedUpgrades;
            clickOn(g, saves, layout, layout.shopButton, now);
            clickOn(g, saves, layout, frame % 2500 == 0 ? layout.moreKidsButton : layout.speedUpButton, now);
            clickOn(g, saves, layout, layout.shopButton, now);
            bought += g.progress.helperCount == kids + 1 || g.progress.speedUpgrades == upgrades + 1;
        }
        if (frame % 4375 == 0) {
            const int slot = static_cast<int>(slotsClicked.size()) % 3 + 1;
            clickOn(g, saves, layout, layout.savesButton, now);
            clickOn(g, saves, layout, layout.slotButtons[slot - 1], now);
            slotsClicked.push_back("Selected save slot " + std::to_string(slot) + "!");
            EXPECT_EQ(activeSaveSlot, slot) << "at " << now;
            EXPECT_FALSE(g.savePanelOpen) << "at " << now;
        }
        if (frame % 9375 == 0) {
            std::vector<bool> taken;
            for (int slot = 1; slot <= kSlotCount; ++slot)
                taken.push_back(std::filesystem::exists(getSavePathForSlot(slot)));
            clickOn(g, saves, layout, layout.savesButton, now);
            clickOn(g, saves, layout, layout.newSaveButton, now);
            if (g.savePanelOpen) clickOn(g, saves, layout, layout.savesButton, now);
            // The new save went to a slot that had no file, and is on disk, empty.
            EXPECT_FALSE(taken[static_cast<std::size_t>(activeSaveSlot - 1)])
                << "slot " << activeSaveSlot << " at " << now;
            EXPECT_EQ(readTextFile(getSavePath()), formatSave(SaveData{})) << "at " << now;
            newSavesMade.push_back("Created new save in slot " + std::to_string(activeSaveSlot) + "!");
            g.progress.points += 3000;  // a new save starts broke; let its kids come back
            g.progress.helperCount += 30;
        }

        if (frame % kDrawEvery == 0) {
            prepareFrame(pics, g, step);
            drawFrame(g, pics, runs, step);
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
    const std::string console = out.text();

    EXPECT_GT(g.progress.points, 0);
    EXPECT_GT(mostTomatoes, 100u) << "the session was busy";
    // Of the 36 tries, those right after a new save find no kid to build on
    // and some find too few points: 29 buy at this seed.
    EXPECT_GE(bought, kMinPurchases);
    EXPECT_EQ(linesStartingWith(console, "Throwing speed upgraded!").size() +
                  linesStartingWith(console, "Helper hired! Total: ").size(),
              static_cast<std::size_t>(bought))
        << "a line for each purchase, and none without one";
    // Every slot clicked was selected, in the order of the clicks.
    EXPECT_EQ(linesStartingWith(console, "Selected save slot "), slotsClicked);
    // Every NEW SAVE made one, each in a slot that had no file.
    EXPECT_EQ(linesStartingWith(console, "Created new save in slot "), newSavesMade);
    EXPECT_EQ(gTextCache.entries.size(), gTextCache.recency.size());
    expectSaveFilesWhole(now);
    // The point saves went to the save writer all along; once it is done,
    // the slot in use holds the game's own counters.
    waitForPointSaves(saves.writer);
    EXPECT_GT(pointSavesWritten(saves.writer), 0u);
    EXPECT_EQ(readTextFile(getSavePath()), formatSave(g.progress));
    stopSaveWriter(saves);
}
