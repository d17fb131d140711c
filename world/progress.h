// The game's progress, and what the game knows of the save slots that keep
// it: plain records the world holds and the saves read and write.
#pragma once

#include <array>

// The game's progress: what a save slot keeps, and what saving and loading
// hand around as one record.
struct SaveData {
    int points = 0;         // tomato points
    int helperCount = 0;    // kids hired
    int speedUpgrades = 0;  // throwing-speed upgrades bought
};

inline constexpr int kSlotCount = 9;

enum class SlotState {
    Free,     // nothing at the slot's path
    Taken,    // an entry of some kind is there
    Unknown,  // the file system would not say
};

// What the save folder holds, slot 1 first: read when the save-slot panel
// opens and kept current by the game's own saves, so that no frame asks the
// save folder.
using SlotFiles = std::array<SlotState, kSlotCount>;
