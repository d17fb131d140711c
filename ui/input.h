// Pointer input: events become click points, and a click goes to the first
// thing that takes it.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

struct Game;
struct Layout;

// True for a finger event that SDL made from a pen tap or a mouse press:
// the left press it also makes of the same press is the one that counts.
bool isCopiedTouch(SDL_TouchID touchID);

// Drains the SDL event queue for this frame. A quit request ends the loop
// after this frame.
void pumpEvents(Game& g, const Layout& layout, std::uint64_t now);

// Routes one click point: panel toggles, SAVE, open panels, or a throw. The
// save-slot panel reads the slot files as it opens.
void routeClick(Game& g, const Layout& layout, float x, float y, std::uint64_t now);
