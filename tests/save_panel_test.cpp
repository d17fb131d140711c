// The SAVE button and the save-slot panel: slot markers, selecting a slot,
// NEW SAVE, clicks that hit nothing, and how the panel is drawn.
#include "app/frame.h"
#include "ui/layout.h"
#include "render/text.h"
#include "save/save_disk.h"
#include "save/save_file.h"
#include "save/save_path.h"
#include "save/save_slots.h"
#include "save/save_writer.h"
#include "save_panel_helpers.h"
#include "test_support.h"
#include "ui/input.h"
#include "ui/save_panel.h"
#include "world/kids.h"
#include "world/tomato.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Markers

TEST(SavePanelMarkers, SlotInUseSavedAndEmptySlots) {
    ScratchHome home;
    Saves saves;
    writeFile(getSavePathForSlot(1), saveText(3, 0, 0));
    writeFile(getSavePathForSlot(3), saveText(9, 1, 0));
    fs::create_directories(getSavePathForSlot(4));    // a directory where a file belongs
    writeFile(getSavePathForSlot(6), "");             // empty, but there
    writeFile(getSavePathForSlot(8), "not a save\n");  // damaged, but there
    if (symbolicLinksWork())
        fs::create_symlink("nowhere", getSavePathForSlot(7));  // a link to nothing is still an entry
    else
        fs::create_directories(getSavePathForSlot(7));  // another entry that is no save
    // One row for each slot in use, with markers[n - 1] belonging to slot n. The star wins over
    // the plus: slot 3 has a file and shows " *" in the first row, while slot 5 has none and still
    // shows " *" in the third.
    struct Case {
        int active;
        std::array<const char*, 9> markers;
    } cases[] = {
        {3, {" +", "", " *", " +", "", " +", " +", " +", ""}},
        {1, {" *", "", " +", " +", "", " +", " +", " +", ""}},
        {5, {" +", "", " +", " +", " *", " +", " +", " +", ""}},
        {9, {" +", "", " +", " +", "", " +", " +", " +", " *"}},
        {7, {" +", "", " +", " +", "", " +", " *", " +", ""}},
    };
    for (const Case& c : cases) {
        activeSaveSlot = c.active;
        // The files stay the same through all the rows; only the slot in use changes, so a marker
        // that differs between rows comes from activeSaveSlot alone.
        for (int n = 1; n <= 9; ++n)
            EXPECT_EQ(slotMarker(n, activeSaveSlot, readSlotFiles()), c.markers[n - 1])
                << "slot " << n << ", slot " << c.active << " in use";
    }

    // The panel reads the folder as it opens, and the game's own saves keep
    // what it shows current; the layout's labels never carry a marker.
    activeSaveSlot = 1;
    // Slots 2 and 3 swap roles before the click that opens the panel. Slot 2 showing " +" and slot
    // 3 showing nothing afterwards can only come from a look at the folder made after this change.
    fs::remove(getSavePathForSlot(3));
    writeFile(getSavePathForSlot(2), kFreshSave);
    Game g = freshGame(0);
    const Layout closed = computeLayout(960, 540, false, false);
    routeClick(g, saves, closed, centreX(closed.savesButton.rect), centreY(closed.savesButton.rect), 100);
    ASSERT_TRUE(g.savePanelOpen);
    EXPECT_EQ(slotMarker(2, activeSaveSlot, g.slotFiles), " +");
    EXPECT_EQ(slotMarker(3, activeSaveSlot, g.slotFiles), "");
    EXPECT_EQ(slotMarker(9, activeSaveSlot, g.slotFiles), "");
    // Slot 9 had no file when the panel opened, so a plus there later must come from
    // saveAndMarkSlot updating g.slotFiles, as nothing here opens the panel again.
    activeSaveSlot = 9;
    {
        StreamCapture out(std::cout);
        ASSERT_TRUE(saveAndMarkSlot(g, saves));
    }
    // Asked with slot 1 as the one in use: with 9 in use the answer would be " *" whether or not
    // the save had been marked.
    EXPECT_EQ(slotMarker(9, 1, g.slotFiles), " +") << "a save the game made itself";
    const Layout open = computeLayout(960, 540, false, true);
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(open.slotButtons[n - 1].label, "SLOT " + std::to_string(n)) << "slot " << n;
}

