// Pointer input: events become click points, and a click goes to the first
// thing that takes it.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

struct Game;
struct Layout;
struct Saves;

// True for a finger event that SDL made from a pen tap or a mouse press:
// the left press it also makes of the same press is the one that counts.
bool isCopiedTouch(SDL_TouchID touchID);

// A pointer position in the window's units, in logical pixels: the unit of
// the layout and of every click.
SDL_FPoint logicalPointer(float x, float y, float logicalPerUnit);

// Drains the SDL event queue for this frame; a mouse press's position is
// taken to logical pixels with logicalPerUnit (logical pixels per window
// unit; 1 where the two are the same), a finger's is a share of the
// layout's logical size. A quit request ends the loop after this frame.
void pumpEvents(Game& g, Saves& saves, const Layout& layout, std::uint64_t now, float logicalPerUnit = 1.0f);

// Routes one click point: panel toggles, SAVE, open panels, or a throw. The
// save-slot panel reads the slot files as it opens.
void routeClick(Game& g, Saves& saves, const Layout& layout, float x, float y, std::uint64_t now);
