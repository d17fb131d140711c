// What a page's canvas is given of each frame: the bands of rows that
// changed since the frame shown before, and the copy of what it shows.
#include "platform/frame_changes.h"

#include <SDL3/SDL_rect.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kW = 40;
constexpr int kH = 160;
constexpr std::uint32_t kWhite = 0x00ffffffu;  // as SDL's software renderer leaves it: the fourth byte unused
constexpr std::uint32_t kPink = 0x009b7df0u;

// A frame as SDL's software renderer draws it: rows of pitch bytes, the
// pixels in the canvas's byte order with an unused fourth byte.
struct Frame {
    // The width shown and the row length in memory are separate, so a test can add padding by
    // raising pitchPixels alone and resizing pixels to match.
    int width = kW;
    int height = kH;
    int pitchPixels = kW;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(static_cast<std::size_t>(kW) * kH, kWhite);

    // Rows are stepped by pitchPixels, not width, so an x from width up to pitchPixels - 1 reaches
    // the padding of row y.
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * pitchPixels + x]; }
    int pitch() const { return pitchPixels * 4; }
};

// Each call also updates shown, so a test's next take() is compared with the frame passed here.
std::vector<ChangedBand> take(ShownFrame& shown, const Frame& frame, bool whole = false) {
    return takeFrameChanges(shown, frame.pixels.data(), frame.pitch(), frame.width, frame.height, whole);
}

// The shown copy holds every pixel of the frame, made opaque.
void expectShows(const ShownFrame& shown, Frame frame) {
    // The shown copy is packed, with width pixels to a row whatever the frame's pitch, hence the
    // different indexing of the two sides below. The sizes are checked first so that the loops
    // index matching pictures.
    ASSERT_EQ(shown.width, frame.width);
    ASSERT_EQ(shown.height, frame.height);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            ASSERT_EQ(shown.pixels[static_cast<std::size_t>(y) * frame.width + x], frame.at(x, y) | kOpaqueAlpha)
                << x << ", " << y;
        }
    }
}

// A band is first row, end row, first column, end column, with both ends exclusive: a single pixel
// at x 5, y 9 gives {9, 10, 5, 6}.
const ChangedBand kWholeFrame{0, kH, 0, kW};

}  // namespace

TEST(FrameChanges, TheFirstFrameIsShownWholeAndTheSameOneNotAgain) {
    ShownFrame shown;
    Frame frame;
    frame.at(3, 7) = kPink;
    EXPECT_EQ(take(shown, frame), std::vector<ChangedBand>{kWholeFrame});
    expectShows(shown, frame);
    EXPECT_TRUE(take(shown, frame).empty());
    // The unused fourth byte is no change: SDL writes it as it likes.
    for (std::uint32_t& pixel : frame.pixels) pixel |= 0x5a000000u;
    EXPECT_TRUE(take(shown, frame).empty());
    expectShows(shown, frame);
}

