// Start-up, the loop's pass and shutdown, each step in its fixed order.
#include "app/app.h"

#include "app/device_probe.h"
#include "app/frame.h"
#include "app/renderer_choice.h"
#include "platform/box_process.h"
#include "platform/console.h"
#include "platform/frames.h"
#include "platform/process.h"
#include "render/display_scale.h"
#include "render/renderer.h"
#include "render/text.h"
#include "save/save_file.h"
#include "save/save_lock.h"
#include "save/save_writer.h"
#include "world/kids.h"

#include <SDL3_image/SDL_image.h>
#include <SDL3_ttf/SDL_ttf.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace {

constexpr const char* kFontFile = "ComicNeue-Regular.otf";
constexpr const char* kWindowTitle = "Pelterwick";
// Drawn at the device's resolution where the platform can (Wayland,
// macOS); elsewhere the window's pixels are the device's anyway.
constexpr SDL_WindowFlags kWindowFlags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
constexpr const char* kBobIdleFile = "bobidle.png";
constexpr const char* kBobEatFile = "bobeat.png";
constexpr const char* kSplatFile = "tomato-splat.gif";
constexpr const char* kAlreadyRunning = "Pelterwick is already running.";
// The browser's video driver, whose window is the page's canvas, sized by the page.
constexpr std::string_view kPageSizedVideoDriver = "emscripten";
constexpr const char* kDisplayGone = "The connection to the display is gone: the game ends with its last save.";
// A window with any of these shows none of its pixels: its frames are not drawn.
constexpr SDL_WindowFlags kUnseenWindowFlags =
    SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN | SDL_WINDOW_OCCLUDED;

// One 32-bit value from the platform's random source, read once: the
// standard library's default one ("default" with libstdc++; libc++, as in
// the browser, knows it only as "/dev/urandom").
std::uint32_t randomSeed() {
    std::random_device source;
    return source();
}

// A start-up step failed: its line (the prefix and SDL's error text),
// everything made so far released, and false for startUp to return.
bool failStartUp(App& app, const std::string& prefix) {
    writeLine(std::cerr, prefix + SDL_GetError());
    releaseAll(app);
    return false;
}

// Makes Bob's two textures from their decoded pictures; on failure writes
// the start-up line with SDL's error of the last failed step.
bool takeBobPictures(App& app) {
    DecodedBob bob = app.loads.bob.get();
    std::string error = bob.error;
    const auto textureOf = [&](const SurfacePtr& picture) -> SDL_Texture* {
        if (!picture) return nullptr;
        SDL_Texture* texture = SDL_CreateTextureFromSurface(gRenderer, picture.get());
        if (!texture) error = SDL_GetError();
        return texture;
    };
    app.pictures.bobIdleTexture = textureOf(bob.idle);
    app.pictures.bobEatTexture = textureOf(bob.eat);
    if (app.pictures.bobIdleTexture && app.pictures.bobEatTexture) return true;
    writeLine(std::cerr, "Could not load Bob's images: " + error);
    return false;
}

// The box of a copy that does not start: the same words as its line, an OK
// button, waiting until it is closed. Without a display it fails at once.
void showAlreadyRunningBox() {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, kWindowTitle, kAlreadyRunning, nullptr);
    SDL_Quit();
}

// Says that another game holds the save folder: on stderr, and in a box
// where a display can show one. An end signal meanwhile ends the box with
// the copy, and one that came already leaves no box to show.
void reportAlreadyRunning() {
    writeLine(std::cerr, kAlreadyRunning);
    showBoxUntilClosed(showAlreadyRunningBox);
}

}  // namespace

void runMessageBoxIfAsked() {
    if (!takeBoxRole()) return;
    SDL_SetAppMetadata(kWindowTitle, PELTERWICK_VERSION, PELTERWICK_APP_ID);
    showAlreadyRunningBox();
    std::_Exit(0);
}

