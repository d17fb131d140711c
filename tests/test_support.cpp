/*
 * Builds a windowless SDL world for the tests and the helpers they share: pushed events, pixels
 * read back, scratch homes, files and ready-made tomatoes. The fixtures create the font, window
 * and renderer, and the drawing and pixel helpers work through the global gRenderer, so they need
 * a fixture's SetUp or the game's own start-up first. A frame runs through update, prepare and
 * draw in that order, and its result can then be read back from the renderer. Captured streams and
 * the HOME variable are put back by destructors.
 */
#include "test_support.h"

#include "app/frame.h"
#include "render/tomatoes_draw.h"

#include "world/tomatoes.h"

#include "render/renderer.h"
#include "render/text.h"
#include "save/save_path.h"

#include <SDL3_image/SDL_image.h>
#include <SDL3_ttf/SDL_ttf.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <iostream>
#include <iterator>
#include <random>
#include <system_error>

void HeadlessSdl::SetUp() {
    // Both hints are set before SDL_Init, which picks the video driver. Override priority makes
    // them win over environment variables of the same names.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    ASSERT_TRUE(TTF_Init()) << SDL_GetError();
    gFont = TTF_OpenFont(PELTERWICK_FONT_PATH, 18.0f);
    ASSERT_NE(gFont, nullptr) << SDL_GetError();
    resize(winW, winH);
    flushEvents();
}

// SetUp makes the first window through here too, when there is nothing to destroy yet. Runs and
// cached text go before the renderer, and the renderer before its window. SDL destroys a
// renderer's textures along with it, so textures a test made earlier must not be used after a
// resize.
void HeadlessSdl::resize(int w, int h) {
    releaseRuns(runs);
    clearTextCache();
    if (gRenderer) SDL_DestroyRenderer(gRenderer);
    if (window) SDL_DestroyWindow(window);
    winW = w;
    winH = h;
    window = SDL_CreateWindow("Pelterwick test", w, h, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    gRenderer = SDL_CreateRenderer(window, "software");
    ASSERT_NE(gRenderer, nullptr) << SDL_GetError();
    SDL_SetRenderDrawBlendMode(gRenderer, SDL_BLENDMODE_BLEND);
}

// Each handle is checked because SetUp may have stopped halfway. The globals are set to null so
// that the next test does not take them for live ones.
void HeadlessSdl::TearDown() {
    releaseRuns(runs);
    clearTextCache();
    if (gRenderer) SDL_DestroyRenderer(gRenderer);
    gRenderer = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    if (gFont) TTF_CloseFont(gFont);
    gFont = nullptr;
    TTF_Quit();
    SDL_Quit();
}

// Pumping first brings events still waiting in the video driver into the queue, so that the flush
// catches them as well.
void flushEvents() {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
}

void pushMouse(float x, float y, Uint8 button, SDL_MouseID which, SDL_EventType type) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    ASSERT_TRUE(SDL_PushEvent(&e)) << SDL_GetError();
}

// Bob's 672 by 378 is 0.7 of the 960 by 540 window each way. Fields not set here keep Layout's
// defaults.
Layout startLayout() {
    Layout l;
    l.winW = 960;
    l.winH = 540;
    l.bobW = 672;
    l.bobH = 378;
    l.bobY = 137;
    return l;
}

SDL_FPoint centreOf(const Button& b) { return SDL_FPoint{b.rect.x + 0.5f * b.rect.w, b.rect.y + 0.5f * b.rect.h}; }

StartButtons startButtons() {
    const Layout l = computeLayout(960, 540, false, false);
    // Matched to StartButtons by position alone: reordering its members without reordering this
    // list would swap the buttons silently.
    return StartButtons{centreOf(l.saveButton),     centreOf(l.savesButton),    centreOf(l.shopButton),
                        centreOf(l.slotButtons[1]), centreOf(l.slotButtons[2]), centreOf(l.newSaveButton),
                        centreOf(l.hireKidButton),  centreOf(l.moreKidsButton), centreOf(l.speedUpButton)};
}

