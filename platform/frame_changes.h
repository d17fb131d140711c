// What changed in a frame since the one shown before it, for a page whose
// canvas takes the picture in pieces: the frames SDL's software renderer
// draws (XBGR8888, the byte order of a canvas's pixels with an unused
// fourth byte) are held against a copy of the last frame shown, and only
// the bands of rows that changed, each with the columns that changed in it,
// go to the canvas; a frame that is the same as the last one goes nowhere.
// The copy is what the canvas shows: its pixels opaque, in the canvas's
// byte order (red, green, blue, alpha), so a band goes to the canvas
// straight from it.
#pragma once

#include <cstdint>
#include <vector>

// Changed rows closer than this are shown as one band: a band more costs the
// canvas more than the unchanged rows between them.
inline constexpr int kBandGapRows = 16;
// A frame that changed in more bands than this is shown as one band from
// the first changed row to the last.
inline constexpr int kMostBands = 8;
// The fourth byte of a pixel as the canvas takes it: opaque.
inline constexpr std::uint32_t kOpaqueAlpha = 0xff000000u;

// The last frame shown, pixel for pixel: width x height, row after row.
struct ShownFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // opaque, in the canvas's byte order
};

// Rows top to bottom (bottom excluded) whose pixels changed between left
// and right (right excluded).
struct ChangedBand {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;

    bool operator==(const ChangedBand&) const = default;
};

// Takes the frame at pixels (width x height, pitch bytes a row, four bytes
// a pixel whose fourth byte is ignored) into shown, and returns the bands
// in which it differs from the frame shown before, top to bottom; none
// when it is the same. Everything has changed when whole is set (the
// canvas lost its picture) or the frame has another size than the last.
std::vector<ChangedBand> takeFrameChanges(ShownFrame& shown, const void* pixels, int pitch, int width, int height,
                                          bool whole);
