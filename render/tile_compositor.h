// Pictures composited on the CPU into square tiles of premultiplied ARGB:
// each picture blended at its own opacity over what the tiles hold, one
// vectorised pass per row, skipping what a row leaves transparent. A picture
// thus costs one blend of its visible pixels, with no copy in memory and no
// alpha modulation, which the software renderer does slowly. Two kinds of
// grid use it: the layer of settled misses keeps its tiles, each with a
// texture of its own (settled_layer); a run of fading tomatoes, for windows
// too wide for pre-faded copies, is drawn through one streaming texture and
// emptied (FadeRuns).
#pragma once

#include "render/sprite_pixels.h"

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// Sides of the tiles, px: the layer's, and the runs'.
inline constexpr int kLayerTileSize = 256;
inline constexpr int kBatchTileSize = 128;

// A picture as a grid takes it: w x h straight-alpha ARGB pixels and the
// span of each of their rows.
struct TilePicture {
    const std::uint32_t* pixels = nullptr;
    const RowSpan* spans = nullptr;
    int w = 0, h = 0;
};

struct Tile {
    std::vector<std::uint32_t> premul;  // size x size, premultiplied ARGB; 0 where nothing is
    SDL_Rect used{0, 0, 0, 0};          // the part that holds anything, tile coordinates
    SDL_Rect stale{0, 0, 0, 0};         // the part its own texture does not show yet
    SDL_Texture* texture = nullptr;     // its own texture, in a grid that keeps its tiles
};

using TileKey = std::pair<int, int>;  // (column, row)

struct TileGrid {
    int size = kBatchTileSize;            // px, side of a tile
    std::map<TileKey, Tile> tiles;        // made when first touched
    std::vector<TileKey> touched;         // since the last drawAndEmpty, in the order touched
};

// Blends picture, its top-left corner at (x, y), into the grid at opacity
// (0..255). Only the part within clip (in the grid's pixels) is taken.
void composite(TileGrid& grid, const TilePicture& picture, int x, int y, int opacity, const SDL_Rect& clip);

// In a grid that keeps its tiles: gives each tile's own texture the pixels
// composited into it since (made when first needed).
void uploadTiles(TileGrid& grid);

// Draws the tiles of a grid that keeps them through their own textures.
void drawTiles(const TileGrid& grid, const DevicePlacement& at);

// A run of fading tomatoes: its grid, and the one texture its tiles are
// drawn through, a tile at a time. Rewritten by every frame that draws one.
struct FadeRuns {
    TileGrid grid{kBatchTileSize, {}, {}};
    SDL_Texture* texture = nullptr;       // one tile in straight alpha
    std::vector<std::uint32_t> straight;  // the tile being drawn, before it goes to the texture
};

// Draws the tiles the run touched and empties them, ready for the next run.
void drawAndEmpty(FadeRuns& runs, const DevicePlacement& at);

// Bytes the grid's tiles hold, their own textures included.
std::size_t gridBytes(const TileGrid& grid);
std::size_t runsBytes(const FadeRuns& runs);

// Destroys the textures and empties them.
void releaseGrid(TileGrid& grid);
void releaseRuns(FadeRuns& runs);

// Blends n straight-alpha ARGB pixels of src at opacity (0..255) over n
// premultiplied ARGB pixels of dst.
void blendPremultiplied(std::uint32_t* dst, const std::uint32_t* src, int n, std::uint32_t opacity);

// Turns n premultiplied ARGB pixels of src into straight alpha in dst.
void unpremultiply(std::uint32_t* dst, const std::uint32_t* src, int n);
