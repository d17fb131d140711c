// Saving and loading the active slot. Neither throws; problems are one line
// on stderr.
#pragma once

// Writes the counters to the active slot's file through a temporary file
// and a rename.
void saveGame(int points, int helperCount, int speedUpgrades);

// Reads the active slot's file into the three counters; leaves them as they
// are unless the file is whole and valid.
void loadGame(int& points, int& helperCount, int& speedUpgrades);
