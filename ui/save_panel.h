// The SAVE button and the save-slot panel: nine slots, selecting one, and
// NEW SAVE in the first free slot.
#pragma once

#include "save/save_slots.h"

#include <cstdint>

struct Game;
struct Layout;

void handleSaveButton(const Game& g);
void handleSavePanelClick(Game& g, const Layout& layout, float x, float y, std::uint64_t now);
void selectSlot(Game& g, int slot, std::uint64_t now);
void createNewSave(Game& g, std::uint64_t now);
void drawSavePanelContents(const Layout& layout);
