// Shared test helpers: a headless SDL with the software renderer and the
// real font, pixel reads, captured console streams, scratch directories.
#pragma once

#include "app/frame.h"
#include "platform/process.h"
#include "render/pictures.h"
#include "save/save_file.h"
#include "ui/layout.h"
#include "world/game.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

// Brings up SDL (dummy video, software renderer), SDL_ttf and the real font
// at size 18 into gRenderer and gFont, in a window of the given size, with an
// empty event queue; tears
// everything down, the text cache included, at the end of the test.
class HeadlessSdl : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Recreates window and renderer at another size.
    void resize(int w, int h);

    SDL_Window* window = nullptr;
    int winW = 960;
    int winH = 540;
    FadeRuns runs;  // what the frames drawn here composite fading tomatoes in
};

// Empties SDL's event queue, window events of the dummy driver included.
void flushEvents();

// Queues a mouse button event at window coordinates: a left press by a real
// mouse unless told otherwise.
void pushMouse(float x, float y, Uint8 button = SDL_BUTTON_LEFT, SDL_MouseID which = 0,
               SDL_EventType type = SDL_EVENT_MOUSE_BUTTON_DOWN);

// The layout's window and Bob fields for the 960 x 540 start window.
Layout startLayout();

// Where a click on the button lands: its centre.
SDL_FPoint centreOf(const Button& b);

// The buttons of the 960 x 540 start window, where clicks on them land.
struct StartButtons {
    SDL_FPoint save, saves, shop;              // the top buttons
    SDL_FPoint slot2, slot3, newSave;          // in the save-slot panel
    SDL_FPoint hireKid, moreKids, speedUp;     // in the shop
};
StartButtons startButtons();

// A blended texture of one colour, w x h, standing in for a picture.
SDL_Texture* solidTexture(SDL_Color c, int w = 16, int h = 9);

// The whole render target, as an ARGB8888 surface the caller frees;
// nullptr (with a test failure) when it cannot be read.
SDL_Surface* readScreen();

// Every pixel of the render target, row after row, as ARGB words.
std::vector<Uint32> screenPixels();

// Reads one pixel of the current render target.
SDL_Color readPixel(int x, int y);

// Fills the render target with a colour.
void clearTo(SDL_Color c);

bool sameColor(SDL_Color a, SDL_Color b);
std::string colorText(SDL_Color c);

// Captures std::cout or std::cerr while alive.
class StreamCapture {
public:
    explicit StreamCapture(std::ostream& stream);
    ~StreamCapture();
    std::string text() const { return buffer_.str(); }

private:
    std::ostream& stream_;
    std::streambuf* old_;
    std::ostringstream buffer_;
};

// A fresh directory used as HOME for the length of a test; the old HOME comes
// back afterwards.
class ScratchHome {
public:
    // base: where the directory is made; the system's temporary folder by default.
    explicit ScratchHome(const std::filesystem::path& base = std::filesystem::temp_directory_path());
    ~ScratchHome();
    const std::filesystem::path& path() const { return dir_; }
    std::filesystem::path saveDir() const { return dir_ / ".config" / "Pelterwick"; }

private:
    std::filesystem::path dir_;
    std::string oldHome_;
    bool hadHome_ = false;
};

// Whether this system lets the tests make symbolic links (Wine makes none).
bool symbolicLinksWork();

std::string readFile(const std::filesystem::path& p);
// The file as a text-mode read gives it: CR LF line ends as '\n' on Windows.
std::string readTextFile(const std::filesystem::path& p);
// The same, or nothing when the file cannot be opened.
std::optional<std::string> tryReadTextFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& text);

// A game as main() has it right after start-up at startTicks, without the
// splat animation's timing.
Game freshGame(std::uint64_t startTicks = 0);

// The tomatoes' update as a frame makes it: Bob in the frame's layout, a
// point added and printed for each tomato that scores, Bob's eating time set
// from what happened. True when a tomato scored.
bool updateTomatoesOf(Game& g, std::uint64_t now, float dt, const Layout& layout);

// The tomatoes drawn as a frame draws them, after the tomatoes' part of its
// preparing step: the layer of settled misses and the pre-faded copies.
void drawTomatoesPrepared(const std::vector<Tomato>& tomatoes, Pictures& pictures, FadeRuns& runs,
                          std::uint64_t now, int winW, float scale = 1.0f);

// A frame as the loop plays it, at now in a window winW x winH logical
// pixels: updated, prepared and drawn into gRenderer, not presented, so
// that a test can look at its pixels.
FrameStep updateAndDraw(Game& g, Saves& saves, Pictures& pictures, FadeRuns& runs, std::uint64_t now, int winW,
                        int winH, const WindowScale& scale = {});

// Pictures without a single texture, for frames whose drawing is not looked at.
Pictures& blankPictures();

// Stand-in splat frames for pictures, each shown for delayMs, with their
// timing in g for the world's update: one delay per frame, as a load makes.
void useSplatFrames(Game& g, Pictures& pictures, std::vector<SDL_Texture*> frames, int delayMs);

// A tomato in a chosen state, for drawing tests: centred at (x, y) and aimed
// there, its flight over unless it is Flying, showing frameIndex; a miss
// when phase is Landed.
Tomato tomatoAt(float x, float y, TomatoPhase phase, int frameIndex = 0);

// A miss settled where it landed: its animation of frameCount frames is over.
Tomato settledMiss(float x, float y, int frameCount);

// A hit on Bob, showing frameIndex, fading since fadeStartedAt; its frame
// began at frameStartedAt.
Tomato fadingHit(float x, float y, int frameIndex, std::uint64_t fadeStartedAt, std::uint64_t frameStartedAt = 0);

// HeadlessSdl with the game's real pictures from the working folder (Bob's
// two PNGs and the splat animation) in pics, a fresh game whose splat
// timing follows them, and the number of splat frames; a fatal failure when
// a picture cannot be loaded. The pictures are released at the end.
class GamePicturesSdl : public HeadlessSdl {
protected:
    void SetUp() override;
    void TearDown() override;

    Saves saves;
    Game g = freshGame(0);
    Pictures pics;
    int frames = 0;  // in the splat animation
};
