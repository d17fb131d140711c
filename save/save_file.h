// Saving and loading the active slot. Nothing here throws; problems are one
// line each on stderr.
#pragma once

// Writes the counters to the active slot's file and returns once they are
// on disk: true when the save is in place, false after a failure (already
// reported). Point saves still queued for the writer are written first.
bool saveGame(int points, int helperCount, int speedUpgrades);

// Hands the counters to the save writer for the active slot's file and
// returns at once: the save of a frame in which a point was scored.
void queueSaveGame(int points, int helperCount, int speedUpgrades);

// Reads the active slot's file into the three counters once the writer has
// nothing left to write; leaves them as they are unless the file is whole
// and valid. A file that is there but fails to load is kept from being
// overwritten: the next save of the slot moves it aside first.
void loadGame(int& points, int& helperCount, int& speedUpgrades);
