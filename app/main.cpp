// Pelterwick: start-up, the frame loop and shutdown.
#include "app/frame.h"
#include "app/game.h"
#include "render/text.h"
#include "save/save_file.h"
#include "save/save_path.h"
#include "world/tomatoes.h"

#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>
#include <SDL3_image/SDL_image.h>
#include <SDL3_ttf/SDL_ttf.h>

#include <iostream>
#include <random>

namespace {

constexpr const char* kFontFile = "ComicNeue-Regular.otf";
constexpr float kFontSize = 18.0f;
constexpr const char* kWindowTitle = "Pelterwick";
constexpr int kWindowW = 960;
constexpr int kWindowH = 540;
constexpr const char* kBobIdleFile = "bobidle.png";
constexpr const char* kBobEatFile = "bobeat.png";
constexpr const char* kSplatFile = "tomato-splat.gif";

// Seeds from the platform's random source, read once.
std::uint32_t randomSeed() {
    std::random_device source("default");
    return source();
}

}  // namespace

int main(int, char**) {
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        std::cerr << "SDL error: " << SDL_GetError() << "\n";
        return 1;
    }
    if (!TTF_Init()) {
        std::cerr << "SDL_ttf error: " << SDL_GetError() << "\n";
        SDL_Quit();
        return 1;
    }
    gFont = TTF_OpenFont(kFontFile, kFontSize);
    if (!gFont) {
        std::cerr << "Could not open Comic Neue font: " << SDL_GetError() << "\n";
        TTF_Quit();
        SDL_Quit();
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow(kWindowTitle, kWindowW, kWindowH, SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::cerr << SDL_GetError() << "\n";
        TTF_CloseFont(gFont);
        TTF_Quit();
        SDL_Quit();
        return 1;
    }
    gRenderer = SDL_CreateRenderer(window, nullptr);
    if (!gRenderer) {
        std::cerr << SDL_GetError() << "\n";
        SDL_DestroyWindow(window);
        TTF_CloseFont(gFont);
        TTF_Quit();
        SDL_Quit();
        return 1;
    }
    SDL_SetRenderDrawBlendMode(gRenderer, SDL_BLENDMODE_BLEND);

    Game game;
    game.bobIdleTexture = IMG_LoadTexture(gRenderer, kBobIdleFile);
    game.bobEatTexture = IMG_LoadTexture(gRenderer, kBobEatFile);
    if (!game.bobIdleTexture || !game.bobEatTexture) {
        std::cerr << "Could not load Bob's images: " << SDL_GetError() << "\n";
        if (game.bobIdleTexture) SDL_DestroyTexture(game.bobIdleTexture);
        if (game.bobEatTexture) SDL_DestroyTexture(game.bobEatTexture);
        SDL_DestroyRenderer(gRenderer);
        SDL_DestroyWindow(window);
        clearTextCache();
        TTF_CloseFont(gFont);
        TTF_Quit();
        SDL_Quit();
        return 1;
    }
    loadSplatFrames(gRenderer, kSplatFile, game.splatFrames);
    game.rng.seed(randomSeed());

    game.points = 0;
    game.helperCount = 0;
    game.speedUpgrades = 0;
    loadGame(game.points, game.helperCount, game.speedUpgrades);
    const std::uint64_t startTicks = SDL_GetTicks();
    startGame(game, startTicks);

    while (game.running) {
        const std::uint64_t now = SDL_GetTicks();
        int winW = 0;
        int winH = 0;
        SDL_GetWindowSize(window, &winW, &winH);
        runFrame(game, now, winW, winH);
        SDL_RenderPresent(gRenderer);
        SDL_Delay(kFrameDelayMs);
    }

    saveGame(game.points, game.helperCount, game.speedUpgrades);
    for (const GifFrame& frame : game.splatFrames)
        if (frame.texture) SDL_DestroyTexture(frame.texture);
    SDL_DestroyTexture(game.bobIdleTexture);
    SDL_DestroyTexture(game.bobEatTexture);
    clearTextCache();
    SDL_DestroyRenderer(gRenderer);
    gRenderer = nullptr;
    SDL_DestroyWindow(window);
    TTF_CloseFont(gFont);
    gFont = nullptr;
    TTF_Quit();
    SDL_Quit();
    return 0;
}