TEST(SavePanelMarkers, AFileInsteadOfTheSaveDirectoryMeansNoSlotIsSaved) {
    // ENOTDIR: nothing can exist below a regular file, so every slot is free;
    // NEW SAVE picks slot 1, its save fails, and the switch happens anyway,
    // with the failure line alone: no word of a new save that is not there.
    ScratchHome home;
    Saves saves;
    writeFile(home.saveDir(), "a file, not a directory");
    // A slot other than 1, so that the switch to slot 1 after NEW SAVE can be told from no switch
    // at all.
    activeSaveSlot = 5;
    const Layout l = computeLayout(960, 540, false, true);
    Game g = gameInProgress(false);
    routeClick(g, saves, l, centreX(l.savesButton.rect), centreY(l.savesButton.rect), 2000);
    ASSERT_TRUE(g.savePanelOpen);
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(slotMarker(n, activeSaveSlot, g.slotFiles), n == 5 ? " *" : "") << n;

    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    clickNewSave(g, saves, l, 3000);
    // The line about a new save would go to std::cout, so an empty capture shows that it was not
    // printed.
    EXPECT_EQ(out.text(), "");
    const std::string errText = err.text();
    // With position 0, rfind can match at the very start only, which makes this a test for the
    // prefix; a plain find would accept the words further on. The newline count below then rules
    // out a second line.
    EXPECT_EQ(errText.rfind("Save failed: ", 0), 0u) << errText;
    EXPECT_EQ(std::count(errText.begin(), errText.end(), '\n'), 1) << errText;
    EXPECT_EQ(activeSaveSlot, 1);
    EXPECT_EQ(g.progress.points, 0);
    EXPECT_EQ(g.progress.helperCount, 0);
    EXPECT_TRUE(g.helpers.empty());
    EXPECT_FALSE(g.savePanelOpen);
    // The failed save must not have cleared the obstacle away by replacing or moving the player's
    // file.
    EXPECT_EQ(readFile(home.saveDir()), "a file, not a directory");
}

// ---------------------------------------------------------------------------
// Selecting a slot

