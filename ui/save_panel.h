// The SAVE button and the save-slot panel: nine slots, selecting one, and
// NEW SAVE in the first free slot.
#pragma once

#include "save/save_slots.h"

#include <cstdint>

struct Game;
struct Layout;
struct Saves;

// Saves the progress now (saveGame) and marks the active slot in g.slotFiles
// as one that holds a save; true when the save is in place.
bool saveAndMarkSlot(Game& g, Saves& saves);

void handleSaveButton(Game& g, Saves& saves);
void handleSavePanelClick(Game& g, Saves& saves, const Layout& layout, float x, float y, std::uint64_t now);
void selectSlot(Game& g, Saves& saves, int slot, std::uint64_t now);
void createNewSave(Game& g, Saves& saves, std::uint64_t now);

// The panel's title, the nine slot buttons with their markers from
// g.slotFiles, NEW SAVE and the legend.
void drawSavePanelContents(const Game& g, const Layout& layout);
