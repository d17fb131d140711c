// Runs of tomatoes composited on the CPU. See fade_batch.h.
#include "render/fade_batch.h"

#include "platform/vector_clones.h"
#include "render/renderer.h"
#include "render/sprite_pixels.h"

#include <algorithm>

namespace {

// Blends pictures on the CPU into a grid of premultiplied tiles, then draws the touched tiles
// through one shared texture. addToBatch fits the grid to the window, clips the picture and blends
// its visible rows into the tiles below it; drawBatch converts each touched tile's used rectangle
// to straight alpha, draws it and zeroes it. Outside its used rectangle a tile's pixels are zero,
// and touched lists the tiles to draw, so these three must change together.
constexpr std::uint32_t kLowLanes = 0x00FF00FFu;   // two 8-bit channels, each in a 16-bit lane
constexpr std::uint32_t kHalfLanes = 0x00800080u;  // 128 in each lane: rounding

// x / 255, rounded, for each 16-bit lane of a product of two bytes.
inline std::uint32_t div255Lanes(std::uint32_t x) {
    // The largest product, 255 * 255 = 65025, becomes 65153 here and 65407 after the next
    // addition, still below 65536, so no lane carries into its neighbour. It comes out as 255.
    x += kHalfLanes;
    return ((x + ((x >> 8) & kLowLanes)) >> 8) & kLowLanes;
}

// Allocates the tile's pixels on first use. The caller must enlarge used before touching the same
// tile again, or its index is listed twice.
BatchTile& touch(FadeBatch& b, int index) {
    BatchTile& tile = b.tiles[static_cast<std::size_t>(index)];
    if (tile.premul.empty()) tile.premul.assign(static_cast<std::size_t>(kBatchTileSize) * kBatchTileSize, 0);
    if (emptyRect(tile.used)) b.touched.push_back(index);
    return tile;
}

// Rounds up, so a partly covered last column or row gets tiles too. A changed grid drops whatever
// was added and not yet drawn, since an index means another place once the column count differs.
void fitTo(FadeBatch& b, int winW, int winH) {
    const int cols = (std::max(winW, 0) + kBatchTileSize - 1) / kBatchTileSize;
    const int rows = (std::max(winH, 0) + kBatchTileSize - 1) / kBatchTileSize;
    if (cols == b.cols && rows == b.rows) return;
    releaseBatch(b);
    b.cols = cols;
    b.rows = rows;
    b.tiles.resize(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
}

}  // namespace

// The source has straight alpha, the destination premultiplied; opacity must lie in 0 to 255.
// White at opacity 128 over an empty pixel gives 0x80808080.
PELTERWICK_VECTOR_CLONES void blendPremultiplied(std::uint32_t* dst, const std::uint32_t* src,
                                                                         int n, std::uint32_t opacity) {
    for (int x = 0; x < n; ++x) {
        const std::uint32_t s = src[x], d = dst[x];
        const std::uint32_t a = div255Lanes((s >> 24) * opacity);  // the source's alpha at this opacity
        const std::uint32_t keep = 255 - a;                        // of what lies below
        // The weights a and keep add up to 255, so each lane's sum is at most 65025, which
        // div255Lanes can take.
        const std::uint32_t rb = div255Lanes((s & kLowLanes) * a + (d & kLowLanes) * keep);
        // Alpha and green share a word: the source's alpha counts whole (255).
        const std::uint32_t ag =
            div255Lanes(((s >> 8) & 0xFFu) * a + ((a * 255u) << 16) + ((d >> 8) & kLowLanes) * keep);
        dst[x] = (ag << 8) | rb;
    }
}

PELTERWICK_VECTOR_CLONES void unpremultiply(std::uint32_t* dst,
                                                                                 const std::uint32_t* src, int n) {
    for (int x = 0; x < n; ++x) {
        const std::uint32_t p = src[x];
        const std::uint32_t a = p >> 24;
        // A fully transparent pixel has no colour to recover; the zero scale avoids dividing by 0.
        const float scale = a == 0 ? 0.0f : 255.0f / static_cast<float>(a);
        const auto channel = [&](int shift) {
            // Adding 0.5 rounds to nearest. A channel equal to its alpha reaches about 255.5 and
            // is capped: 0x80808080 becomes 0x80FFFFFF.
            const float c = static_cast<float>((p >> shift) & 0xFFu) * scale + 0.5f;
            return static_cast<std::uint32_t>(c < 255.0f ? c : 255.0f) << shift;
        };
        dst[x] = (a << 24) | channel(16) | channel(8) | channel(0);
    }
}

// Alphas 0, 9, 0, 9, 0 give the span 1 to 4, end exclusive, with the hole inside it. A wholly
// transparent row gives from and to both equal to w, which addToBatch skips.
std::vector<RowSpan> rowSpans(const std::vector<std::uint32_t>& pixels, int w, int h) {
    std::vector<RowSpan> spans(static_cast<std::size_t>(std::max(h, 0)));
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = pixels.data() + static_cast<std::ptrdiff_t>(y) * w;
        int from = 0, to = w;
        while (from < w && alphaOf(row[from]) == 0) ++from;
        while (to > from && alphaOf(row[to - 1]) == 0) --to;
        spans[static_cast<std::size_t>(y)] = RowSpan{from, to};
    }
    return spans;
}

