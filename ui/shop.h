// The shop: kids and throwing-speed upgrades for tomato points.
#pragma once

#include "render/widgets.h"
#include "save/save_format.h"

#include <array>

#include <cstdint>

struct Game;
struct Layout;

inline constexpr int kFirstKidPrice = 25;
inline constexpr int kKidPriceStep = 25;       // the n-th kid costs n * 25
inline constexpr int kSpeedUpBasePrice = 40;
inline constexpr int kSpeedUpPriceStep = 30;   // each upgrade costs 30 more

int moreKidsPrice(int helperCount);
int speedUpPrice(int speedUpgrades);
bool canHireFirstKid(const SaveData& progress);
bool canBuyMoreKids(const SaveData& progress);
bool canSpeedUp(const SaveData& progress);

// A click while the shop takes clicks: buys what the click is on, if it can.
void handleShopClick(Game& g, const Layout& layout, float x, float y, std::uint64_t now);

// One offer as the shop shows it: the button labelled with its price, and
// whether the progress can pay for it.
struct ShopOffer {
    Button button;
    bool enabled = false;
};
using ShopOffers = std::array<ShopOffer, 3>;  // HIRE KID, MORE KIDS, SPEED UP

ShopOffers shopOffers(const SaveData& progress, const Layout& layout);

// Draws the shop's contents over its frame: the offers labelled with their
// prices, enabled where the progress can pay for them.
void drawShopContents(const Game& g, const Layout& layout);
