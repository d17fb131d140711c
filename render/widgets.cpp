// Buttons, panels and the HUD in the top-left corner.
#include "render/widgets.h"

#include "render/renderer.h"
#include "render/text.h"

#include <string>

// Draws buttons, panel frames and the HUD from fills, outlines and cached text. The draw colour is
// state of gRenderer that stays set, so the shapes here set their own just before drawing.
void setDrawColor(SDL_Color c) { SDL_SetRenderDrawColor(gRenderer, c.r, c.g, c.b, c.a); }

void drawButton(const Button& button, bool enabled) {
    setDrawColor(enabled ? kButtonFill : kDisabledFill);
    SDL_RenderFillRect(gRenderer, &button.rect);
    setDrawColor(kOutlineColor);
    SDL_RenderRect(gRenderer, &button.rect);
    // Centres the label by the assumed line height: in a button 40 high it starts (40 - 22) * 0.5
    // = 9 below the top. An empty label draws nothing.
    drawText(button.rect.x + kLabelInsetX, button.rect.y + (button.rect.h - kLabelLineHeight) * 0.5f,
             button.label, enabled ? kButtonText : kDisabledText);
}

void drawPanelFrame(const SDL_FRect& r) {
    setDrawColor(kPanelFill);
    SDL_RenderFillRect(gRenderer, &r);
    // The outline follows the fill, which would otherwise cover it.
    setDrawColor(kOutlineColor);
    SDL_RenderRect(gRenderer, &r);
}

void drawHud(const HudLines& lines, const Button& shopButton, const Button& saveButton, const Button& savesButton) {
    // A changed number is a new text to the cache, so it costs one rendering and one entry.
    drawText(kHudX, kHudPointsY, "TOMATO POINTS: " + std::to_string(lines.points), kHudPointsColor);
    drawText(kHudX, kHudHelpersY, "HELPERS: " + std::to_string(lines.helperCount), kHudHelpersColor);
    drawButton(shopButton, true);
    drawButton(saveButton, true);
    drawButton(savesButton, true);
    drawText(kHudX, kHudSlotY, "SAVE SLOT: " + std::to_string(lines.saveSlot), kHudSlotColor);
    if (!lines.notSaved.empty()) drawText(kHudX, kHudNotSavedY, "NOT SAVED: " + std::string(lines.notSaved), kHudPointsColor);
}
