// Saving and loading the active slot's progress, and what the saving knows
// while the game runs. Nothing here throws; problems are one line each on
// stderr.
#pragma once

#include "save/save_disk.h"
#include "save/save_format.h"
#include "save/save_lock.h"
#include "save/save_writer.h"

// What the game's saving knows while it runs, in one record the app owns (a
// test makes its own): the save files as loads and saves found them and the
// save folder's lock (disk), and the point saves' writer. When it goes, the
// writer has written what was queued, and the lock is let go.
struct Saves {
    SaveDisk disk;
    SaveWriter writer;  // goes before disk, which its thread writes through

    Saves() = default;
    Saves(const Saves&) = delete;
    Saves& operator=(const Saves&) = delete;
    ~Saves();
};

// Save now: writes the progress to the active slot's file and returns once
// it is on disk: true when the save is in place, false after a failure
// (already reported). Point saves still queued for the writer are written
// first.
bool saveGame(Saves& saves, const SaveData& progress);

// Save when the writer can: hands the progress to the save writer for the
// active slot's file and returns at once (the save of a frame in which a
// point was scored).
void queueSaveGame(Saves& saves, const SaveData& progress);

// Why the last save of the active slot is not on disk (None when it is, or
// when no save of it failed): what the window shows the player.
SaveProblem activeSlotSaveProblem(Saves& saves);

// Reads the active slot's file into progress once the writer has nothing
// left to write; leaves it as it is unless the file is whole and valid. A
// file that is there but fails to load is kept from being overwritten: the
// next save of the slot keeps it aside first.
void loadGame(Saves& saves, SaveData& progress);

// Ends the writer once it has written what was queued.
void stopSaveWriter(Saves& saves);
