// The desktop game's first frame, for the web game's tests to hold the
// page's against: a new game (no save) in a 960 x 540 window at a scale of
// 1, drawn by the game's own code with the desktop's SDL3, SDL3_ttf (with
// HarfBuzz) and FreeType into SDL's software renderer on the dummy video
// driver, and written as a PNG file.
//
//   pelterwick_desktop_frame OUT.png     (run in the game folder, beside the assets)
#include "app/frame.h"
#include "render/pictures.h"
#include "render/renderer.h"
#include "render/tile_compositor.h"
#include "render/text.h"
#include "save/save_file.h"
#include "world/game.h"

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>
#include <SDL3_ttf/SDL_ttf.h>

#include <cstdio>

namespace {

constexpr int kFrameW = 960;  // the game's window at start, logical px
constexpr int kFrameH = 540;
constexpr const char* kFontFile = "ComicNeue-Regular.otf";

int fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, SDL_GetError());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (!SDL_Init(SDL_INIT_VIDEO) || !TTF_Init()) return fail("SDL");
    gFont = TTF_OpenFont(kFontFile, kFontPointSize);
    if (!gFont) return fail(kFontFile);
    SDL_Window* window = SDL_CreateWindow("Pelterwick", kFrameW, kFrameH, 0);
    if (!window) return fail("window");
    gRenderer = SDL_CreateRenderer(window, "software");
    if (!gRenderer) return fail("renderer");
    SDL_SetRenderDrawBlendMode(gRenderer, SDL_BLENDMODE_BLEND);
    Pictures pictures;
    pictures.bobIdleTexture = IMG_LoadTexture(gRenderer, "bobidle.png");
    pictures.bobEatTexture = IMG_LoadTexture(gRenderer, "bobeat.png");
    if (!pictures.bobIdleTexture || !pictures.bobEatTexture) return fail("Bob's pictures");
    Game game;
    startGame(game, 0);
    Saves saves;
    FadeRuns runs;
    const FrameStep step = updateFrame(game, saves, 0, kFrameW, kFrameH);
    prepareFrame(pictures, game, step);
    drawFrame(game, pictures, runs, step);
    SDL_Surface* frame = SDL_RenderReadPixels(gRenderer, nullptr);
    if (!frame || !IMG_SavePNG(frame, argv[1])) return fail(argv[1]);
    SDL_DestroySurface(frame);
    releasePictures(pictures);
    clearTextCache();
    SDL_DestroyRenderer(gRenderer);
    SDL_DestroyWindow(window);
    TTF_CloseFont(gFont);
    TTF_Quit();
    SDL_Quit();
    return 0;
}
