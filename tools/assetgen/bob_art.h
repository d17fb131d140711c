// Bob's two pictures: idle (a friendly grin) and eating (mouth wide open,
// a tomato splat on his face), drawn on the shape the game tests hits on.
#pragma once

#include "canvas.h"

namespace assetgen {

enum class BobMood { Idle, Eating };

// A 16:9 picture of Bob, width wide, on a transparent background.
RgbaCanvas drawBob(BobMood mood, int width);

}  // namespace assetgen
