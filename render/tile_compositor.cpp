// Pictures composited on the CPU into tiles. See tile_compositor.h.
#include "render/tile_compositor.h"

#include "platform/vector_clones.h"
#include "render/display_scale.h"
#include "render/renderer.h"
#include "render/sprite_pixels.h"

#include <algorithm>

namespace {

// Blends straight-alpha pictures on the CPU into a sparse map of premultiplied tiles, and turns
// the result back to straight alpha for the renderer. composite finds the tiles under the clipped
// picture, blends row by row and widens the used and stale rectangles of the tiles it changed.
// From there a grid goes one of two ways: uploadTiles copies stale tiles to their own textures for
// drawTiles to show, or drawAndEmpty sends the touched tiles through one shared texture and zeroes
// them. Both read just the used part of a tile.
constexpr std::uint32_t kLowLanes = 0x00FF00FFu;   // two 8-bit channels, each in a 16-bit lane
constexpr std::uint32_t kHalfLanes = 0x00800080u;  // 128 in each lane: rounding

// x / 255, rounded, for each 16-bit lane of a product of two bytes.
inline std::uint32_t div255Lanes(std::uint32_t x) {
    // Shifts stand in for the division. For 255 * 128 = 32640: adding 128 gives 32768, adding its
    // own high byte 128 gives 32896, and the shift by 8 leaves 128. The largest product, 65025,
    // grows to 65407 at most, so the low lane never carries into the high one.
    x += kHalfLanes;
    return ((x + ((x >> 8) & kLowLanes)) >> 8) & kLowLanes;
}

// Plain division rounds towards zero and would put pixel -1 in column 0. With tiles of 128, -1 and
// -128 both give -1, and -129 gives -2. b must be positive.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Finds or makes the tile at key. An empty used part means the tile is not listed in touched yet,
// so the caller must widen used after blending, or the next touch would list the key twice. An
// emptied tile keeps its zeroed buffer and needs no new allocation.
Tile& touch(TileGrid& grid, const TileKey& key) {
    Tile& tile = grid.tiles[key];
    if (tile.premul.empty()) tile.premul.assign(static_cast<std::size_t>(grid.size) * grid.size, 0);
    if (emptyRect(tile.used)) grid.touched.push_back(key);
    return tile;
}

// The tile's used part, unpremultiplied, row after row, into straight.
void straightOf(const TileGrid& grid, const Tile& tile, std::vector<std::uint32_t>& straight) {
    const SDL_Rect& u = tile.used;
    // Rows are packed without gaps, so whoever uploads them uses the used part's width as the
    // pitch, not the tile's.
    straight.resize(static_cast<std::size_t>(area(u.w, u.h)));
    for (int y = 0; y < u.h; ++y)
        unpremultiply(&straight[static_cast<std::size_t>(y) * u.w],
                      &tile.premul[static_cast<std::size_t>(u.y + y) * grid.size + u.x], u.w);
}

// Where part (tile coordinates) of the tile at key lies in the frame.
SDL_FRect placed(const TileGrid& grid, const TileKey& key, const SDL_Rect& part, const DevicePlacement& at) {
    const SDL_FRect device{static_cast<float>(key.first * grid.size + part.x),
                           static_cast<float>(key.second * grid.size + part.y), static_cast<float>(part.w),
                           static_cast<float>(part.h)};
    return placeMadeAt(device, at.madeAt, at.frameScale);
}

SDL_FRect wholeOf(const SDL_Rect& part) {
    return SDL_FRect{static_cast<float>(part.x), static_cast<float>(part.y), static_cast<float>(part.w),
                     static_cast<float>(part.h)};
}

}  // namespace

// Source-over blending, two channels per multiplication. opacity must not exceed 255, or keep
// would wrap around. An opaque pixel with red 200 at opacity 128 over an empty one gives a = 128
// and red 200 * 128 / 255 = 100, which is already premultiplied.
PELTERWICK_VECTOR_CLONES void blendPremultiplied(std::uint32_t* dst, const std::uint32_t* src, int n,
                                                 std::uint32_t opacity) {
    for (int x = 0; x < n; ++x) {
        const std::uint32_t s = src[x], d = dst[x];
        const std::uint32_t a = div255Lanes((s >> 24) * opacity);  // the source's alpha at this opacity
        const std::uint32_t keep = 255 - a;                        // of what lies below
        // The weights a and keep add up to 255, so a lane's sum is at most 255 * 255 = 65025 and
        // fits its 16 bits.
        const std::uint32_t rb = div255Lanes((s & kLowLanes) * a + (d & kLowLanes) * keep);
        // Alpha and green share a word: the source's alpha counts whole (255).
        const std::uint32_t ag =
            div255Lanes(((s >> 8) & 0xFFu) * a + ((a * 255u) << 16) + ((d >> 8) & kLowLanes) * keep);
        // Alpha and green sit in bits 16 and 0 of their word; the shift moves them to 24 and 8,
        // between red and blue.
        dst[x] = (ag << 8) | rb;
    }
}

