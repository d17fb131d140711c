// pelterwick_assetgen: draws the game's pictures into a folder.
//
//   pelterwick_assetgen <output-dir>
//
// writes bobidle.png, bobeat.png, tomato-splat.gif and pelterwick.png. The
// drawing is deterministic: the same program always writes the same files.
#include "bob_art.h"
#include "gif.h"
#include "png_out.h"
#include "tomato_art.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kBobWidth = 1280;  // 1280 x 720
constexpr int kIconSize = 256;

bool writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool savePicture(const assetgen::RgbaCanvas& canvas, const std::filesystem::path& path) {
    if (assetgen::savePng(canvas, path.string())) return true;
    std::fprintf(stderr, "pelterwick_assetgen: cannot write %s: %s\n", path.string().c_str(), SDL_GetError());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pelterwick_assetgen <output-dir>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "pelterwick_assetgen: cannot create %s: %s\n", dir.string().c_str(),
                     error.message().c_str());
        return 1;
    }

    bool ok = savePicture(assetgen::drawBob(assetgen::BobMood::Idle, kBobWidth), dir / "bobidle.png");
    ok = savePicture(assetgen::drawBob(assetgen::BobMood::Eating, kBobWidth), dir / "bobeat.png") && ok;
    ok = savePicture(assetgen::drawIcon(kIconSize), dir / "pelterwick.png") && ok;
    const std::filesystem::path gifPath = dir / "tomato-splat.gif";
    if (!writeBytes(gifPath, assetgen::encodeGif(assetgen::drawSplatAnimation()))) {
        std::fprintf(stderr, "pelterwick_assetgen: cannot write %s\n", gifPath.string().c_str());
        ok = false;
    }
    return ok ? 0 : 1;
}
