// Saving and loading the active slot's progress. Nothing here throws;
// problems are one line each on stderr.
#pragma once

#include "save/save_format.h"

// Writes the progress to the active slot's file and returns once it is on
// disk: true when the save is in place, false after a failure (already
// reported). Point saves still queued for the writer are written first.
bool saveGame(const SaveData& progress);

// Hands the progress to the save writer for the active slot's file and
// returns at once: the save of a frame in which a point was scored.
void queueSaveGame(const SaveData& progress);

// Reads the active slot's file into progress once the writer has nothing
// left to write; leaves it as it is unless the file is whole and valid. A
// file that is there but fails to load is kept from being overwritten: the
// next save of the slot keeps it aside first.
void loadGame(SaveData& progress);
