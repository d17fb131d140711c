// Screen layout: rebuilt at the top of every frame from the window size.
#include "ui/layout.h"

#include "save/save_slots.h"

#include <string>
#include <utility>

namespace {

Button makeButton(float x, float y, float w, float h, std::string label) {
    return Button{SDL_FRect{x, y, w, h}, std::move(label)};
}

}  // namespace

Layout computeLayout(int winW, int winH, bool shopOpen, bool savePanelOpen) {
    Layout l;
    l.winW = winW;
    l.winH = winH;
    const float w = static_cast<float>(winW);
    const float h = static_cast<float>(winH);

    // Width alone sets Bob's size, so a wide, short window can leave too little room above him. At
    // 960 x 540 he is 672 x 378 px and bobY is 540 - 378 - 25 = 137.
    l.bobW = w * kBobWidthOfWindow;
    l.bobH = kBobAspect * l.bobW;
    l.bobY = h - l.bobH - kBobBottomMargin;
    // At 960 x 400 the sum gives -3, so his top is held at 0 and his feet come nearer the bottom
    // than the margin. Written as a negation, the test also turns a NaN into 0.
    if (!(l.bobY > 0)) l.bobY = 0;

    l.saveButton = makeButton(static_cast<float>(winW - kSaveButtonFromRight), kTopButtonY,
                              kSaveButtonW, kTopButtonH, "SAVE");
    l.savesButton = makeButton(static_cast<float>(winW - kSavesButtonFromRight), kTopButtonY,
                               kSaveButtonW, kTopButtonH, savePanelOpen ? "CLOSE" : "SAVES");
    l.shopButton = makeButton(static_cast<float>(winW - kShopButtonFromRight), kTopButtonY,
                              kShopTopButtonW, kTopButtonH, shopOpen ? "CLOSE SHOP" : "SHOP");

    l.savePanel = SDL_FRect{w * 0.5f - kSavePanelFromCenterX, h * 0.5f - kSavePanelFromCenterY,
                            kSavePanelW, kSavePanelH};
    // Slot numbers start at 1 and array indexes at 0. Slot 5 gets column 1, row 1; in a 960 x 540
    // window, with the panel at (300, 128), that puts it at (428, 226).
    for (int n = 1; n <= kSlotCount; ++n) {
        const int column = (n - 1) % 3;
        const int row = (n - 1) / 3;
        l.slotButtons[n - 1] = makeButton(
            l.savePanel.x + kSlotInsetX + kSlotPitchX * static_cast<float>(column),
            l.savePanel.y + kSlotInsetY + kSlotPitchY * static_cast<float>(row), kSlotW, kSlotH,
            "SLOT " + std::to_string(n));
    }
    l.newSaveButton = makeButton(l.savePanel.x + kSlotInsetX, l.savePanel.y + kNewSaveInsetY,
                                 kNewSaveW, kNewSaveH, "NEW SAVE");

    l.shopPanel = SDL_FRect{w * 0.5f - kShopPanelFromCenterX, h * 0.5f - kShopPanelFromCenterY,
                            kShopPanelW, kShopPanelH};
    const float shopX = l.shopPanel.x + kShopButtonInsetX;
    // The shop labels stay empty here because prices depend on the progress, which this function
    // isn't given; shopOffers pairs these rectangles with the priced text.
    l.hireKidButton = makeButton(shopX, l.shopPanel.y + kHireKidInsetY, kShopButtonW, kShopButtonH, "");
    l.moreKidsButton = makeButton(shopX, l.shopPanel.y + kMoreKidsInsetY, kShopButtonW, kShopButtonH, "");
    l.speedUpButton = makeButton(shopX, l.shopPanel.y + kSpeedUpInsetY, kShopButtonW, kShopButtonH, "");
    return l;
}

SDL_FRect bobRect(float bobX, const Layout& layout) { return SDL_FRect{bobX, layout.bobY, layout.bobW, layout.bobH}; }

SDL_Point windowSize(const Layout& layout) { return SDL_Point{layout.winW, layout.winH}; }

// Rectangles that share an edge both contain it, so the order in which callers test them decides
// who gets the click.
bool insideButton(float px, float py, const SDL_FRect& r) {
    return px >= r.x && r.x + r.w >= px && py >= r.y && r.y + r.h >= py;
}
