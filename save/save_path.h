// Where the save slots live: one file per slot under $HOME/.config/Pelterwick.
#pragma once

#include <filesystem>

// The slot in use, 1 to 9; 1 at every start.
extern int activeSaveSlot;

// The folder of the save files, $HOME/.config/Pelterwick. Reads HOME afresh
// on every call.
std::filesystem::path getSaveFolder();

// Path of a slot's save file. Reads HOME afresh on every call.
std::filesystem::path getSavePathForSlot(int slot);

// Path of the active slot's save file.
std::filesystem::path getSavePath();
