// The shop: the first kid, more kids, and faster throwing, paid in tomato
// points and saved at once.
#include "ui/shop.h"

#include "render/text.h"
#include "render/widgets.h"
#include "platform/console.h"
#include "save/save_file.h"
#include "save/save_format.h"
#include "ui/layout.h"
#include "ui/save_panel.h"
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

// Takes the count before the purchase: with 3 kids the next one costs 4 steps.
int moreKidsPrice(int helperCount) { return (helperCount + 1) * kKidPriceStep; }
// The first upgrade costs just the base price, and each one already owned adds a step.
int speedUpPrice(int speedUpgrades) { return speedUpgrades * kSpeedUpPriceStep + kSpeedUpBasePrice; }

// Needs a count of exactly 0 while canBuyMoreKids needs at least 1, so the two hiring offers are
// never open together. Points equal to the price are enough and leave 0.
bool canHireFirstKid(const SaveData& progress) { return progress.helperCount == 0 && progress.points >= kFirstKidPrice; }
// Kids and upgrades past what a save loads back would be paid for and lost
// at the next start, so the shop stops selling them there.
bool canBuyMoreKids(const SaveData& progress) {
    return progress.helperCount >= 1 && progress.helperCount < kMaxLoadedKids &&
           progress.points >= moreKidsPrice(progress.helperCount);
}
bool canSpeedUp(const SaveData& progress) {
    // Upgrades stay closed until the first kid is hired, however many points there are.
    return progress.helperCount >= 1 && progress.speedUpgrades < kMaxLoadedUpgrades &&
           progress.points >= speedUpPrice(progress.speedUpgrades);
}

namespace {

int firstKidPrice(const SaveData&) { return kFirstKidPrice; }
int moreKidsPriceOf(const SaveData& p) { return moreKidsPrice(p.helperCount); }
int speedUpPriceOf(const SaveData& p) { return speedUpPrice(p.speedUpgrades); }

void hireFirstKid(Game& g, std::uint64_t now) {
    g.progress.helperCount = 1;
    addHelper(g.helpers, now);
}

void hireOneMoreKid(Game& g, std::uint64_t now) {
    g.progress.helperCount += 1;
    addHelper(g.helpers, now);
}

void speedUp(Game& g, std::uint64_t) { g.progress.speedUpgrades += 1; }

std::string firstKidLine(const SaveData&) { return "You hired your first kid!"; }
std::string moreKidsLine(const SaveData& p) { return "Helper hired! Total: " + std::to_string(p.helperCount); }
std::string speedUpLine(const SaveData&) { return "Throwing speed upgraded!"; }

}  // namespace

const std::array<ShopOffer, 3> kShopOffers{{
    {&Layout::hireKidButton, "HIRE KID", firstKidPrice, canHireFirstKid, hireFirstKid, firstKidLine},
    {&Layout::moreKidsButton, "MORE KIDS", moreKidsPriceOf, canBuyMoreKids, hireOneMoreKid, moreKidsLine},
    {&Layout::speedUpButton, "SPEED UP", speedUpPriceOf, canSpeedUp, speedUp, speedUpLine},
}};

void handleShopClick(Game& g, Saves& saves, const Layout& layout, float x, float y, std::uint64_t now) {
    for (const ShopOffer& offer : kShopOffers) {
        if (!insideButton(x, y, (layout.*offer.button).rect)) continue;
        if (!offer.canBuy(g.progress)) return;
        g.progress.points -= offer.price(g.progress);
        offer.deliver(g, now);
        saveAndMarkSlot(g, saves);
        writeLine(std::cout, offer.line(g.progress));
        return;
    }
}

ShownOffers shopOffers(const SaveData& progress, const Layout& layout) {
    ShownOffers shown;
    for (std::size_t i = 0; i < kShopOffers.size(); ++i) {
        const ShopOffer& offer = kShopOffers[i];
        shown[i] = ShownOffer{Button{(layout.*offer.button).rect,
                                     std::string(offer.name) + " - " + std::to_string(offer.price(progress))},
                              offer.canBuy(progress)};
    }
    return shown;
}

void drawShopContents(const Game& g, const Layout& layout) {
    const SDL_FRect& p = layout.shopPanel;
    drawText(p.x + kTitleX, p.y + kTitleY, "TOMATO SHOP", kTitleColor);
    drawText(p.x + kPointsX, p.y + kPointsY, "Points: " + std::to_string(g.progress.points), kPointsColor);
    for (const ShownOffer& offer : shopOffers(g.progress, layout)) drawButton(offer.button, offer.enabled);
    drawText(p.x + kHintX, p.y + kHintY, "Kids pop up and throw automatically!", kHintColor);
}
