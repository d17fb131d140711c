// Start-up, the loop's pass and shutdown, each step in its fixed order.
#include "app/app.h"

#include "app/console.h"
#include "app/device_probe.h"
#include "app/frame.h"
#include "app/process.h"
#include "app/renderer_choice.h"
#include "render/text.h"
#include "save/save_file.h"
#include "save/save_lock.h"
#include "save/save_writer.h"
#include "world/kids.h"
#include "world/sprite_cache.h"
#include "world/tomatoes.h"

#include <SDL3_image/SDL_image.h>
#include <SDL3_ttf/SDL_ttf.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <random>
#include <string>

namespace {

constexpr const char* kFontFile = "ComicNeue-Regular.otf";
constexpr float kFontSize = 18.0f;
constexpr const char* kWindowTitle = "Pelterwick";
constexpr int kWindowW = 960;
constexpr int kWindowH = 540;
constexpr const char* kBobIdleFile = "bobidle.png";
constexpr const char* kBobEatFile = "bobeat.png";
constexpr const char* kSplatFile = "tomato-splat.gif";
constexpr const char* kAlreadyRunning = "Pelterwick is already running.";
// A window with any of these shows none of its pixels: its frames are not drawn.
constexpr SDL_WindowFlags kUnseenWindowFlags =
    SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN | SDL_WINDOW_OCCLUDED;

// One 32-bit value from the platform's random source, read once.
std::uint32_t randomSeed() {
    std::random_device source("default");
    return source();
}

// The last steps of every release once the font is open.
void closeFontAndQuit() {
    TTF_CloseFont(gFont);
    gFont = nullptr;
    TTF_Quit();
    SDL_Quit();
}

// Says that another game holds the save folder: on stderr, and in a box
// with an OK button where a display can show one, waiting until it is
// closed. Without a display the box call fails at once.
void reportAlreadyRunning() {
    writeLine(std::cerr, kAlreadyRunning);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, kWindowTitle, kAlreadyRunning, nullptr);
    SDL_Quit();
}

}  // namespace

bool startUp(App& app) {
    // Before anything of SDL's: every window of the game, the message box
    // included, carries this id (the Wayland app id and the X11 class), the
    // name of the game's desktop entry.
    SDL_SetAppMetadata(kWindowTitle, PELTERWICK_VERSION, PELTERWICK_APP_ID);
    guardStandardStreams();
    // Before anything that shows a window or touches a save. Where the folder
    // cannot be locked at all, the game runs without the lock.
    if (lockSaveFolder().outcome == LockOutcome::HeldElsewhere) {
        reportAlreadyRunning();
        return false;
    }
    catchHangUp();
    // Which device SDL's default renderer would draw with: remembered from
    // an earlier start, or asked by a process of its own while start-up goes
    // on. Forked here, while the game has no other thread.
    std::optional<DrawingDevice> knownDevice;
    DeviceProbe probe;
    if (!playerNamedRenderer()) {
        knownDevice = rememberedDevice();
        probe = startDeviceProbe(!knownDevice);
    }
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        std::cerr << "SDL error: " << SDL_GetError() << "\n";
        return false;
    }
    // The pictures are decoded on threads of their own while the window and
    // the renderer are made: after SDL_Init, which sets up what SDL's calls
    // on any thread rely on.
    PictureLoads pictures = startPictureLoads(kBobIdleFile, kBobEatFile, kSplatFile);
    if (!TTF_Init()) {
        std::cerr << "SDL_ttf error: " << SDL_GetError() << "\n";
        dropPictureLoads(pictures);
        SDL_Quit();
        return false;
    }
    gFont = TTF_OpenFont(kFontFile, kFontSize);
    if (!gFont) {
        std::cerr << "Could not open Comic Neue font: " << SDL_GetError() << "\n";
        TTF_Quit();
        dropPictureLoads(pictures);
        SDL_Quit();
        return false;
    }
    app.window = SDL_CreateWindow(kWindowTitle, kWindowW, kWindowH, SDL_WINDOW_RESIZABLE);
    if (!app.window) {
        std::cerr << SDL_GetError() << "\n";
        dropPictureLoads(pictures);
        closeFontAndQuit();
        return false;
    }
    if (!knownDevice) knownDevice = awaitDeviceProbe(probe);
    gRenderer = createGameRenderer(app.window, knownDevice);
    if (!gRenderer) {
        std::cerr << SDL_GetError() << "\n";
        SDL_DestroyWindow(app.window);
        app.window = nullptr;
        dropPictureLoads(pictures);
        closeFontAndQuit();
        return false;
    }
    SDL_SetRenderDrawBlendMode(gRenderer, SDL_BLENDMODE_BLEND);

    Game& g = app.game;
    DecodedBob bob = pictures.bob.get();
    std::string error = bob.error;
    const auto textureOf = [&](const SurfacePtr& picture) -> SDL_Texture* {
        if (!picture) return nullptr;
        SDL_Texture* texture = SDL_CreateTextureFromSurface(gRenderer, picture.get());
        if (!texture) error = SDL_GetError();
        return texture;
    };
    g.bobIdleTexture = textureOf(bob.idle);
    g.bobEatTexture = textureOf(bob.eat);
    if (!g.bobIdleTexture || !g.bobEatTexture) {
        std::cerr << "Could not load Bob's images: " << error << "\n";
        if (g.bobIdleTexture) SDL_DestroyTexture(g.bobIdleTexture);
        if (g.bobEatTexture) SDL_DestroyTexture(g.bobEatTexture);
        g.bobIdleTexture = g.bobEatTexture = nullptr;
        SDL_DestroyRenderer(gRenderer);
        gRenderer = nullptr;
        SDL_DestroyWindow(app.window);
        app.window = nullptr;
        clearTextCache();
        bob = DecodedBob{};
        dropPictureLoads(pictures);
        closeFontAndQuit();
        return false;
    }
    // The splat frames are taken in once decoded, at the latest when the
    // first tomato needs them: the first frame does not wait for them.
    app.splatLoad = std::move(pictures.splat);
    g.rng.seed(randomSeed());

    g.points = 0;
    g.helperCount = 0;
    g.speedUpgrades = 0;
    loadGame(g.points, g.helperCount, g.speedUpgrades);
    app.startTicks = SDL_GetTicks();
    startGame(g, app.startTicks);
    return true;
}