bool startUp(App& app) {
    // Before anything of SDL's: every window of the game, the message box
    // included, carries this id (the Wayland app id and the X11 class), the
    // name of the game's desktop entry.
    SDL_SetAppMetadata(kWindowTitle, PELTERWICK_VERSION, PELTERWICK_APP_ID);
    // The game's own handlers of SIGTERM and SIGINT (catchEndSignals, first
    // in main) stay in place: SDL installs none of its own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    guardStandardStreams();
    sendSdlMessagesToConsole();  // SDL's own lines never make the game wait either
    // Before anything that shows a window or touches a save. Where the folder
    // cannot be locked at all, the game runs without the lock.
    if (lockSaveFolder(app.saves.disk.folderLock).outcome == LockOutcome::HeldElsewhere) {
        reportAlreadyRunning();
        return false;
    }
    // Which device SDL's default renderer would draw with: remembered from
    // an earlier start, or asked by a process of its own while start-up goes
    // on.
    std::optional<DrawingDevice> knownDevice;
    DeviceProbe probe;
    if (!playerNamedRenderer()) {
        knownDevice = rememberedDevice();
        probe = startDeviceProbe(!knownDevice);
    }
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        writeLine(std::cerr, std::string("SDL error: ") + SDL_GetError());
        return false;  // nothing made yet
    }
    app.sdlStarted = true;
    // The pictures are decoded on threads of their own while the window and
    // the renderer are made: after SDL_Init, which sets up what SDL's calls
    // on any thread rely on.
    app.loads = startPictureLoads(assetFile(kBobIdleFile).c_str(), assetFile(kBobEatFile).c_str(),
                                  assetFile(kSplatFile).c_str());
    if (!TTF_Init()) return failStartUp(app, "SDL_ttf error: ");
    app.ttfStarted = true;
    gFont = TTF_OpenFont(assetFile(kFontFile).c_str(), kFontPointSize);
    if (!gFont) return failStartUp(app, "Could not open Comic Neue font: ");
    // The start size in logical pixels, in the window's units on the display
    // it opens on.
    const float openingScale = SDL_GetDisplayContentScale(SDL_GetPrimaryDisplay());
    const SDL_Point size = initialWindowSize(app.logicalSize, openingScale);
    app.window = SDL_CreateWindow(kWindowTitle, size.x, size.y, kWindowFlags);
    if (!app.window) return failStartUp(app, "");
    // Fitted to that scale already: the first pass re-sizes the window only
    // if it opened on a display of another scale, never undoing a size the
    // player or the window manager gave it before that pass.
    app.fittedScale = openingScale;
    if (!knownDevice) knownDevice = awaitDeviceProbe(probe);
    gRenderer = createGameRenderer(app.window, knownDevice);
    if (!gRenderer) return failStartUp(app, "");
    SDL_SetRenderDrawBlendMode(gRenderer, SDL_BLENDMODE_BLEND);
    saveWhenSessionEnds(app.window, [&app] { saveGame(app.saves, app.game.progress); });
    endWhenDisplayGoes([&app] {
        writeLine(std::cerr, kDisplayGone);
        const bool saved = saveGame(app.saves, app.game.progress);
        stopSaveWriter(app.saves);
        return saved;
    });
    if (!takeBobPictures(app)) {
        releaseAll(app);
        return false;
    }
    // The splat frames are taken in once decoded, at the latest when the
    // first tomato needs them: the first frame does not wait for them.

    Game& g = app.game;
    g.rng.seed(randomSeed());
    g.progress = SaveData{};
    loadGame(app.saves, g.progress);
    app.startTicks = SDL_GetTicks();
    startGame(g, app.startTicks);
    return true;
}

bool splatFramesWanted(const Game& g, std::uint64_t now, std::uint64_t startTicks, bool pressQueued) {
    // No kid throws before kKidFirstThrowMs after play began.
    return !g.tomatoes.empty() || pressQueued || now - startTicks >= kKidFirstThrowMs;
}

void awaitSplatFrames(App& app) {
    if (!app.loads.splat.valid()) return;
    const DecodedAnimation decoded = app.loads.splat.get();
    app.game.splatDelays.clear();
    makeSplatFrames(gRenderer, kSplatFile, decoded.animation.get(), decoded.error, app.pictures.splatFrames,
                    app.game.splatDelays);
}