TEST(SavePanelSelect, LoadsTheChosenSlotAndClosesThePanel) {
    // file is what stands at the slot before the click, with nullopt for nothing at all. A missing
    // file starts fresh silently, while one that cannot be read as a save also writes a line to
    // std::cerr. The incomplete one has a good header and 5 points but still expects 0 points: a
    // load takes all the values or none.
    struct Case {
        const char* kind;
        int slot;
        std::optional<std::string> file;
        int points, kids, upgrades;
        std::string out, err;
    } cases[] = {
        {"missing", 5, std::nullopt, 0, 0, 0, "Selected save slot 5!\n", ""},
        {"damaged", 7, "garbage\n1\n2\n3\n", 0, 0, 0, "Selected save slot 7!\n",
         "Save file format not recognized. Starting fresh.\n"},
        {"incomplete", 8, "PELTERWICK_SAVE_1\n5\n", 0, 0, 0, "Selected save slot 8!\n",
         "Save file was incomplete. Starting fresh.\n"},
        {"valid", 3, saveText(12, 3, 4), 12, 3, 4,
         "Save loaded! Points: 12, helpers: 3, speed upgrades: 4\nSelected save slot 3!\n", ""},
        {"the one in use, reloaded", 1, saveText(40, 1, 0), 40, 1, 0,
         "Save loaded! Points: 40, helpers: 1, speed upgrades: 0\nSelected save slot 1!\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ScratchHome home;
        Saves saves;
        if (c.file) writeFile(getSavePathForSlot(c.slot), *c.file);
        writeFile(getSavePathForSlot(9), saveText(1, 1, 1));  // some other slot's save
        // Taken after the files are written and before the click, so that a load which writes,
        // renames or removes anything shows up as a difference.
        const auto filesBefore = saveDirSnapshot(home);
        const Layout l = computeLayout(960, 540, false, true);
        // Starts with 77 points, 2 kids and 1 upgrade, so the zeros expected for a fresh start
        // prove that the old progress was replaced and not merely left alone.
        Game g = gameInProgress(true);

        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        clickSlot(g, saves, l, c.slot, 9000);

        EXPECT_EQ(activeSaveSlot, c.slot);
        EXPECT_EQ(g.progress.points, c.points);
        EXPECT_EQ(g.progress.helperCount, c.kids);
        EXPECT_EQ(g.progress.speedUpgrades, c.upgrades);
        // Has to stop the test on a mismatch, because the loop below indexes the helpers up to
        // c.kids.
        ASSERT_EQ(g.helpers.size(), static_cast<std::size_t>(c.kids));
        for (int k = 0; k < c.kids; ++k) {
            // Loading schedules the kids from the time of the click: the first throws 1000 after
            // it and each further one 250 later. Clicked at 9000, three kids get 10000, 10250 and
            // 10500.
            EXPECT_EQ(g.helpers[k].nextThrow, 10000u + 250u * k) << "kid " << k;
            EXPECT_EQ(g.helpers[k].throwPoseUntil, 0u) << "kid " << k;
        }
        // The order counts too: the line about the load comes before the one about the selection.
        EXPECT_EQ(out.text(), c.out);
        EXPECT_EQ(err.text(), c.err);
        EXPECT_FALSE(g.savePanelOpen);
        EXPECT_EQ(g.tomatoes.size(), 1u) << "tomatoes stay";
        EXPECT_EQ(saveDirSnapshot(home), filesBefore) << "selecting saves nothing";
    }
}

// ---------------------------------------------------------------------------
// NEW SAVE

TEST(SavePanelNewSave, TakesTheFirstSlotWithNothingAtItsPath) {
    // files, dirs and deadLinks list the slots that get each kind of entry, and chosen is the
    // lowest slot in none of them. The slot in use gets no special treatment: with only slot 1
    // saved and slot 2 in use, slot 2 itself is chosen.
    struct Case {
        std::vector<int> files, dirs, deadLinks;
        int active;
        int chosen;
    } cases[] = {
        {{1, 2, 4}, {}, {}, 1, 3},
        {{}, {}, {}, 1, 1},            // the slot in use has no file yet
        {{1}, {}, {}, 2, 2},           // likewise
        {{1, 2}, {3}, {}, 1, 4},       // a directory counts as saved
        {{1}, {}, {2}, 1, 3},          // so does a link to nothing
        {{1, 2, 3, 4, 5, 6, 7, 8}, {}, {}, 8, 9},
        {{2, 3}, {}, {}, 3, 1},
    };
    for (const Case& c : cases) {
        // Where the system does not let the tests make links, only the row that needs one is left
        // out.
        if (!c.deadLinks.empty() && !symbolicLinksWork()) continue;
        SCOPED_TRACE("slot " + std::to_string(c.chosen) + " expected");
        ScratchHome home;
        Saves saves;
        for (int n : c.files) writeFile(getSavePathForSlot(n), saveText(n, 1, 0));
        for (int n : c.dirs) fs::create_directories(getSavePathForSlot(n));
        for (int n : c.deadLinks) fs::create_symlink("nowhere", getSavePathForSlot(n));
        // The expected folder is the one before the click plus a single fresh save. Comparing
        // whole maps also catches a leftover temporary file or a changed neighbour. It holds for a
        // folder that does not exist yet, as that gives an empty map and the folder itself is
        // never listed.
        auto expectedFiles = saveDirSnapshot(home);
        expectedFiles[getSavePathForSlot(c.chosen).string()] = kFreshSave;
        activeSaveSlot = c.active;
        const Layout l = computeLayout(960, 540, false, true);
        Game g = gameInProgress(true);

        StreamCapture out(std::cout);
        clickNewSave(g, saves, l, 5000);

        // Checked on disk right after the click, with no wait for the save writer: NEW SAVE must
        // have written its file by the time it returns.
        EXPECT_EQ(readTextFile(getSavePathForSlot(c.chosen)), kFreshSave);
        EXPECT_EQ(saveDirSnapshot(home), expectedFiles) << "no other file touched";
        EXPECT_EQ(activeSaveSlot, c.chosen);
        EXPECT_EQ(g.progress.points, 0);
        EXPECT_EQ(g.progress.helperCount, 0);
        EXPECT_EQ(g.progress.speedUpgrades, 0);
        EXPECT_TRUE(g.helpers.empty());
        // The whole output is compared, so an extra line, such as one about loading a save, would
        // fail here.
        EXPECT_EQ(out.text(), "Created new save in slot " + std::to_string(c.chosen) + "!\n");
        EXPECT_FALSE(g.savePanelOpen);
        EXPECT_EQ(g.tomatoes.size(), 1u) << "tomatoes stay";
    }
}

TEST(SavePanelNewSave, AllNineTakenChangesNothing) {
    // The slot in use is varied as well, since having its own file must not make it available to
    // NEW SAVE.
    struct Case {
        int dirSlot;  // 0: every slot holds a file
        int active;
    } cases[] = {{0, 1}, {0, 6}, {7, 2}};
    for (const Case& c : cases) {
        ScratchHome home;
        Saves saves;
        for (int n = 1; n <= 9; ++n) {
            // Slots run from 1, so a dirSlot of 0 matches none of them and all nine get files.
            if (n == c.dirSlot)
                fs::create_directories(getSavePathForSlot(n));
            else
                writeFile(getSavePathForSlot(n), saveText(10 * n, n, 0));
        }
        const auto filesBefore = saveDirSnapshot(home);
        activeSaveSlot = c.active;
        const Layout l = computeLayout(960, 540, false, true);
        Game g = gameInProgress(true);
        const Snapshot before = snap(g);

        StreamCapture out(std::cout);
        clickNewSave(g, saves, l, 5000);
        EXPECT_EQ(out.text(), "All 9 save slots are occupied!\n") << "slot " << c.active << " in use";
        expectUnchanged(before, g, "slot " + std::to_string(c.active) + " in use");
        // The snapshot sees only how many kids there are. This one was scheduled from 0 and so
        // throws at 1000; a reset at the click's time of 5000 would have made it 6000.
        EXPECT_EQ(g.helpers[0].nextThrow, 1000u) << "the kids are not rescheduled";
        EXPECT_EQ(saveDirSnapshot(home), filesBefore) << "no file changed";
    }
}

// ---------------------------------------------------------------------------
// The SAVE button

TEST(SavePanelSave, SavesTheSlotInUseWithEitherPanelOpenOrClosed) {
    // All four combinations of the two panels, each with a different slot, so a save that went to
    // a fixed slot would not pass.
    struct Case {
        bool savePanelOpen, shopOpen;
        int slot;
    } cases[] = {{false, false, 1}, {true, false, 4}, {false, true, 9}, {true, true, 2}};
    for (const Case& c : cases) {
        const std::string what = std::string("panel ") + (c.savePanelOpen ? "open" : "closed") + ", shop " +
                                 (c.shopOpen ? "open" : "closed");
        ScratchHome home;
        Saves saves;
        // The older save holds 1 point and the game 77, so the text read back tells which of the
        // two is on disk.
        writeFile(getSavePathForSlot(c.slot), saveText(1, 0, 0));  // an older save gets replaced
        activeSaveSlot = c.slot;
        const Layout l = computeLayout(960, 540, c.shopOpen, c.savePanelOpen);
        Game g = gameInProgress(c.savePanelOpen);
        g.shopOpen = c.shopOpen;
        const Snapshot before = snap(g);

        StreamCapture out(std::cout);
        routeClick(g, saves, l, centreX(l.saveButton.rect), centreY(l.saveButton.rect), 2000);
        EXPECT_EQ(out.text(), "Saved slot " + std::to_string(c.slot) + "!\n") << what;
        EXPECT_EQ(readTextFile(getSavePathForSlot(c.slot)), saveText(77, 2, 1)) << what;
        // Saving must leave both panels as they were, and must not change progress or switch
        // slots.
        expectUnchanged(before, g, what);
    }
}

TEST(SavePanelSave, AFailedSaveIsReportedByItsOwnLineAlone) {
    ScratchHome home;
    Saves saves;
    // A regular file at the folder's path means that no slot's file can be created below it,
    // whichever slot is in use.
    writeFile(home.path() / ".config" / "Pelterwick", "a file where the save folder belongs");
    for (int slot : {1, 6}) {
        activeSaveSlot = slot;
        const Layout l = computeLayout(960, 540, false, false);
        Game g = gameInProgress(false);
        const Snapshot before = snap(g);
        // Made anew for each slot, so the single line expected on std::cerr is not added to the
        // one from the slot before.
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        routeClick(g, saves, l, centreX(l.saveButton.rect), centreY(l.saveButton.rect), 2000);
        const std::string errText = err.text();
        EXPECT_EQ(out.text(), "") << "no \"Saved slot\" after a failed save";
        EXPECT_EQ(errText.rfind("Save failed: ", 0), 0u) << errText;
        EXPECT_EQ(std::count(errText.begin(), errText.end(), '\n'), 1) << errText;
        expectUnchanged(before, g, "slot " + std::to_string(slot));
    }
}

// A damaged slot that was selected is not lost at its next save: the file
// is kept as save-slot-7.dat.bad and the new save takes its place.
TEST(SavePanelSave, ADamagedSlotIsKeptAsideByItsNextSave) {
    ScratchHome home;
    Saves saves;
    writeFile(getSavePathForSlot(7), "garbage\n1\n2\n3\n");
    Layout l = computeLayout(960, 540, false, true);
    // These 77 points and 2 kids are dropped when the damaged slot loads as a fresh start, which
    // is why the save at the end expects 3 points and no kids.
    Game g = gameInProgress(true);
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    clickSlot(g, saves, l, 7, 1000);
    EXPECT_EQ(err.text(), "Save file format not recognized. Starting fresh.\n");
    g.progress.points = 3;
    // Selecting the slot closed the panel, so the next click goes through a layout for the closed
    // panel.
    l = computeLayout(960, 540, false, false);
    routeClick(g, saves, l, centreX(l.saveButton.rect), centreY(l.saveButton.rect), 2000);
    EXPECT_EQ(out.text(), "Selected save slot 7!\nSaved slot 7!\n");
    // The same capture has run since the selection, so its line comes first and is followed by
    // exactly one about the file moved aside.
    EXPECT_EQ(err.text(), "Save file format not recognized. Starting fresh.\n"
                          "Moved the save file that failed to load aside to " +
                              keptPath(getSavePathForSlot(7)).string() + "\n");
    EXPECT_EQ(readFile(keptPath(getSavePathForSlot(7))), "garbage\n1\n2\n3\n");
    EXPECT_EQ(readTextFile(getSavePathForSlot(7)), saveText(3, 0, 0));
}

// Selecting a slot loads what the game last handed to the save writer for
// it, not an older file: the load waits for the writer.
TEST(SavePanelSelect, LoadsTheNewestProgressHandedToTheWriter) {
    ScratchHome home;
    Saves saves;
    queueSaveGame(saves, SaveData{30, 1, 0});  // written at once: the writer's first save
    queueSaveGame(saves, SaveData{31, 1, 0});  // within the writer's gap: still waiting
    const Layout l = computeLayout(960, 540, false, true);
    Game g = gameInProgress(true);
    StreamCapture out(std::cout);
    // Reading the file without waiting for the writer could still find 30 points there; 31 shows
    // that the waiting save was written or taken into account first.
    clickSlot(g, saves, l, 1, 1000);
    EXPECT_EQ(out.text(), "Save loaded! Points: 31, helpers: 1, speed upgrades: 0\nSelected save slot 1!\n");
    EXPECT_EQ(g.progress.points, 31);
    // Ends the writer while the scratch home still exists, since home is declared first and is
    // destroyed last.
    stopSaveWriter(saves);
}

// ---------------------------------------------------------------------------
// Clicks that reach nothing while the panel is open

TEST(SavePanelClicks, MissesThrowNothingAndKeepThePanelOpen) {
    ScratchHome home;
    Saves saves;
    const Layout l = computeLayout(960, 540, false, true);
    const SDL_FRect& p = l.savePanel;
    const SDL_FRect& slot1 = l.slotButtons[0].rect;
    const SDL_FRect& slot2 = l.slotButtons[1].rect;
    const SDL_FRect& slot4 = l.slotButtons[3].rect;
    const SDL_FRect& slot7 = l.slotButtons[6].rect;
    const SDL_FRect& newSave = l.newSaveButton.rect;
    const SDL_FRect& more = l.moreKidsButton.rect;
    // Each point comes from the layout's own rectangles where it can, so the gaps are hit even if
    // buttons move a little. The middle of a gap is the mean of one button's far edge and the next
    // one's near edge. shopOpen puts the shop's buttons in play behind the panel.
    struct Case {
        const char* where;
        float x, y;
        bool shopOpen;
    } cases[] = {
        {"panel corner", p.x + 3, p.y + 3, false},
        {"on the title", p.x + 40, p.y + 18, false},
        {"between slots 1 and 2", (slot1.x + slot1.w + slot2.x) * 0.5f, centreY(slot1), false},
        {"between the first two rows", centreX(slot1), (slot1.y + slot1.h + slot4.y) * 0.5f, false},
        {"between slot 7 and NEW SAVE", centreX(slot7), (slot7.y + slot7.h + newSave.y) * 0.5f, false},
        {"just left of slot 4", slot4.x - 0.5f, centreY(slot4), false},
        {"on the legend", p.x + 40, p.y + 265, false},
        {"outside the panel, left", 100, 450, false},
        {"outside the panel, right", 900, 300, false},
        {"outside the panel, bottom", 480, 530, false},
        {"on SHOP", centreX(l.shopButton.rect), centreY(l.shopButton.rect), false},
        {"on SHOP with the shop open too", centreX(l.shopButton.rect), centreY(l.shopButton.rect), true},
        {"on MORE KIDS, between slot rows, shop open too", centreX(more),
         (l.slotButtons[3].rect.y + l.slotButtons[3].rect.h + l.slotButtons[6].rect.y) * 0.5f, true},
    };
    // The shop button must lie under the last point for that case to mean anything.
    ASSERT_TRUE(insideButton(cases[12].x, cases[12].y, more));
    for (const Case& c : cases) {
        Game g = freshGame(0);
        // Points to spend, so that a purchase let through to the shop would show as a change in
        // points or kids.
        g.progress.points = 5000;
        g.progress.helperCount = 1;
        resetHelpers(g.helpers, g.progress.helperCount, 0);
        g.savePanelOpen = true;
        g.shopOpen = c.shopOpen;
        // Taken with the panel already open, so expectUnchanged also fails if a miss closes it, or
        // if a click on SHOP toggles the shop behind it.
        const Snapshot before = snap(g);
        StreamCapture out(std::cout);
        routeClick(g, saves, l, c.x, c.y, 500);
        expectUnchanged(before, g, c.where);
        EXPECT_TRUE(g.tomatoes.empty()) << c.where;
        EXPECT_EQ(out.text(), "") << c.where;
    }
    // After all the misses there is still no save folder, so none of them saved anything.
    EXPECT_FALSE(fs::exists(home.saveDir()));
}

// ---------------------------------------------------------------------------
// Within whole frames

namespace {

// The layout is for the closed panel, yet the tests take the slot buttons' places from it too. Its
// 960 by 540 must match the size passed to updateAndDraw, or the clicks would land beside the
// buttons.
class SavePanelFrame : public HeadlessSdl {
protected:
    ScratchHome home;
    Saves saves;
    Layout layout = computeLayout(960, 540, false, false);
};

}  // namespace

TEST_F(SavePanelFrame, SavesThenASlotInOneDrainSelectsIt) {
    writeFile(getSavePathForSlot(6), saveText(5, 2, 1));
    Game g = freshGame(0);
    // Both clicks wait in the queue before the frame runs. The second reaches slot 6 only if the
    // first has already opened the panel within the same drain; judged by the state at the frame's
    // start, it would be a click on the scene.
    pushMouse(centreX(layout.savesButton.rect), centreY(layout.savesButton.rect));
    pushMouse(centreX(layout.slotButtons[5].rect), centreY(layout.slotButtons[5].rect));
    StreamCapture out(std::cout);
    updateAndDraw(g, saves, blankPictures(), runs, 100, 960, 540);

    EXPECT_EQ(activeSaveSlot, 6);
    EXPECT_EQ(g.progress.points, 5);
    EXPECT_EQ(g.progress.helperCount, 2);
    EXPECT_EQ(g.progress.speedUpgrades, 1);
    ASSERT_EQ(g.helpers.size(), 2u);
    // The frame's time of 100 is the base: 100 + 1000 for the first kid and 250 more for the
    // second.
    EXPECT_EQ(g.helpers[0].nextThrow, 1100u);
    EXPECT_EQ(g.helpers[1].nextThrow, 1350u);
    EXPECT_FALSE(g.savePanelOpen);
    EXPECT_TRUE(g.tomatoes.empty());
    EXPECT_EQ(out.text(), "Save loaded! Points: 5, helpers: 2, speed upgrades: 1\nSelected save slot 6!\n");
}

TEST_F(SavePanelFrame, ATomatoThrownBeforeASwitchScoresIntoTheNewSlot) {
    writeFile(getSavePathForSlot(2), saveText(10, 0, 0));
    Game g = freshGame(0);
    // Bob's body, where the start frame leaves him.
    const float bodyX = g.bob.bobX + 0.5f * layout.bobW, bodyY = layout.bobY + 0.5f * layout.bobH;
    StreamCapture out(std::cout);
    pushMouse(bodyX, bodyY);
    updateAndDraw(g, saves, blankPictures(), runs, 16, 960, 540);
    ASSERT_EQ(g.tomatoes.size(), 1u);
    ASSERT_FALSE(g.tomatoes[0].missed);

    pushMouse(centreX(layout.savesButton.rect), centreY(layout.savesButton.rect));
    pushMouse(centreX(layout.slotButtons[1].rect), centreY(layout.slotButtons[1].rect));
    // One frame after the throw, while the tomato is still in the air: the points are exactly the
    // 10 from slot 2's file, so it has not scored yet.
    updateAndDraw(g, saves, blankPictures(), runs, 32, 960, 540);
    ASSERT_EQ(activeSaveSlot, 2);
    ASSERT_EQ(g.progress.points, 10);
    ASSERT_EQ(g.tomatoes.size(), 1u) << "the switch leaves the tomato in flight";

    // Runs frames 16 apart until the hit changes the score. The limit of 2000 makes a tomato that
    // never lands fail the check below instead of looping for ever.
    for (std::uint64_t now = 48; now <= 2000 && g.progress.points == 10; now += 16) updateAndDraw(g, saves, blankPictures(), runs, now, 960, 540);
    EXPECT_EQ(g.progress.points, 11);
    waitForPointSaves(saves.writer);  // the point's save went to the save writer
    // The hit adds its point to the 10 that were loaded, and the file of the slot now in use gets
    // the 11.
    EXPECT_EQ(readTextFile(getSavePathForSlot(2)), saveText(11, 0, 0));
    EXPECT_FALSE(fs::exists(getSavePathForSlot(1))) << "the old slot is not written";
    const std::string text = out.text();
    EXPECT_NE(text.find("Selected save slot 2!\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Tomato Points: 11\n"), std::string::npos) << text;
}

TEST_F(SavePanelFrame, ContentsAreDrawnEnabledWithTheLegend) {
    struct Case {
        int savedSlots;  // slots 1 to N hold a file
    } cases[] = {{0}, {9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.savedSlots) + " slots saved");
        // A new home for each row, used in place of the fixture's, so the files of one row are not
        // seen by the next.
        ScratchHome scratch;
        for (int n = 1; n <= c.savedSlots; ++n) writeFile(getSavePathForSlot(n), kFreshSave);
        const Layout l = computeLayout(960, 540, false, true);
        Game g = freshGame(0);
        g.savePanelOpen = true;
        g.slotFiles = readSlotFiles();  // as the panel reads them when it opens
        // Text cached by earlier drawing would count as drawn here, so the cache has to be empty
        // for the checks on its entries to speak of this panel alone.
        clearTextCache();
        // White differs from the enabled fill, so a button that was not drawn cannot pass the
        // check on its colour.
        clearTo(kWhite);
        drawSavePanelContents(g, l);

        std::vector<Button> buttons;
        for (int n = 1; n <= kSlotCount; ++n) {
            const Button& b = l.slotButtons[static_cast<std::size_t>(n - 1)];
            // The text on the panel is the label plus its marker, and the cache is keyed by the
            // full text, so the expected label has to be put together in the same way.
            buttons.push_back(Button{b.rect, b.label + slotMarker(n, activeSaveSlot, g.slotFiles)});
        }
        buttons.push_back(l.newSaveButton);
        for (const Button& b : buttons) {
            // Close to the top right corner and not at the centre, where the label could cover the
            // fill.
            const SDL_Color fill = readPixel(static_cast<int>(b.rect.x + b.rect.w) - 3, static_cast<int>(b.rect.y) + 3);
            EXPECT_TRUE(sameColor(fill, kEnabledFill)) << b.label << ": " << colorText(fill);
            // The key holds the colour as well, so a label drawn in some other colour, as for a
            // disabled button, would not be found.
            EXPECT_EQ(gTextCache.entries.count(textCacheKey(b.label, kEnabledText)), 1u) << b.label;
        }
        // Slot 1 is in use and shows the star in both rows, with or without a file.
        EXPECT_EQ(buttons[0].label, "SLOT 1 *");
        EXPECT_EQ(buttons[8].label, c.savedSlots == 9 ? "SLOT 9 +" : "SLOT 9");
        EXPECT_EQ(gTextCache.entries.count(textCacheKey("CHOOSE SAVE SLOT", SDL_Color{210, 55, 85, 255})), 1u);
        EXPECT_EQ(gTextCache.entries.count(textCacheKey("* = selected   + = saved", SDL_Color{100, 80, 100, 255})),
                  1u);
        // 1 + 9 + 1 + 1 = 12. The checks above find each expected text, and this total rules out
        // any further one.
        EXPECT_EQ(gTextCache.entries.size(), 12u) << "title, nine slots, NEW SAVE and the legend";
    }
}
