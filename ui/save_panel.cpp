// The SAVE button and the save-slot panel: which slots hold a save, switching
// to another slot, and starting a new save in the first free one.
#include "ui/save_panel.h"

#include "platform/console.h"
#include "render/text.h"
#include "render/widgets.h"
#include "save/save_file.h"
#include "save/save_path.h"
#include "save/save_slots.h"
#include "ui/layout.h"
#include "world/game.h"
#include "world/kids.h"

#include <iostream>
#include <string>

namespace {

constexpr SDL_Color kTitleColor = kHudPointsColor;
constexpr SDL_Color kLegendColor{100, 80, 100, 255};
constexpr float kTitleX = 20, kTitleY = 12;
constexpr float kLegendX = 20, kLegendY = 257;

}  // namespace

bool saveAndMarkSlot(Game& g, Saves& saves) {
    if (!saveGame(saves, g.progress)) return false;
    noteSaved(g.slotFiles, activeSaveSlot);
    return true;
}

void handleSaveButton(Game& g, Saves& saves) {
    // After a failed save its own line stands alone.
    if (saveAndMarkSlot(g, saves)) writeLine(std::cout, "Saved slot " + std::to_string(activeSaveSlot) + "!");
}

void handleSavePanelClick(Game& g, Saves& saves, const Layout& layout, float x, float y, std::uint64_t now) {
    for (int n = 1; n <= kSlotCount; ++n) {
        if (insideButton(x, y, layout.slotButtons[n - 1].rect)) {
            selectSlot(g, saves, n, now);
            return;
        }
    }
    if (insideButton(x, y, layout.newSaveButton.rect)) createNewSave(g, saves, now);
}

void selectSlot(Game& g, Saves& saves, int slot, std::uint64_t now) {
    activeSaveSlot = slot;
    g.progress = SaveData{};
    loadGame(saves, g.progress);
    resetHelpers(g.helpers, g.progress.helperCount, now);
    writeLine(std::cout, "Selected save slot " + std::to_string(slot) + "!");
    g.savePanelOpen = false;
}

void createNewSave(Game& g, Saves& saves, std::uint64_t now) {
    // A slot the file system would not answer for counts as taken, so a new
    // save never lands on top of one that could not be seen.
    int freeSlot = 0;
    for (int n = 1; n <= kSlotCount && freeSlot == 0; ++n)
        if (slotState(n) == SlotState::Free) freeSlot = n;
    if (freeSlot == 0) {
        writeLine(std::cout, "All 9 save slots are occupied!");
        return;
    }
    activeSaveSlot = freeSlot;
    g.progress = SaveData{};
    resetHelpers(g.helpers, g.progress.helperCount, now);
    if (saveAndMarkSlot(g, saves)) writeLine(std::cout, "Created new save in slot " + std::to_string(freeSlot) + "!");
    g.savePanelOpen = false;
}

void drawSavePanelContents(const Game& g, const Layout& layout) {
    const SDL_FRect& p = layout.savePanel;
    drawText(p.x + kTitleX, p.y + kTitleY, "CHOOSE SAVE SLOT", kTitleColor);
    for (int n = 1; n <= kSlotCount; ++n) {
        const Button& slot = layout.slotButtons[static_cast<std::size_t>(n - 1)];
        drawButton(Button{slot.rect, slot.label + slotMarker(n, activeSaveSlot, g.slotFiles)}, true);
    }
    drawButton(layout.newSaveButton, true);
    drawText(p.x + kLegendX, p.y + kLegendY, "* = selected   + = saved", kLegendColor);
}