PELTERWICK_VECTOR_CLONES void unpremultiply(std::uint32_t* dst, const std::uint32_t* src, int n) {
    for (int x = 0; x < n; ++x) {
        const std::uint32_t p = src[x];
        const std::uint32_t a = p >> 24;
        // A fully transparent pixel has no colour to recover; scale 0 avoids the division by zero
        // and makes it 0.
        const float scale = a == 0 ? 0.0f : 255.0f / static_cast<float>(a);
        const auto channel = [&](int shift) {
            // Red 100 under alpha 128 becomes 100 * 255 / 128 = 199.2, stored as 199. The cap
            // below keeps a channel from spilling into its neighbour's bits.
            const float c = static_cast<float>((p >> shift) & 0xFFu) * scale + 0.5f;
            return static_cast<std::uint32_t>(c < 255.0f ? c : 255.0f) << shift;
        };
        dst[x] = (a << 24) | channel(16) | channel(8) | channel(0);
    }
}

void composite(TileGrid& grid, const TilePicture& p, int x, int y, int opacity, const SDL_Rect& clip) {
    const SDL_Rect picture{x, y, p.w, p.h};
    SDL_Rect seen;
    if (opacity <= 0 || !SDL_GetRectIntersection(&picture, &clip, &seen)) return;
    const int size = grid.size;
    // The - 1 takes the last pixel covered, not the one after it: with tiles of 128, a picture 128
    // wide at x = 0 stays in column 0. One 148 wide at x = -10 covers -10 to 137, columns -1 to 1.
    const int firstCol = floorDiv(seen.x, size), lastCol = floorDiv(seen.x + seen.w - 1, size);
    const int firstRow = floorDiv(seen.y, size), lastRow = floorDiv(seen.y + seen.h - 1, size);
    for (int row = firstRow; row <= lastRow; ++row)
        for (int col = firstCol; col <= lastCol; ++col) {
            const SDL_Rect tileArea{col * size, row * size, size, size};
            SDL_Rect part;
            if (!SDL_GetRectIntersection(&seen, &tileArea, &part)) continue;
            Tile* tile = nullptr;
            // left and right start at the opposite edges, so the first blended row replaces both.
            int left = tileArea.x + size, right = tileArea.x, top = -1, bottom = -1;  // what the part touched
            for (int py = part.y; py < part.y + part.h; ++py) {
                const RowSpan& span = p.spans[py - y];
                // The row's visible span moved to grid pixels and cut to this tile; to is one past
                // the end. With tiles of 128, a span of 10 to 60 in a picture at x = 100 is 110 to
                // 160: the first tile takes 110 to 128, the next 128 to 160.
                const int from = std::max(part.x, x + span.from), to = std::min(part.x + part.w, x + span.to);
                if (from >= to) continue;
                // Fetched at the first row with visible pixels, so a part that is wholly
                // transparent makes no tile.
                if (!tile) tile = &touch(grid, TileKey{col, row});
                blendPremultiplied(&tile->premul[static_cast<std::size_t>(py - tileArea.y) * size + (from - tileArea.x)],
                                   p.pixels + static_cast<std::ptrdiff_t>(py - y) * p.w + (from - x), to - from,
                                   static_cast<std::uint32_t>(opacity));
                left = std::min(left, from);
                right = std::max(right, to);
                if (top < 0) top = py;
                bottom = py;
            }
            if (!tile) continue;
            const SDL_Rect touched{left - tileArea.x, top - tileArea.y, right - left, bottom - top + 1};
            tile->used = unite(tile->used, touched);
            // stale grows until the next upload, while used grows until the tile is emptied.
            tile->stale = unite(tile->stale, touched);
        }
}

