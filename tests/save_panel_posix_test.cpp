// The save-slot panel where the file system will not say which slots hold a
// save: a loop of links at the save folder, a folder the player may not
// search (as an unprivileged user). POSIX users, permission bits and links.
#include "save_panel_helpers.h"
#include "save/save_slots.h"
#include "test_support.h"
#include "unprivileged_posix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

// With the slots' status out of reach, the slot in use still shows "*", no
// other slot claims a save, and NEW SAVE refuses to pick a slot it cannot see.
void expectUnknownSlotsAreLeftAlone(Saves& saves) {
    activeSaveSlot = 4;
    const Layout l = computeLayout(960, 540, false, true);
    Game g = gameInProgress(false);
    routeClick(g, saves, l, centreX(l.savesButton.rect), centreY(l.savesButton.rect), 2000);
    ASSERT_TRUE(g.savePanelOpen);
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(slotMarker(n, activeSaveSlot, g.slotFiles), n == 4 ? " *" : "") << n;

    const Snapshot before = snap(g);
    StreamCapture out(std::cout);
    clickNewSave(g, saves, l, 3000);
    EXPECT_EQ(out.text(), "All 9 save slots are occupied!\n");
    expectUnchanged(before, g, "NEW SAVE with no slot known to be free");
}

}  // namespace

TEST(SavePanelMarkers, SymlinkLoopAtTheSaveDirectoryLeavesSlotsUnknown) {
    // A status query that fails for another reason than a missing entry
    // (ELOOP), which permission bits cannot give when the tests run as root.
    ScratchHome home;
    Saves saves;
    fs::create_directories(home.path() / ".config");
    fs::create_directory_symlink("Pelterwick", home.saveDir());
    expectUnknownSlotsAreLeftAlone(saves);
}

TEST(SavePanelMarkers, UnsearchableSaveDirectoryLeavesSlotsUnknown) {
    ScratchHome home;
    Saves saves;
    writeFile(getSavePathForSlot(2), kFreshSave);
    unprivileged::giveToRunner(home.path());
    fs::permissions(home.saveDir(), fs::perms::none);
    unprivileged::runUnprivileged(saves, [&] { expectUnknownSlotsAreLeftAlone(saves); });
}

