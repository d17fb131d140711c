// Which save slots hold a save: the existence query behind the slot markers
// and the search for a free slot.
#pragma once

#include <string>

inline constexpr int kSlotCount = 9;

enum class SlotState {
    Free,     // nothing at the slot's path
    Taken,    // an entry of some kind is there
    Unknown,  // the file system would not say
};

// Looks at the slot's path afresh, without following a link at its end.
SlotState slotState(int slot);

// " *" for the slot in use, " +" for a slot with a save, "" otherwise. The
// slot in use costs no query.
std::string slotMarker(int slot);