// The texture has its own copy of the pixels, so the surface can go at once. Blending lets a
// colour with alpha below 255 show what lies under it. The texture is left to the caller.
SDL_Texture* solidTexture(SDL_Color c, int w, int h) {
    SDL_Surface* s = SDL_CreateSurface(w, h, SDL_PIXELFORMAT_RGBA32);
    SDL_FillSurfaceRect(s, nullptr, SDL_MapSurfaceRGBA(s, c.r, c.g, c.b, c.a));
    SDL_Texture* t = SDL_CreateTextureFromSurface(gRenderer, s);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_DestroySurface(s);
    return t;
}

// The caller destroys the surface. On failure the test is marked failed and null is returned;
// EXPECT is used because ASSERT cannot leave a function that returns a value.
SDL_Surface* readScreen() {
    SDL_Surface* read = SDL_RenderReadPixels(gRenderer, nullptr);
    EXPECT_NE(read, nullptr) << SDL_GetError();
    if (!read) return nullptr;
    SDL_Surface* argb = SDL_ConvertSurface(read, SDL_PIXELFORMAT_ARGB8888);
    SDL_DestroySurface(read);
    EXPECT_NE(argb, nullptr) << SDL_GetError();
    return argb;
}

std::vector<Uint32> screenPixels() {
    SDL_Surface* s = readScreen();
    if (!s) return {};
    std::vector<Uint32> pixels;
    pixels.reserve(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h));
    for (int y = 0; y < s->h; ++y) {
        // Rows are found by pitch, in bytes, since a surface may pad them; only the w real pixels
        // of each are copied.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        pixels.insert(pixels.end(), row, row + s->w);
    }
    SDL_DestroySurface(s);
    return pixels;
}

// Gives opaque black when nothing could be read, without failing the test.
SDL_Color readPixel(int x, int y) {
    SDL_Rect r{x, y, 1, 1};
    SDL_Surface* s = SDL_RenderReadPixels(gRenderer, &r);
    SDL_Color c{0, 0, 0, 0};
    if (s) {
        SDL_ReadSurfacePixel(s, 0, 0, &c.r, &c.g, &c.b, &c.a);
        SDL_DestroySurface(s);
    }
    c.a = 255;  // the target has no alpha channel
    return c;
}

void clearTo(SDL_Color c) {
    SDL_SetRenderDrawColor(gRenderer, c.r, c.g, c.b, c.a);
    SDL_RenderClear(gRenderer);
}

