// Bob's two pictures: idle (a friendly grin) and eating (mouth wide open,
// a tomato splat on his face), drawn on the shape the game tests hits on.
#pragma once

#include <cairo.h>

namespace assetgen {

enum class BobMood { Idle, Eating };

// Draws Bob into a clear width x height (16:9) picture.
void drawBob(cairo_t* cr, double width, double height, BobMood mood);

}  // namespace assetgen
