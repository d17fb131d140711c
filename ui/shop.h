// The shop: kids and throwing-speed upgrades for tomato points.
#pragma once

#include <cstdint>

struct Game;
struct Layout;

inline constexpr int kFirstKidPrice = 25;
inline constexpr int kKidPriceStep = 25;       // the n-th kid costs n * 25
inline constexpr int kSpeedUpBasePrice = 40;
inline constexpr int kSpeedUpPriceStep = 30;   // each upgrade costs 30 more

int moreKidsPrice(int helperCount);
int speedUpPrice(int speedUpgrades);
bool canHireFirstKid(const Game& g);
bool canBuyMoreKids(const Game& g);
bool canSpeedUp(const Game& g);

// A click while the shop takes clicks: buys what the click is on, if it can.
void handleShopClick(Game& g, const Layout& layout, float x, float y, std::uint64_t now);

// Fills in the offers' labels and draws the shop's contents over its frame.
void drawShopContents(const Game& g, Layout& layout);
