// The tomato: the animated throw-and-splat sprite and the desktop icon.
#pragma once

#include "canvas.h"
#include "gif.h"

namespace assetgen {

// The splat animation: a spinning tomato in flight, the burst, then a
// spreading splat with seeds and drips running down.
GifAnimation drawSplatAnimation();

// The desktop icon: a shiny tomato in front of a splat, size x size pixels.
RgbaCanvas drawIcon(int size);

}  // namespace assetgen