bool splatFramesWanted(const Game& g, std::uint64_t now, std::uint64_t startTicks, bool pressQueued) {
    // No kid throws before kKidFirstThrowMs after play began.
    return !g.tomatoes.empty() || pressQueued || now - startTicks >= kKidFirstThrowMs;
}

void takeSplatLoad(App& app) {
    if (!app.splatLoad.valid()) return;
    const DecodedAnimation decoded = app.splatLoad.get();
    takeSplatFrames(gRenderer, kSplatFile, decoded.animation.get(), decoded.error, app.game.splatFrames);
}

bool windowCanBeSeen(SDL_WindowFlags flags) {
    return (flags & kUnseenWindowFlags) == 0;
}

bool playFrame(Game& g, std::uint64_t now, int winW, int winH, SDL_WindowFlags flags) {
    const bool seen = windowCanBeSeen(flags);
    Layout layout = updateFrame(g, now, winW, winH, seen);
    if (!seen) return false;
    drawFrame(g, layout, now);
    SDL_RenderPresent(gRenderer);
    return true;
}

void runLoopPass(App& app) {
    const std::uint64_t now = SDL_GetTicks();
    if (app.splatLoad.valid()) {
        SDL_PumpEvents();
        const bool pressQueued = SDL_HasEvent(SDL_EVENT_MOUSE_BUTTON_DOWN) || SDL_HasEvent(SDL_EVENT_FINGER_DOWN);
        if (app.splatLoad.wait_for(std::chrono::seconds(0)) == std::future_status::ready ||
            splatFramesWanted(app.game, now, app.startTicks, pressQueued))
            takeSplatLoad(app);
    }
    int winW = 0;
    int winH = 0;
    SDL_GetWindowSize(app.window, &winW, &winH);
    playFrame(app.game, now, winW, winH, SDL_GetWindowFlags(app.window));
    SDL_Delay(kFrameDelayMs);
}

void shutDown(App& app) {
    Game& g = app.game;
    takeSplatLoad(app);  // a game ended at once still reports a missing animation
    saveGame(g.points, g.helperCount, g.speedUpgrades);  // after the writer's queued saves
    stopSaveWriter();
    releaseSpriteCache(g.sprites);  // made while drawing, after everything start-up made
    for (const GifFrame& frame : g.splatFrames)
        if (frame.texture) SDL_DestroyTexture(frame.texture);
    g.splatFrames.clear();
    SDL_DestroyTexture(g.bobIdleTexture);
    SDL_DestroyTexture(g.bobEatTexture);
    g.bobIdleTexture = g.bobEatTexture = nullptr;
    clearTextCache();
    SDL_DestroyRenderer(gRenderer);
    gRenderer = nullptr;
    SDL_DestroyWindow(app.window);
    app.window = nullptr;
    closeFontAndQuit();
}
