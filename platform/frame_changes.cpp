// The rows and columns of a frame that changed since the last one shown.
// See frame_changes.h.
#include "platform/frame_changes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Columns of one row that changed: [left, right); left == right when none.
struct ChangedColumns {
    int left = 0;
    int right = 0;
};

// Whether the row's pixels [from, to) show as the shown ones do. Two pixels
// are compared at a time: most rows of most frames are the same.
bool sameRun(const std::uint32_t* shown, const std::uint32_t* row, int from, int to) {
    constexpr std::uint64_t kOpaquePair = (std::uint64_t{kOpaqueAlpha} << 32) | kOpaqueAlpha;
    int x = from;
    for (; x + 2 <= to; x += 2) {
        std::uint64_t a;
        std::uint64_t b;
        std::memcpy(&a, row + x, sizeof a);
        std::memcpy(&b, shown + x, sizeof b);
        if ((a | kOpaquePair) != b) return false;
    }
    return x == to || (row[x] | kOpaqueAlpha) == shown[x];
}

// Compares one row of the frame with the row shown, copying the changed
// pixels over (made opaque).
ChangedColumns takeRow(std::uint32_t* shown, const std::uint32_t* row, int width) {
    if (sameRun(shown, row, 0, width)) return {};
    int x = 0;
    while ((row[x] | kOpaqueAlpha) == shown[x]) ++x;
    int end = width;
    while ((row[end - 1] | kOpaqueAlpha) == shown[end - 1]) --end;
    for (int i = x; i < end; ++i) shown[i] = row[i] | kOpaqueAlpha;
    return {x, end};
}

// The bands as one from the first's top to the last's bottom.
ChangedBand joined(const std::vector<ChangedBand>& bands) {
    ChangedBand all = bands.front();
    for (const ChangedBand& band : bands) {
        all.bottom = band.bottom;
        all.left = std::min(all.left, band.left);
        all.right = std::max(all.right, band.right);
    }
    return all;
}

}  // namespace

std::vector<ChangedBand> takeFrameChanges(ShownFrame& shown, const void* pixels, int pitch, int width, int height,
                                          bool whole) {
    if (width <= 0 || height <= 0) {
        shown = ShownFrame{};
        return {};
    }
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (whole || shown.width != width || shown.height != height || shown.pixels.size() != count) {
        shown.width = width;
        shown.height = height;
        // A transparent pixel never matches a frame's opaque one: every row changes.
        shown.pixels.assign(count, 0);
    }
    std::vector<ChangedBand> bands;
    const auto* bytes = static_cast<const unsigned char*>(pixels);
    for (int y = 0; y < height; ++y) {
        const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        std::uint32_t* shownRow = shown.pixels.data() + rowStart;
        const auto* row = reinterpret_cast<const std::uint32_t*>(bytes + static_cast<std::size_t>(y) * pitch);
        const ChangedColumns columns = takeRow(shownRow, row, width);
        if (columns.left == columns.right) continue;
        if (!bands.empty() && y - (bands.back().bottom - 1) < kBandGapRows) {
            ChangedBand& band = bands.back();
            band.bottom = y + 1;
            band.left = std::min(band.left, columns.left);
            band.right = std::max(band.right, columns.right);
        } else {
            bands.push_back({y, y + 1, columns.left, columns.right});
        }
    }
    if (static_cast<int>(bands.size()) > kMostBands) return {joined(bands)};
    return bands;
}
