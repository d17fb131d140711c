// The game's one unit of geometry is the display's logical pixel: every
// size, position and speed is given in it, whatever the display's scale.
// This is where it meets the rest: the window's own units (what its size
// and the pointer are reported in), the device's pixels (what the renderer
// draws), and drawing a picture onto whole device pixels so that it stays
// sharp.
//
// At 100% the three units are one and every conversion here is exact: the
// game draws and clicks as it always has.
#pragma once

#include <SDL3/SDL.h>

// How one window meets its display, as SDL reports it.
struct WindowScale {
    float displayScale = 1.0f;  // device pixels per logical pixel (2 at 200%)
    float pixelDensity = 1.0f;  // device pixels per window unit (1 where windows are sized in pixels)
};

// The window's scale as SDL reports it now; 1 for whatever it cannot tell.
WindowScale readWindowScale(SDL_Window* window);

// Logical pixels per window unit: what a pointer position or a window size
// in the window's units is multiplied by.
float logicalPerWindowUnit(const WindowScale& scale);

// A length in window units, in whole logical pixels (rounded).
int windowUnitsToLogical(int units, const WindowScale& scale);

// The window's size in its own units that shows logical x logical pixels.
SDL_Point windowSizeFor(SDL_Point logical, const WindowScale& scale);

// The size to create a window at so that it shows logical x logical
// pixels on a display of this content scale, before there is a window to
// ask: where windows are sized in pixels (X11, Windows) the display's
// content scale is the window's, and where they are sized in logical units
// (Wayland, macOS) the display reports 1.
SDL_Point initialWindowSize(SDL_Point logical, float contentScale);

// A rectangle in logical pixels, in device pixels at this scale.
SDL_FRect deviceRect(const SDL_FRect& logical, float scale);

// The logical rectangle that a renderer at this scale puts on exactly the
// device pixels r: it multiplies each of x, y, w and h by the scale and, the
// software renderer, truncates them, so each is the least float whose product
// reaches the whole device pixel. What pictures prepared in device pixels are
// drawn at, one to one, under the frame's one renderer scale.
SDL_FRect logicalRectOnDevice(const SDL_Rect& r, float scale);

// Where to draw a picture given in the device pixels of madeAt, in a frame
// whose renderer scale is frameScale: on exactly its device pixels when the
// two scales agree and the rectangle is whole pixels (one to one), at the
// same logical place otherwise (scaled by the renderer).
SDL_FRect placeMadeAt(const SDL_FRect& r, float madeAt, float frameScale);

// Where a picture drawn one to one lands, in device pixels: the renderer
// places a float position on the whole pixel below it (truncating); at
// scale 1 the position is passed on as it is, as it always was.
float devicePosition(float logical, float scale);
