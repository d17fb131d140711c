// The geometry of one frame: Bob's size, the top buttons and both panels,
// computed from scratch from the window size and the panel flags, and
// nothing else.
#pragma once

#include "render/widgets.h"

#include <SDL3/SDL.h>

#include <array>

struct Layout {
    int winW = 0;                      // window width, px
    int winH = 0;                      // window height, px
    float bobW = 0;                    // Bob's drawn width, px
    float bobH = 0;                    // Bob's drawn height, px
    float bobY = 0;                    // Bob's top edge, px
    Button shopButton;                 // opens and closes the shop
    Button saveButton;                 // saves at once
    Button savesButton;                // opens and closes the save-slot panel
    SDL_FRect savePanel{};             // the save-slot panel
    std::array<Button, 9> slotButtons; // slot 1 first, 3 x 3 grid, labelled "SLOT n"
    Button newSaveButton;              // NEW SAVE
    SDL_FRect shopPanel{};             // the shop panel
    Button hireKidButton;              // first shop offer; labelled by the shop as it draws
    Button moreKidsButton;             // second shop offer
    Button speedUpButton;              // third shop offer
};

// Bob's size relative to the window.
inline constexpr float kBobWidthOfWindow = 0.7f;
inline constexpr float kBobAspect = 0.5625f;      // height / width
inline constexpr float kBobBottomMargin = 25.0f;  // px between Bob's feet and the window's bottom

// Top buttons: x is counted back from the window's right edge.
inline constexpr int kSaveButtonFromRight = 430;
inline constexpr int kSavesButtonFromRight = 320;
inline constexpr int kShopButtonFromRight = 150;
inline constexpr float kTopButtonY = 12;
inline constexpr float kTopButtonH = 44;
inline constexpr float kSaveButtonW = 100;
inline constexpr float kShopTopButtonW = 135;

// Save-slot panel, centred in the window.
inline constexpr float kSavePanelFromCenterX = 180;  // left edge, left of the window's centre
inline constexpr float kSavePanelFromCenterY = 142;  // top edge, above the window's centre
inline constexpr float kSavePanelW = 360;
inline constexpr float kSavePanelH = 284;
inline constexpr float kSlotInsetX = 20;
inline constexpr float kSlotInsetY = 50;
inline constexpr float kSlotPitchX = 108;
inline constexpr float kSlotPitchY = 48;
inline constexpr float kSlotW = 100;
inline constexpr float kSlotH = 40;
inline constexpr float kNewSaveInsetY = 205;
inline constexpr float kNewSaveW = 320;
inline constexpr float kNewSaveH = 42;

// Shop panel, centred in the window.
inline constexpr float kShopPanelFromCenterX = 175;
inline constexpr float kShopPanelFromCenterY = 115;
inline constexpr float kShopPanelW = 350;
inline constexpr float kShopPanelH = 245;
inline constexpr float kShopButtonInsetX = 25;
inline constexpr float kShopButtonW = 300;
inline constexpr float kShopButtonH = 38;
inline constexpr float kHireKidInsetY = 53;
inline constexpr float kMoreKidsInsetY = 99;
inline constexpr float kSpeedUpInsetY = 145;

// Builds the frame's layout: the top buttons' labels follow the panel flags.
Layout computeLayout(int winW, int winH, bool shopOpen, bool savePanelOpen);

// Bob's rectangle in the frame, his left edge at bobX.
SDL_FRect bobRect(float bobX, const Layout& layout);

// The window's size.
SDL_Point windowSize(const Layout& layout);

// True when the point lies in the rectangle, all four edges included. A NaN
// coordinate is inside nothing.
bool insideButton(float px, float py, const SDL_FRect& r);
