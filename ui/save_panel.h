// The SAVE button and the save-slot panel: nine slots, selecting one, and
// NEW SAVE in the first free slot.
#pragma once

#include "save/save_slots.h"

#include <cstdint>

struct Game;
struct Layout;

// Saves the progress to the active slot at once, noting the slot's file in
// g.slotFiles; true when the save is in place.
bool saveProgress(Game& g);

void handleSaveButton(Game& g);
void handleSavePanelClick(Game& g, const Layout& layout, float x, float y, std::uint64_t now);
void selectSlot(Game& g, int slot, std::uint64_t now);
void createNewSave(Game& g, std::uint64_t now);

// The panel's title, the nine slot buttons with their markers from
// g.slotFiles, NEW SAVE and the legend.
void drawSavePanelContents(const Game& g, const Layout& layout);