void uploadTiles(TileGrid& grid) {
    std::vector<std::uint32_t> straight;
    for (auto& [key, tile] : grid.tiles) {
        if (emptyRect(tile.stale)) continue;
        if (!tile.texture) {
            tile.texture = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, grid.size,
                                             grid.size);
            if (!tile.texture) continue;  // tried again after the next composite
            SDL_SetTextureBlendMode(tile.texture, SDL_BLENDMODE_BLEND);
        }
        // The whole used part, which holds the stale part: one pass.
        straightOf(grid, tile, straight);
        SDL_UpdateTexture(tile.texture, &tile.used, straight.data(), tile.used.w * kBytesPerPixel);
        tile.stale = SDL_Rect{0, 0, 0, 0};
    }
    // Kept tiles are found by their stale part, so this list is not read here.
    grid.touched.clear();
}

// Shows what the last uploadTiles put into the textures, so that call belongs between composite
// and this one.
void drawTiles(const TileGrid& grid, const DevicePlacement& at) {
    for (const auto& [key, tile] : grid.tiles) {
        if (!tile.texture || emptyRect(tile.used)) continue;
        const SDL_FRect src = wholeOf(tile.used);
        const SDL_FRect dst = placed(grid, key, tile.used, at);
        SDL_RenderTexture(gRenderer, tile.texture, &src, &dst);
    }
}

void drawAndEmpty(FadeRuns& runs, const DevicePlacement& at) {
    TileGrid& grid = runs.grid;
    if (grid.touched.empty()) return;
    if (!runs.texture) {
        runs.texture = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, grid.size,
                                         grid.size);
        if (runs.texture) SDL_SetTextureBlendMode(runs.texture, SDL_BLENDMODE_BLEND);
    }
    for (const TileKey& key : grid.touched) {
        Tile& tile = grid.tiles[key];
        straightOf(grid, tile, runs.straight);
        // A reference into the tile, so used may be reset only after the pixels are zeroed and
        // drawn.
        const SDL_Rect& u = tile.used;
        for (int y = 0; y < u.h; ++y)
            std::fill_n(&tile.premul[static_cast<std::size_t>(u.y + y) * grid.size + u.x], u.w, 0u);
        // Without a texture the tile is still emptied, so this run's pixels do not turn up in the
        // next.
        if (runs.texture) {
            // The renderer draws what it was asked to with the texture before
            // it takes the next tile's pixels.
            const SDL_Rect origin{0, 0, u.w, u.h};
            // The part goes to the texture's top-left corner wherever it lies in its tile; u still
            // gives its place in the frame.
            SDL_UpdateTexture(runs.texture, &origin, runs.straight.data(), u.w * kBytesPerPixel);
            const SDL_FRect src = wholeOf(origin);
            const SDL_FRect dst = placed(grid, key, u, at);
            SDL_RenderTexture(gRenderer, runs.texture, &src, &dst);
        }
        tile.used = tile.stale = SDL_Rect{0, 0, 0, 0};
    }
    grid.touched.clear();
}

// Whole buffers count, however little of them is used: a tile of side 256 holds 65536 pixels,
// counted twice once it has a texture.
std::size_t gridBytes(const TileGrid& grid) {
    std::size_t bytes = 0;
    for (const auto& [key, tile] : grid.tiles)
        bytes += tile.premul.size() * kBytesPerPixel * (tile.texture ? 2 : 1);  // its pixels and its texture
    return bytes;
}

std::size_t runsBytes(const FadeRuns& runs) {
    const std::size_t tile = static_cast<std::size_t>(runs.grid.size) * runs.grid.size * kBytesPerPixel;
    // capacity rather than size, since the buffer keeps its memory when a smaller tile follows a
    // larger one.
    return gridBytes(runs.grid) + runs.straight.capacity() * kBytesPerPixel + (runs.texture ? tile : 0);
}

void releaseGrid(TileGrid& grid) {
    for (auto& [key, tile] : grid.tiles)
        if (tile.texture) SDL_DestroyTexture(tile.texture);
    // The side length survives, so the grid can be composited into again.
    grid = TileGrid{grid.size, {}, {}};
}

void releaseRuns(FadeRuns& runs) {
    releaseGrid(runs.grid);
    if (runs.texture) SDL_DestroyTexture(runs.texture);
    // The fresh value also drops the destroyed texture's pointer, so releasing twice does no harm.
    runs = FadeRuns{};
}
