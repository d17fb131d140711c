// The shop: kids and throwing-speed upgrades for tomato points. Its three
// offers are the rows of one table, kShopOffers, which the clicks, the
// labels and the drawing all read.
#pragma once

#include "render/widgets.h"
#include "save/save_format.h"
#include "ui/layout.h"

#include <array>
#include <cstdint>
#include <string>

struct Game;
struct Saves;

inline constexpr int kFirstKidPrice = 25;
inline constexpr int kKidPriceStep = 25;       // the n-th kid costs n * 25
inline constexpr int kSpeedUpBasePrice = 40;
inline constexpr int kSpeedUpPriceStep = 30;   // each upgrade costs 30 more

int moreKidsPrice(int helperCount);
int speedUpPrice(int speedUpgrades);
bool canHireFirstKid(const SaveData& progress);
bool canBuyMoreKids(const SaveData& progress);
bool canSpeedUp(const SaveData& progress);

// One thing the shop sells: where its button is, what its label says before
// the price, what it costs, when it can be bought, what buying it does to
// the game besides taking the points, and the line printed once the
// purchase is saved.
struct ShopOffer {
    Button Layout::* button;                           // its button in the frame's layout
    const char* name;                                  // the label before " - " and the price
    int (*price)(const SaveData& progress);            // points
    bool (*canBuy)(const SaveData& progress);          // enough points, and still on sale
    void (*deliver)(Game& g, std::uint64_t now);       // the kid or the upgrade
    std::string (*line)(const SaveData& progress);     // the console line, from the progress after it
};

// HIRE KID, MORE KIDS, SPEED UP: in the order the panel shows them.
extern const std::array<ShopOffer, 3> kShopOffers;

// A click while the shop takes clicks: buys what the click is on, if it can.
void handleShopClick(Game& g, Saves& saves, const Layout& layout, float x, float y, std::uint64_t now);

// One offer as the shop shows it: the button labelled with its price, and
// whether the progress can pay for it.
struct ShownOffer {
    Button button;
    bool enabled = false;
};
using ShownOffers = std::array<ShownOffer, kShopOffers.size()>;

ShownOffers shopOffers(const SaveData& progress, const Layout& layout);

// Draws the shop's contents over its frame: the offers labelled with their
// prices, enabled where the progress can pay for them.
void drawShopContents(const Game& g, const Layout& layout);
