// Pointer input: events become click points, and a click goes to the first
// thing that takes it.
#pragma once

#include <cstdint>

struct Game;
struct Layout;

// Drains the SDL event queue for this frame.
void pumpEvents(Game& g, const Layout& layout, std::uint64_t now);

// Routes one click point: panel toggles, SAVE, open panels, or a throw.
void routeClick(Game& g, const Layout& layout, float x, float y, std::uint64_t now);
