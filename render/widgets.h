// The look of the interface: buttons, panels and the HUD.
#pragma once

#include <SDL3/SDL.h>

struct Button;
struct Game;
struct Layout;

inline constexpr SDL_Color kBackgroundColor{255, 255, 255, 255};
inline constexpr SDL_Color kButtonFill{255, 224, 235, 255};
inline constexpr SDL_Color kButtonText{75, 35, 55, 255};
inline constexpr SDL_Color kDisabledFill{225, 225, 230, 255};
inline constexpr SDL_Color kDisabledText{130, 130, 135, 255};
inline constexpr SDL_Color kOutlineColor{240, 125, 155, 255};
inline constexpr SDL_Color kPanelFill{255, 247, 250, 255};
inline constexpr SDL_Color kHudPointsColor{210, 55, 85, 255};   // also the panel titles
inline constexpr SDL_Color kHudHelpersColor{65, 65, 90, 255};
inline constexpr SDL_Color kHudSlotColor{120, 90, 120, 255};

inline constexpr float kLabelInsetX = 10;
inline constexpr float kLabelLineHeight = 22;  // assumed, never measured
inline constexpr float kHudX = 15;
inline constexpr float kHudPointsY = 12;
inline constexpr float kHudHelpersY = 35;
inline constexpr float kHudSlotY = 58;

void setDrawColor(SDL_Color c);
void drawButton(const Button& button, bool enabled);
void drawPanelFrame(const SDL_FRect& r);
void drawHud(const Game& g, const Layout& layout);