TEST(FrameChanges, ChangedPixelsMakeBandsOfTheirRowsAndColumns) {
    struct Case {
        const char* what;
        std::vector<SDL_Point> changed;
        std::vector<ChangedBand> bands;
    };
    // Twice the gap, so the two walkers' rows cannot join into one band even though each covers
    // two rows.
    const int far = 2 * kBandGapRows;
    // The two gap cases pin the boundary: a second row kBandGapRows - 1 below the first joins its
    // band, and one exactly kBandGapRows below starts a new one. A joined band takes the outermost
    // columns of its rows, so x 2 and x 30 give columns 2 to 31.
    const std::vector<Case> cases = {
        {"one pixel", {{5, 9}}, {{9, 10, 5, 6}}},
        {"the first and the last pixel", {{0, 0}, {kW - 1, kH - 1}}, {{0, 1, 0, 1}, {kH - 1, kH, kW - 1, kW}}},
        {"a row's ends", {{0, 4}, {kW - 1, 4}}, {{4, 5, 0, kW}}},
        {"odd columns", {{1, 2}, {3, 2}}, {{2, 3, 1, 4}}},
        {"rows closer than the gap: one band with both rows' columns",
         {{2, 10}, {30, 10 + kBandGapRows - 1}}, {{10, 10 + kBandGapRows, 2, 31}}},
        {"rows the gap apart: two bands", {{2, 10}, {30, 10 + kBandGapRows}},
         {{10, 11, 2, 3}, {10 + kBandGapRows, 11 + kBandGapRows, 30, 31}}},
        {"a band over several rows", {{7, 20}, {8, 21}, {6, 22}}, {{20, 23, 6, 9}}},
        {"two walkers far apart", {{10, 5}, {11, 6}, {20, 5 + far}, {21, 6 + far}},
         {{5, 7, 10, 12}, {5 + far, 7 + far, 20, 22}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShownFrame shown;
        Frame frame;
        // The first take is the whole frame; it has to be used up here so that the next one
        // reports only the pixels changed below.
        take(shown, frame);
        for (const SDL_Point& p : c.changed) frame.at(p.x, p.y) = kPink;
        EXPECT_EQ(take(shown, frame), c.bands);
        expectShows(shown, frame);
        EXPECT_TRUE(take(shown, frame).empty());
    }
}

TEST(FrameChanges, TooManyBandsAreShownAsOne) {
    ShownFrame shown;
    Frame frame;
    take(shown, frame);
    // One band more than the limit. The changed rows lie exactly kBandGapRows apart, so each would
    // be a band of its own if the limit did not merge them.
    const int count = kMostBands + 1;
    // Keeps the last changed row, (count - 1) * kBandGapRows, inside the frame, since at() does
    // not check its range.
    ASSERT_LE(count * kBandGapRows, kH);
    for (int i = 0; i < count; ++i) frame.at(i, i * kBandGapRows) = kPink;
    // Row and column both grow with i, so the merged band runs from pixel (0, 0) to the last one,
    // at column count - 1.
    EXPECT_EQ(take(shown, frame), (std::vector<ChangedBand>{{0, (count - 1) * kBandGapRows + 1, 0, count}}));
    expectShows(shown, frame);
    // As many as may be are kept apart.
    frame = Frame{};
    // Shows the plain white frame again, so that the earlier pink pixels do not count as changes
    // in the next take.
    take(shown, frame);
    for (int i = 0; i < kMostBands; ++i) frame.at(i, i * kBandGapRows) = kPink;
    EXPECT_EQ(take(shown, frame).size(), static_cast<std::size_t>(kMostBands));
}

TEST(FrameChanges, AClearedCanvasOrANewSizeShowsTheFrameWhole) {
    ShownFrame shown;
    Frame frame;
    take(shown, frame);
    // Nothing changed in the pixels here; the whole flag alone brings the full band, and it holds
    // for that one call only.
    EXPECT_EQ(take(shown, frame, true), std::vector<ChangedBand>{kWholeFrame}) << "the canvas lost its picture";
    EXPECT_TRUE(take(shown, frame).empty());
    Frame taller;
    taller.height = kH + 1;
    taller.pixels.resize(static_cast<std::size_t>(kW) * taller.height, kWhite);
    EXPECT_EQ(take(shown, taller), (std::vector<ChangedBand>{{0, kH + 1, 0, kW}}));
    expectShows(shown, taller);
    Frame narrower;
    // The pitch shrinks with the width, so the rows stay packed and this differs from the taller
    // frame in both dimensions.
    narrower.width = narrower.pitchPixels = kW - 1;
    narrower.pixels.resize(static_cast<std::size_t>(kW - 1) * kH, kWhite);
    EXPECT_EQ(take(shown, narrower), (std::vector<ChangedBand>{{0, kH, 0, kW - 1}}));
    expectShows(shown, narrower);
}

TEST(FrameChanges, RowsAreReadByTheirPitchAndWhatLiesPastTheWidthIsNoChange) {
    ShownFrame shown;
    Frame frame;
    frame.pitchPixels = kW + 3;  // rows padded, as a surface's may be
    frame.pixels.assign(static_cast<std::size_t>(frame.pitchPixels) * kH, kWhite);
    take(shown, frame);
    // With a pitch of 43 this is element 5 * 43 + 40 = 255. Code that stepped rows by the width of
    // 40 would take it for row 6, column 15, and report a band.
    frame.at(kW, 5) = kPink;  // padding
    EXPECT_TRUE(take(shown, frame).empty());
    frame.at(kW - 1, 6) = kPink;
    EXPECT_EQ(take(shown, frame), (std::vector<ChangedBand>{{6, 7, kW - 1, kW}}));
    expectShows(shown, frame);
}

TEST(FrameChanges, AnEmptyFrameShowsNothingAndTheNextOneIsWhole) {
    ShownFrame shown;
    Frame frame;
    take(shown, frame);
    // A width of 0 empties the shown copy, so the same unchanged frame counts as a new size
    // afterwards and comes back whole.
    EXPECT_TRUE(takeFrameChanges(shown, frame.pixels.data(), frame.pitch(), 0, kH, false).empty());
    EXPECT_TRUE(shown.pixels.empty());
    EXPECT_EQ(take(shown, frame), std::vector<ChangedBand>{kWholeFrame});
}
