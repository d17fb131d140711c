// Copies a canvas into an RGBA32 surface and writes it with IMG_SavePNG.
#include "png_out.h"

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>

namespace assetgen {

// Copies the canvas pixel by pixel into a temporary SDL surface, which is freed whether or not the
// save succeeds.
bool savePng(const RgbaCanvas& canvas, const std::string& path) {
    SDL_Surface* surface = SDL_CreateSurface(canvas.width(), canvas.height(), SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return false;
    for (int y = 0; y < canvas.height(); ++y) {
        // Rows are stepped by pitch, which may be larger than width * 4.
        auto* row = static_cast<Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        for (int x = 0; x < canvas.width(); ++x) {
            const Rgba p = canvas.pixel(x, y);
            Uint8* out = row + static_cast<std::ptrdiff_t>(x) * 4;
            // RGBA32 means r, g, b, a in memory order on either endianness.
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
            out[3] = p.a;
        }
    }
    const bool saved = IMG_SavePNG(surface, path.c_str());
    SDL_DestroySurface(surface);
    return saved;
}

}  // namespace assetgen
