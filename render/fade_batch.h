// Tomatoes composited on the CPU a run at a time, for windows so wide that
// pre-faded copies of every frame a hit fades on would not fit their
// budget (3840 pixels wide: 164 MB). Consecutive tomatoes of the list whose
// frame's pixels are kept (the frames hits fade on, which every fading
// tomato shows) are blended, each at its own opacity, into premultiplied
// tiles of the window; the run is then drawn as the few tiles it touched.
// A fade thus costs one blend of its pixels, with no copy in memory and no
// alpha modulation, which the software renderer does slowly.
#pragma once

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Side of a tile of a run, px.
inline constexpr int kBatchTileSize = 128;

struct BatchTile {
    std::vector<std::uint32_t> premul;  // premultiplied ARGB of the run; all 0 between runs
    SDL_Rect used{0, 0, 0, 0};          // the part the run touched, tile coordinates
};

struct FadeBatch {
    int cols = 0, rows = 0;            // tiles across and down the window
    std::vector<BatchTile> tiles;      // cols * rows, their pixels made when first touched
    std::vector<int> touched;          // tiles the run touched, in the order it touched them
    SDL_Texture* texture = nullptr;    // one tile in straight alpha, drawn for each tile in turn
    std::vector<std::uint32_t> straight;  // the tile being drawn, before it goes to the texture
};

// Where one row of a picture holds anything: [from, to) px.
struct RowSpan {
    int from = 0, to = 0;
};

// The span of every row of a w x h ARGB picture (from == to: nothing).
std::vector<RowSpan> rowSpans(const std::vector<std::uint32_t>& pixels, int w, int h);

// A picture as a run takes it: w x h straight-alpha ARGB pixels and the
// span of each of their rows.
struct BatchPicture {
    const std::uint32_t* pixels = nullptr;
    const RowSpan* spans = nullptr;
    int w = 0, h = 0;
};

// Blends picture, its top-left corner at (x, y) in a window winW x winH,
// into the run at opacity (0..255).
void addToBatch(FadeBatch& batch, const BatchPicture& picture, int x, int y, int opacity, int winW, int winH);

// Draws the tiles the run touched and empties it.
void drawBatch(FadeBatch& batch);

// Bytes the tiles hold, the texture they are drawn through included.
std::size_t batchBytes(const FadeBatch& batch);

// Destroys the batch's texture and empties it.
void releaseBatch(FadeBatch& batch);

// Blends n straight-alpha ARGB pixels of src at opacity (0..255) over n
// premultiplied ARGB pixels of dst.
void blendPremultiplied(std::uint32_t* dst, const std::uint32_t* src, int n, std::uint32_t opacity);

// Turns n premultiplied ARGB pixels of src into straight alpha in dst.
void unpremultiply(std::uint32_t* dst, const std::uint32_t* src, int n);
