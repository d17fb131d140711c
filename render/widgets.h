// The look of the interface: buttons, panels and the HUD, in the game's
// colours. Everything here draws with gRenderer and reads nothing but its
// arguments.
#pragma once

#include <SDL3/SDL.h>

#include <string>
#include <string_view>

struct Button {
    SDL_FRect rect;     // the button's area in window pixels
    std::string label;  // text drawn on it; may be empty
};

// The lines of the HUD in the top-left corner: three, and a fourth while
// the slot's last save failed.
struct HudLines {
    int points = 0;             // "TOMATO POINTS: "
    int helperCount = 0;        // "HELPERS: "
    int saveSlot = 0;           // "SAVE SLOT: "
    std::string_view notSaved;  // "NOT SAVED: " and why; no line when empty
};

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
inline constexpr float kHudNotSavedY = 81;

void setDrawColor(SDL_Color c);
void drawButton(const Button& button, bool enabled);
void drawPanelFrame(const SDL_FRect& r);

// The HUD lines and the three top buttons, in the order they overlap: the
// points and helpers lines, the SHOP, SAVE and SAVES buttons, the slot line
// and the line of a failed save, in the points' colour.
void drawHud(const HudLines& lines, const Button& shopButton, const Button& saveButton, const Button& savesButton);
