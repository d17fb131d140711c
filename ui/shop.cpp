// The shop: the first kid, more kids, and faster throwing, paid in tomato
// points and saved at once.
#include "ui/shop.h"

#include "save/console.h"
#include "render/text.h"
#include "render/widgets.h"
#include "save/save_file.h"
#include "save/save_format.h"
#include "ui/save_panel.h"
#include "ui/layout.h"
#include "world/game.h"
#include "world/kids.h"

#include <iostream>
#include <string>

namespace {

constexpr SDL_Color kTitleColor = kHudPointsColor;
constexpr SDL_Color kPointsColor{25, 25, 35, 255};
constexpr SDL_Color kHintColor{80, 70, 90, 255};
constexpr float kTitleX = 18, kTitleY = 10;
constexpr float kPointsX = 18, kPointsY = 31;
constexpr float kHintX = 25, kHintY = 207;

}  // namespace

int moreKidsPrice(int helperCount) { return (helperCount + 1) * kKidPriceStep; }
int speedUpPrice(int speedUpgrades) { return speedUpgrades * kSpeedUpPriceStep + kSpeedUpBasePrice; }

bool canHireFirstKid(const SaveData& progress) { return progress.helperCount == 0 && progress.points >= kFirstKidPrice; }
// Kids and upgrades past what a save loads back would be paid for and lost
// at the next start, so the shop stops selling them there.
bool canBuyMoreKids(const SaveData& progress) {
    return progress.helperCount >= 1 && progress.helperCount < kMaxLoadedKids &&
           progress.points >= moreKidsPrice(progress.helperCount);
}
bool canSpeedUp(const SaveData& progress) {
    return progress.helperCount >= 1 && progress.speedUpgrades < kMaxLoadedUpgrades &&
           progress.points >= speedUpPrice(progress.speedUpgrades);
}

void handleShopClick(Game& g, const Layout& layout, float x, float y, std::uint64_t now) {
    SaveData& p = g.progress;
    if (insideButton(x, y, layout.hireKidButton.rect)) {
        if (!canHireFirstKid(p)) return;
        p.points -= kFirstKidPrice;
        p.helperCount = 1;
        addHelper(g.helpers, now);
        saveProgress(g);
        writeLine(std::cout, "You hired your first kid!");
    } else if (insideButton(x, y, layout.moreKidsButton.rect)) {
        if (!canBuyMoreKids(p)) return;
        p.points -= moreKidsPrice(p.helperCount);
        p.helperCount += 1;
        addHelper(g.helpers, now);
        saveProgress(g);
        writeLine(std::cout, "Helper hired! Total: " + std::to_string(p.helperCount));
    } else if (insideButton(x, y, layout.speedUpButton.rect)) {
        if (!canSpeedUp(p)) return;
        p.points -= speedUpPrice(p.speedUpgrades);
        p.speedUpgrades += 1;
        saveProgress(g);
        writeLine(std::cout, "Throwing speed upgraded!");
    }
}

ShopOffers shopOffers(const SaveData& progress, const Layout& layout) {
    return ShopOffers{{
        {Button{layout.hireKidButton.rect, "HIRE KID - " + std::to_string(kFirstKidPrice)}, canHireFirstKid(progress)},
        {Button{layout.moreKidsButton.rect, "MORE KIDS - " + std::to_string(moreKidsPrice(progress.helperCount))},
         canBuyMoreKids(progress)},
        {Button{layout.speedUpButton.rect, "SPEED UP - " + std::to_string(speedUpPrice(progress.speedUpgrades))},
         canSpeedUp(progress)},
    }};
}

void drawShopContents(const Game& g, const Layout& layout) {
    const SDL_FRect& p = layout.shopPanel;
    drawText(p.x + kTitleX, p.y + kTitleY, "TOMATO SHOP", kTitleColor);
    drawText(p.x + kPointsX, p.y + kPointsY, "Points: " + std::to_string(g.progress.points), kPointsColor);
    for (const ShopOffer& offer : shopOffers(g.progress, layout)) drawButton(offer.button, offer.enabled);
    drawText(p.x + kHintX, p.y + kHintY, "Kids pop up and throw automatically!", kHintColor);
}
