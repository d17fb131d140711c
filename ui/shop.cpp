// The shop: the first kid, more kids, and faster throwing, paid in tomato
// points and saved at once.
#include "ui/shop.h"

#include "app/console.h"
#include "app/game.h"
#include "app/layout.h"
#include "render/text.h"
#include "render/widgets.h"
#include "save/save_file.h"
#include "save/save_format.h"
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

bool canHireFirstKid(const Game& g) { return g.helperCount == 0 && g.points >= kFirstKidPrice; }
// Kids and upgrades past what a save loads back would be paid for and lost
// at the next start, so the shop stops selling them there.
bool canBuyMoreKids(const Game& g) {
    return g.helperCount >= 1 && g.helperCount < kMaxLoadedKids && g.points >= moreKidsPrice(g.helperCount);
}
bool canSpeedUp(const Game& g) {
    return g.helperCount >= 1 && g.speedUpgrades < kMaxLoadedUpgrades && g.points >= speedUpPrice(g.speedUpgrades);
}

void handleShopClick(Game& g, const Layout& layout, float x, float y, std::uint64_t now) {
    if (insideButton(x, y, layout.hireKidButton.rect)) {
        if (!canHireFirstKid(g)) return;
        g.points -= kFirstKidPrice;
        g.helperCount = 1;
        addHelper(g, now);
        saveGame(g.points, 1, g.speedUpgrades);
        writeLine(std::cout, "You hired your first kid!");
    } else if (insideButton(x, y, layout.moreKidsButton.rect)) {
        if (!canBuyMoreKids(g)) return;
        g.points -= moreKidsPrice(g.helperCount);
        g.helperCount += 1;
        addHelper(g, now);
        saveGame(g.points, g.helperCount, g.speedUpgrades);
        writeLine(std::cout, "Helper hired! Total: " + std::to_string(g.helperCount));
    } else if (insideButton(x, y, layout.speedUpButton.rect)) {
        if (!canSpeedUp(g)) return;
        g.points -= speedUpPrice(g.speedUpgrades);
        g.speedUpgrades += 1;
        saveGame(g.points, g.helperCount, g.speedUpgrades);
        writeLine(std::cout, "Throwing speed upgraded!");
    }
}

void drawShopContents(const Game& g, Layout& layout) {
    const SDL_FRect& p = layout.shopPanel;
    drawText(p.x + kTitleX, p.y + kTitleY, "TOMATO SHOP", kTitleColor);
    drawText(p.x + kPointsX, p.y + kPointsY, "Points: " + std::to_string(g.points), kPointsColor);

    layout.hireKidButton.label = "HIRE KID - " + std::to_string(kFirstKidPrice);
    layout.moreKidsButton.label = "MORE KIDS - " + std::to_string(moreKidsPrice(g.helperCount));
    layout.speedUpButton.label = "SPEED UP - " + std::to_string(speedUpPrice(g.speedUpgrades));

    drawButton(layout.hireKidButton, canHireFirstKid(g));
    drawButton(layout.moreKidsButton, canBuyMoreKids(g));
    drawButton(layout.speedUpButton, canSpeedUp(g));
    drawText(p.x + kHintX, p.y + kHintY, "Kids pop up and throw automatically!", kHintColor);
}
