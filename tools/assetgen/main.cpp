// pelterwick_assetgen: draws the game's pictures into a folder.
//
//   pelterwick_assetgen <output-dir>
//
// writes bobidle.png and bobeat.png (Bob, 1280 x 720), tomato-splat.gif (the
// throw-and-splat animation) and the desktop icon as pelterwick.png (256 px),
// pelterwick-48.png, pelterwick-64.png, pelterwick-128.png and pelterwick.svg.
// The drawing is deterministic: the same program always writes the same files.
#include "bob_art.h"
#include "gif_writer.h"
#include "tomato_art.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Renders each picture by handing a drawing callback to a cairo context: render() makes the pixel
// surfaces for savePng() and saveSplat(), while saveSvg() lets cairo write straight to its file.
// The save functions pass their outcome to report(), which turns an error text into a message on
// stderr and a false result. main() creates the folder first, then tries the outputs one after
// another and folds their results into the exit code.
constexpr int kBobWidth = 1280, kBobHeight = 720;  // 16:9
constexpr int kIconSizes[] = {48, 64, 128};       // besides the 256 px pelterwick.png
constexpr int kLargeIcon = 256;

using Drawing = std::function<void(cairo_t*)>;

// A clear ARGB32 surface of w x h with the drawing on it; the caller destroys it.
cairo_surface_t* render(int w, int h, const Drawing& draw) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    // The context holds its own reference to the surface and drops it here; the one from the
    // create call stays with the caller.
    cairo_destroy(cr);
    // Pending drawing must reach the pixels before other code reads them directly.
    cairo_surface_flush(surface);
    return surface;
}

bool report(const std::filesystem::path& path, const std::string& error) {
    if (error.empty()) return true;
    std::fprintf(stderr, "pelterwick_assetgen: cannot write %s: %s\n", path.string().c_str(), error.c_str());
    return false;
}

bool savePng(const std::filesystem::path& path, int w, int h, const Drawing& draw) {
    cairo_surface_t* surface = render(w, h, draw);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.string().c_str());
    cairo_surface_destroy(surface);
    return report(path, status == CAIRO_STATUS_SUCCESS ? "" : cairo_status_to_string(status));
}

bool saveSvg(const std::filesystem::path& path, int size, const Drawing& draw) {
    cairo_surface_t* surface = cairo_svg_surface_create(path.string().c_str(), size, size);
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);  // not points
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    // Finishing writes out the rest of the document, so a write error may show only now; the
    // status is read after this and before the surface is destroyed.
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    return report(path, status == CAIRO_STATUS_SUCCESS ? "" : cairo_status_to_string(status));
}

bool saveSplat(const std::filesystem::path& path) {
    const std::vector<int> delays = assetgen::splatDelaysCs();
    std::vector<cairo_surface_t*> frames;
    for (int i = 0; i < static_cast<int>(delays.size()); ++i) {
        // One frame is drawn per delay, so both lists have the same length and frame i goes with
        // delay i.
        frames.push_back(render(assetgen::kSplatSize, assetgen::kSplatSize,
                                [i](cairo_t* cr) { assetgen::drawSplatFrame(cr, i); }));
    }
    const std::string error = assetgen::writeAnimatedGif(path.string(), frames, delays);
    for (cairo_surface_t* f : frames) cairo_surface_destroy(f);
    return report(path, error);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pelterwick_assetgen <output-dir>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    // A folder that already exists is no error, so the program can run again over its own output.
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "pelterwick_assetgen: cannot create %s: %s\n", dir.string().c_str(),
                     error.message().c_str());
        return 1;
    }

    using assetgen::BobMood;
    bool ok = true;
    for (auto [mood, file] : {std::pair{BobMood::Idle, "bobidle.png"}, std::pair{BobMood::Eating, "bobeat.png"}}) {
        // The call stands left of && so that it runs even when ok is already false: one failed
        // file does not stop the others, yet the exit code still becomes 1.
        ok = savePng(dir / file, kBobWidth, kBobHeight,
                     [mood](cairo_t* cr) { assetgen::drawBob(cr, kBobWidth, kBobHeight, mood); }) && ok;
    }
    ok = saveSplat(dir / "tomato-splat.gif") && ok;
    // The inner lambda holds its own copy of size, so it stays valid after icon() returns.
    const auto icon = [](double size) { return [size](cairo_t* cr) { assetgen::drawIcon(cr, size); }; };
    ok = savePng(dir / "pelterwick.png", kLargeIcon, kLargeIcon, icon(kLargeIcon)) && ok;
    for (int size : kIconSizes) {
        ok = savePng(dir / ("pelterwick-" + std::to_string(size) + ".png"), size, size, icon(size)) && ok;
    }
    ok = saveSvg(dir / "pelterwick.svg", kLargeIcon, icon(kLargeIcon)) && ok;
    return ok ? 0 : 1;
}
