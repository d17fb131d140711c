// Animated GIF output through giflib: see gif_writer.h.
#include "gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace assetgen {

namespace {

// Writes cairo frames as one looping GIF with a single palette shared by all frames. A first pass
// gathers the colours of the drawn pixels, giflib reduces them to a palette and one index per
// gathered pixel, and a second pass deals those indices back out to the frames. Both passes must
// therefore visit pixels in the same order. Errors come back as text.
constexpr int kPaletteSize = 256;
constexpr int kTransparentIndex = 255;    // the rest are the frames' colours
// GIF pixels are either opaque or clear, so alpha 127 disappears and 128 becomes solid.
constexpr int kOpaqueFrom = 128;          // alpha from which a pixel is drawn
constexpr GifColorType kClear{255, 255, 255};  // never shown

struct Rgb {
    std::uint8_t r, g, b;
};

// One pixel of a cairo ARGB32 surface (premultiplied, native-endian words):
// its colour with the alpha taken out, and whether it counts as drawn.
bool readPixel(cairo_surface_t* s, int x, int y, Rgb& out) {
    // Rows are found by the stride, which may be larger than 4 * width.
    const unsigned char* row = cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s);
    std::uint32_t word;
    std::memcpy(&word, row + 4 * x, sizeof word);
    const unsigned a = word >> 24;
    if (a < kOpaqueFrom) return false;
    // Adding a / 2 rounds to nearest: v = 64 at a = 128 gives 16384 / 128 = 128. The cutoff above
    // keeps a from being zero here.
    auto un = [a](unsigned v) { return static_cast<std::uint8_t>(std::min(255u, (v * 255 + a / 2) / a)); };
    out = {un((word >> 16) & 0xFF), un((word >> 8) & 0xFF), un(word & 0xFF)};
    return true;
}

std::string gifError(const char* what, int code) {
    const char* text = GifErrorString(code);
    return std::string(what) + ": " + (text != nullptr ? text : "unknown giflib error");
}

}  // namespace

// Returns an empty string on success, otherwise the reason for failure. Every frame must be an
// ARGB32 image surface of the same size as the first. The palette is settled before the file is
// opened, so a failure up to there leaves the path untouched.
std::string writeAnimatedGif(const std::string& path, const std::vector<cairo_surface_t*>& frames,
                             const std::vector<int>& delaysCs) {
    if (frames.empty() || frames.size() != delaysCs.size()) return "frames and delays do not match";
    const int w = cairo_image_surface_get_width(frames[0]);
    const int h = cairo_image_surface_get_height(frames[0]);
    const std::size_t perFrame = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);

    // Every drawn pixel of every frame, in order, for one shared palette.
    std::vector<GifByteType> reds, greens, blues;
    std::vector<bool> isDrawn(perFrame * frames.size(), false);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        // Cairo requires pending drawing to be flushed before the pixels are read directly.
        cairo_surface_flush(frames[f]);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                Rgb c;
                if (!readPixel(frames[f], x, y, c)) continue;
                isDrawn[f * perFrame + static_cast<std::size_t>(y) * w + x] = true;
                reds.push_back(c.r);
                greens.push_back(c.g);
                blues.push_back(c.b);
            }
        }
    }
    if (reds.empty()) return "every frame is empty";
    std::vector<GifByteType> indices(reds.size());
    std::vector<GifColorType> colours(kPaletteSize, kClear);
    // Asking for 255 colours keeps entry 255 out of the quantizer's hands, so no drawn pixel can
    // turn transparent.
    int colourCount = kTransparentIndex;
    // The gathered pixels have no picture layout, so they are passed as a single row.
    if (GifQuantizeBuffer(static_cast<unsigned>(reds.size()), 1, &colourCount, reds.data(), greens.data(),
                          blues.data(), indices.data(), colours.data()) == GIF_ERROR) {
        return "giflib could not choose a palette";
    }
    colours[kTransparentIndex] = kClear;

    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) return gifError("cannot open", error);
    gif->SWidth = w;
    gif->SHeight = h;
    gif->SColorResolution = 8;
    gif->SBackGroundColor = kTransparentIndex;
    // giflib copies the colours and accepts only power-of-two sizes, hence all 256 entries even
    // when fewer are used.
    gif->SColorMap = GifMakeMapObject(kPaletteSize, colours.data());
    EGifSetGifVersion(gif, true);

    std::size_t next = 0;  // into indices
    for (std::size_t f = 0; f < frames.size(); ++f) {
        // Adding an image may move giflib's array, so this pointer is used only until the next
        // call.
        SavedImage* image = GifMakeSavedImage(gif, nullptr);
        image->ImageDesc = {0, 0, w, h, false, nullptr};
        image->RasterBits = static_cast<GifByteType*>(std::malloc(perFrame));
        for (std::size_t i = 0; i < perFrame; ++i) {
            // next advances only on drawn pixels, matching the row-by-row order in which they were
            // gathered.
            image->RasterBits[i] = isDrawn[f * perFrame + i] ? indices[next++] : kTransparentIndex;
        }
        if (f == 0) {
            // Loop forever, for viewers that loop (the game plays it once).
            static const GifByteType kLoopName[] = "NETSCAPE2.0";
            // Sub-block id 1, then the repeat count as two bytes, low first; zero means endless.
            static const GifByteType kLoopForever[] = {1, 0, 0};
            GifAddExtensionBlock(&image->ExtensionBlockCount, &image->ExtensionBlocks, APPLICATION_EXT_FUNC_CODE, 11,
                                 const_cast<GifByteType*>(kLoopName));
            // The continue code attaches this data to the application block just added, so the two
            // calls must stay in this order.
            GifAddExtensionBlock(&image->ExtensionBlockCount, &image->ExtensionBlocks, CONTINUE_EXT_FUNC_CODE, 3,
                                 const_cast<GifByteType*>(kLoopForever));
        }
        // Clearing each frame after its delay stops it from showing through the next one's
        // transparent pixels.
        GraphicsControlBlock control{DISPOSE_BACKGROUND, false, delaysCs[f], kTransparentIndex};
        EGifGCBToSavedExtension(&control, gif, static_cast<int>(f));
    }
    if (EGifSpew(gif) == GIF_ERROR) {
        // Copied first, because closing frees gif.
        const int code = gif->Error;
        EGifCloseFile(gif, &error);
        return gifError("cannot write", code);
    }
    // giflib creates the file readable by its owner only; make it an
    // ordinary file like the others.
    std::error_code ignored;
    // EGifSpew has closed the file by now. A failure here is ignored, since the GIF is already
    // written.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                                 ignored);
    return {};
}

}  // namespace assetgen
