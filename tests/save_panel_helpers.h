// What the save-slot panel's tests share: save texts, the buttons' centres,
// a game in the middle of a run and a snapshot of it, and clicks on the
// panel's buttons.
#pragma once

#include "save/save_file.h"
#include "save/save_path.h"
#include "test_support.h"
#include "ui/input.h"
#include "ui/layout.h"
#include "world/game.h"
#include "world/kids.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

// Sets up known starting states for the panel's tests and checks what a click leaves behind. A
// test builds a game with gameInProgress, takes snap of it, clicks a button's centre through
// routeClick and passes the snapshot and the game to expectUnchanged, while saveDirSnapshot allows
// the same comparison for the files. The slot in use is the global activeSaveSlot and no part of
// Game, so snap has to copy it as well.
inline constexpr SDL_Color kWhite{255, 255, 255, 255};
inline constexpr SDL_Color kEnabledFill{255, 224, 235, 255};
inline constexpr SDL_Color kEnabledText{75, 35, 55, 255};

inline const std::string kFreshSave = "PELTERWICK_SAVE_1\n0\n0\n0\n";

// One value a line below the header, so saveText(12, 3, 4) ends in 12, 3 and 4, and saveText(0, 0,
// 0) equals kFreshSave.
inline std::string saveText(int points, int kids, int upgrades) {
    return "PELTERWICK_SAVE_1\n" + std::to_string(points) + "\n" + std::to_string(kids) + "\n" +
           std::to_string(upgrades) + "\n";
}

inline float centreX(const SDL_FRect& r) { return r.x + 0.5f * r.w; }
inline float centreY(const SDL_FRect& r) { return r.y + 0.5f * r.h; }

// Everything under the save directory: path -> contents ("<dir>" for a directory).
inline std::map<std::string, std::string> saveDirSnapshot(const ScratchHome& home) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    // No folder gives an empty map, so a test can compare before and after even when nothing was
    // ever saved.
    if (!std::filesystem::exists(home.saveDir(), ec)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(home.saveDir()))
        out[e.path().string()] = e.is_directory() ? "<dir>" : readTextFile(e.path());
    return out;
}

// A game in the middle of a run: progress, kids and a tomato in flight.
inline Game gameInProgress(bool savePanelOpen) {
    Game g = freshGame(0);
    g.progress.points = 77;
    g.progress.helperCount = 2;
    g.progress.speedUpgrades = 1;
    // Timed from 0, the two kids throw first at 1000 and 1250.
    resetHelpers(g.helpers, g.progress.helperCount, 0);
    g.tomatoes.push_back(Tomato{});
    g.savePanelOpen = savePanelOpen;
    return g;
}

struct Snapshot {
    int points, kids, upgrades, slot;
    std::size_t helpers, tomatoes;
    bool savePanelOpen, shopOpen;
};

inline Snapshot snap(const Game& g) {
    // The values follow the order of Snapshot's fields; two ints swapped here would still compile.
    return Snapshot{g.progress.points,          g.progress.helperCount,    g.progress.speedUpgrades, activeSaveSlot, g.helpers.size(),
                    g.tomatoes.size(), g.savePanelOpen, g.shopOpen};
}

inline void expectUnchanged(const Snapshot& before, const Game& g, const std::string& what) {
    // Kids and tomatoes are compared by number only, so a test that cares about throw times must
    // check those itself.
    const Snapshot now = snap(g);
    EXPECT_EQ(now.points, before.points) << what;
    EXPECT_EQ(now.kids, before.kids) << what;
    EXPECT_EQ(now.upgrades, before.upgrades) << what;
    EXPECT_EQ(now.slot, before.slot) << what;
    EXPECT_EQ(now.helpers, before.helpers) << what;
    EXPECT_EQ(now.tomatoes, before.tomatoes) << what;
    EXPECT_EQ(now.savePanelOpen, before.savePanelOpen) << what;
    EXPECT_EQ(now.shopOpen, before.shopOpen) << what;
}

inline void clickSlot(Game& g, Saves& saves, const Layout& l, int slot, std::uint64_t now) {
    // Slots count from 1 and the buttons from 0, so slot must be 1 to 9.
    const SDL_FRect& r = l.slotButtons[slot - 1].rect;
    routeClick(g, saves, l, centreX(r), centreY(r), now);
}

inline void clickNewSave(Game& g, Saves& saves, const Layout& l, std::uint64_t now) {
    routeClick(g, saves, l, centreX(l.newSaveButton.rect), centreY(l.newSaveButton.rect), now);
}