bool windowCanBeSeen(SDL_WindowFlags flags) {
    return (flags & kUnseenWindowFlags) == 0;
}

bool playFrame(Game& g, Saves& saves, Pictures& pictures, FadeRuns& runs, std::uint64_t now, int winW, int winH,
               SDL_WindowFlags flags, const WindowScale& scale) {
    const bool seen = windowCanBeSeen(flags);
    if (!seen)
        while (now > g.lastTicks + kMaxStepMs) updateFrame(g, saves, g.lastTicks + kMaxStepMs, winW, winH, scale);
    const FrameStep frame = updateFrame(g, saves, now, winW, winH, scale);
    if (!seen) return false;
    prepareFrame(pictures, g, frame);
    drawFrame(g, pictures, runs, frame);
    presentFrame(gRenderer);
    return true;
}

SDL_Point followDisplayScale(App& app, const WindowScale& scale) {
    int units[2] = {0, 0};
    SDL_GetWindowSize(app.window, &units[0], &units[1]);
    // In the browser the page sizes the canvas (it fills the browser window)
    // and SDL keeps its pixels at that size times the device pixel ratio:
    // the window is always fitted to its scale. Asked for another size, SDL
    // would set the canvas's pixels to it, stretched until the next resize.
    const char* videoDriver = SDL_GetCurrentVideoDriver();
    if (videoDriver && std::string_view(videoDriver) == kPageSizedVideoDriver) app.fittedScale = scale.displayScale;
    if (scale.displayScale != app.fittedScale) {
        // A new scale (the window moved to another display, or the player
        // changed the setting): the window keeps its size in logical pixels.
        app.fittedScale = scale.displayScale;
        const SDL_Point want = windowSizeFor(app.logicalSize, scale);
        if (want.x != units[0] || want.y != units[1]) SDL_SetWindowSize(app.window, want.x, want.y);
        return app.logicalSize;
    }
    app.logicalSize = SDL_Point{windowUnitsToLogical(units[0], scale), windowUnitsToLogical(units[1], scale)};
    return app.logicalSize;
}

bool playFrame(App& app) {
    const std::uint64_t now = SDL_GetTicks();
    if (app.loads.splat.valid()) {
        SDL_PumpEvents();
        const bool pressQueued = SDL_HasEvent(SDL_EVENT_MOUSE_BUTTON_DOWN) || SDL_HasEvent(SDL_EVENT_FINGER_DOWN);
        if (app.loads.splat.wait_for(std::chrono::seconds(0)) == std::future_status::ready ||
            splatFramesWanted(app.game, now, app.startTicks, pressQueued))
            awaitSplatFrames(app);
    }
    const WindowScale scale = readWindowScale(app.window);
    const SDL_Point size = followDisplayScale(app, scale);
    playFrame(app.game, app.saves, app.pictures, app.runs, now, size.x, size.y, SDL_GetWindowFlags(app.window), scale);
    return app.game.running;
}

void releaseAll(App& app) {
    dropPictureLoads(app.loads);  // their SDL calls must not outlive SDL_Quit
    releaseRuns(app.runs);
    releasePictures(app.pictures);
    clearTextCache();
    if (gRenderer) SDL_DestroyRenderer(gRenderer);
    gRenderer = nullptr;
    if (app.window) SDL_DestroyWindow(app.window);
    app.window = nullptr;
    if (gFont) TTF_CloseFont(gFont);
    gFont = nullptr;
    if (app.ttfStarted) TTF_Quit();
    app.ttfStarted = false;
    if (app.sdlStarted) SDL_Quit();
    app.sdlStarted = false;
}

bool shutDown(App& app) {
    awaitSplatFrames(app);  // a game ended at once still reports a missing animation
    app.saves.disk.holderPatienceMs = kLastSaveHolderPatienceMs;
    const bool saved = saveGame(app.saves, app.game.progress);  // after the writer's queued saves
    stopSaveWriter(app.saves);
    releaseAll(app);
    return saved;
}