void addToBatch(FadeBatch& b, const BatchPicture& p, int x, int y, int opacity, int winW, int winH) {
    fitTo(b, winW, winH);
    const SDL_Rect sprite{x, y, p.w, p.h};
    const SDL_Rect window{0, 0, winW, winH};
    SDL_Rect seen;
    if (opacity <= 0 || !SDL_GetRectIntersection(&sprite, &window, &seen)) return;
    const int firstCol = seen.x / kBatchTileSize, lastCol = (seen.x + seen.w - 1) / kBatchTileSize;
    const int firstRow = seen.y / kBatchTileSize, lastRow = (seen.y + seen.h - 1) / kBatchTileSize;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int col = firstCol; col <= lastCol; ++col) {
            const SDL_Rect area{col * kBatchTileSize, row * kBatchTileSize, kBatchTileSize, kBatchTileSize};
            SDL_Rect part;
            if (!SDL_GetRectIntersection(&seen, &area, &part)) continue;
            BatchTile* tile = nullptr;
            // Left and right start at the opposite edges, so the first blended row sets both.
            int left = area.x + kBatchTileSize, right = area.x, top = -1, bottom = -1;  // what the part touched
            for (int py = part.y; py < part.y + part.h; ++py) {
                // Spans are indexed by the picture's own row, which differs from py when the
                // picture starts above or below the window's top.
                const RowSpan& span = p.spans[py - y];
                const int from = std::max(part.x, x + span.from), to = std::min(part.x + part.w, x + span.to);
                if (from >= to) continue;
                // Touched only once a row has something to blend, so a tile under transparent rows
                // alone is neither allocated nor listed.
                if (!tile) tile = &touch(b, row * b.cols + col);
                blendPremultiplied(&tile->premul[static_cast<std::size_t>(py - area.y) * kBatchTileSize + (from - area.x)],
                                   p.pixels + static_cast<std::ptrdiff_t>(py - y) * p.w + (from - x), to - from,
                                   static_cast<std::uint32_t>(opacity));
                left = std::min(left, from);
                right = std::max(right, to);
                if (top < 0) top = py;
                bottom = py;
            }
            if (tile)
                tile->used = unite(tile->used, SDL_Rect{left - area.x, top - area.y, right - left, bottom - top + 1});
        }
}

void drawBatch(FadeBatch& b) {
    if (b.touched.empty()) return;
    // Created at the first draw and kept for later ones. If creation fails, the tiles are still
    // emptied below, and the next draw with touched tiles tries again.
    if (!b.texture) {
        b.texture = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      kBatchTileSize, kBatchTileSize);
        if (b.texture) SDL_SetTextureBlendMode(b.texture, SDL_BLENDMODE_BLEND);
        b.straight.resize(static_cast<std::size_t>(kBatchTileSize) * kBatchTileSize);
    }
    for (const int index : b.touched) {
        BatchTile& tile = b.tiles[static_cast<std::size_t>(index)];
        const SDL_Rect& u = tile.used;
        for (int y = 0; y < u.h; ++y) {
            std::uint32_t* row = &tile.premul[static_cast<std::size_t>(u.y + y) * kBatchTileSize + u.x];
            // Rows are packed u.w apart, not a tile's width, to match the pitch given to
            // SDL_UpdateTexture.
            unpremultiply(&b.straight[static_cast<std::size_t>(y) * u.w], row, u.w);
            std::fill_n(row, u.w, 0u);
        }
        if (b.texture) {
            // The renderer draws what it was asked to with the texture before
            // it takes the next tile's pixels.
            const SDL_Rect at{0, 0, u.w, u.h};
            SDL_UpdateTexture(b.texture, &at, b.straight.data(), u.w * kBytesPerPixel);
            const int col = index % b.cols, row = index / b.cols;
            const SDL_FRect src{0, 0, static_cast<float>(u.w), static_cast<float>(u.h)};
            const SDL_FRect dst{static_cast<float>(col * kBatchTileSize + u.x), static_cast<float>(row * kBatchTileSize + u.y),
                                src.w, src.h};
            SDL_RenderTexture(gRenderer, b.texture, &src, &dst);
        }
        // An empty rectangle makes touch list the tile again next time; its pixels stay allocated
        // for reuse.
        tile.used = SDL_Rect{0, 0, 0, 0};
    }
    b.touched.clear();
}

// The texture is counted as the same size as straight, one tile.
std::size_t batchBytes(const FadeBatch& b) {
    std::size_t bytes = (b.straight.size() + (b.texture ? b.straight.size() : 0)) * kBytesPerPixel;
    for (const BatchTile& t : b.tiles) bytes += t.premul.size() * kBytesPerPixel;
    return bytes;
}

// The assignment frees the vectors but only forgets the texture pointer, so the texture is
// destroyed first.
void releaseBatch(FadeBatch& b) {
    if (b.texture) SDL_DestroyTexture(b.texture);
    b = FadeBatch{};
}