// Alpha is left out of the comparison.
bool sameColor(SDL_Color a, SDL_Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

std::string colorText(SDL_Color c) {
    std::string text = "(";  // appended piece by piece: g++ 12 misreads "(" + std::string at -O2
    text += std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
    return text;
}

// The stream must outlive the capture, and nested captures of one stream must end in reverse
// order, since each puts back the buffer it found.
StreamCapture::StreamCapture(std::ostream& stream) : stream_(stream), old_(stream.rdbuf()) {
    stream_.rdbuf(buffer_.rdbuf());
}

StreamCapture::~StreamCapture() { stream_.rdbuf(old_); }

ScratchHome::ScratchHome(const std::filesystem::path& base) {
    if (const char* h = std::getenv("HOME")) {
        // Kept apart from the text so that an unset HOME is unset again afterwards, not left as an
        // empty one.
        hadHome_ = true;
        oldHome_ = h;
    }
    std::random_device rd;
    dir_ = base / ("pelterwick-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    setEnvironment("HOME", dir_.string().c_str());
    activeSaveSlot = 1;
}

ScratchHome::~ScratchHome() {
    // A test may have taken the folder's permissions away, which would stop the removal. The error
    // code keeps a failure from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
    if (hadHome_)
        setEnvironment("HOME", oldHome_.c_str());
    else
        unsetEnvironment("HOME");
    activeSaveSlot = 1;
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A missing file reads as empty here; tryReadTextFile tells the two apart.
std::string readTextFile(const std::filesystem::path& p) { return tryReadTextFile(p).value_or(std::string{}); }

std::optional<std::string> tryReadTextFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    if (!in.is_open()) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

Game freshGame(std::uint64_t startTicks) {
    Game g;
    startGame(g, startTicks);
    return g;
}

bool updateTomatoesOf(Game& g, std::uint64_t now, float dt, const Layout& layout) {
    return updateTomatoesInFrame(g, now, dt, bobRect(g.bob.bobX, layout));
}

// Preparing and drawing get the same moment, width and scale, so the pictures made are the ones
// this drawing asks for.
void drawTomatoesPrepared(const std::vector<Tomato>& tomatoes, Pictures& pictures, FadeRuns& runs,
                          std::uint64_t now, int winW, float scale) {
    prepareTomatoSprites(pictures.sprites, pictures.splatFrames, tomatoes, now, winW, scale);
    drawTomatoes(tomatoes, pictures, runs, now, winW, scale);
}

FrameStep updateAndDraw(Game& g, Saves& saves, Pictures& pictures, FadeRuns& runs, std::uint64_t now, int winW,
                        int winH, const WindowScale& scale) {
    const FrameStep frame = updateFrame(g, saves, now, winW, winH, scale);
    prepareFrame(pictures, g, frame);
    drawFrame(g, pictures, runs, frame);
    return frame;
}

// One object for the whole program: what a test changes in it stays for later callers.
Pictures& blankPictures() {
    static Pictures blank;
    return blank;
}

void useSplatFrames(Game& g, Pictures& pictures, std::vector<SDL_Texture*> frames, int delayMs) {
    // The size is read before the frames are moved away. Three frames at 50 ms give the delays 50,
    // 50, 50, one for each frame.
    g.splatDelays.assign(frames.size(), delayMs);
    pictures.splatFrames = std::move(frames);
}

// Position and target are the same, so the tomato has no way left to go. Only a landed one counts
// as a miss, and only a flying one starts with progress 0.
Tomato tomatoAt(float x, float y, TomatoPhase phase, int frameIndex) {
    Tomato t;
    t.posX = t.targetX = x;
    t.posY = t.targetY = y;
    t.phase = phase;
    t.missed = phase == TomatoPhase::Landed;
    t.progress = phase == TomatoPhase::Flying ? 0.0f : 1.0f;
    t.frameIndex = frameIndex;
    return t;
}

// Stands on the last frame: with 14 frames that is index 13.
Tomato settledMiss(float x, float y, int frameCount) {
    Tomato t = tomatoAt(x, y, TomatoPhase::Landed, frameCount - 1);
    t.animDone = true;
    return t;
}

Tomato fadingHit(float x, float y, int frameIndex, std::uint64_t fadeStartedAt, std::uint64_t frameStartedAt) {
    Tomato t = tomatoAt(x, y, TomatoPhase::Fading, frameIndex);
    t.fadeStartedAt = fadeStartedAt;
    t.frameStartedAt = frameStartedAt;
    return t;
}

void GamePicturesSdl::SetUp() {
    HeadlessSdl::SetUp();
    // An ASSERT that fails in the base SetUp leaves only that function, so the failure has to be
    // looked for here before the renderer is used.
    if (HasFatalFailure()) return;
    pics.bobIdleTexture = IMG_LoadTexture(gRenderer, "bobidle.png");
    pics.bobEatTexture = IMG_LoadTexture(gRenderer, "bobeat.png");
    ASSERT_NE(pics.bobIdleTexture, nullptr) << SDL_GetError();
    ASSERT_NE(pics.bobEatTexture, nullptr) << SDL_GetError();
    loadSplatFrames(gRenderer, "tomato-splat.gif", pics.splatFrames, g.splatDelays);
    ASSERT_GT(pics.splatFrames.size(), 1u);
    frames = static_cast<int>(pics.splatFrames.size());
}

void GamePicturesSdl::TearDown() {
    // The pictures go while the renderer that made them still exists.
    releasePictures(pics);
    HeadlessSdl::TearDown();
}

// Tried once and remembered. The first call makes a scratch home, which also sets activeSaveSlot
// back to 1. The link points at nothing, so symlink_status is used, which looks at the link itself
// and not at its target.
bool symbolicLinksWork() {
    static const bool work = [] {
        ScratchHome probe;
        std::error_code ec;
        std::filesystem::create_symlink("nowhere", probe.path() / "link", ec);
        return !ec && std::filesystem::is_symlink(std::filesystem::symlink_status(probe.path() / "link", ec));
    }();
    return work;
}
