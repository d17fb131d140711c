// Which save slots hold a save: the existence query behind the slot markers
// and the search for a free slot, and what the game knows of the slot files.
#pragma once

#include "world/progress.h"

#include <string>

// Looks at the slot's path afresh, without following a link at its end.
SlotState slotState(int slot);

// Every slot's state, looked at afresh.
SlotFiles readSlotFiles();

// Notes that slot now holds a save.
void noteSaved(SlotFiles& files, int slot);

// " *" for the slot in use, " +" for a slot known to hold a save, ""
// otherwise.
std::string slotMarker(int slot, int activeSlot, const SlotFiles& files);
