// Which renderer the game draws with. SDL's default renderer, unless the
// device behind it draws on the CPU (Mesa's llvmpipe and its kin): there
// SDL's own software renderer draws this game several times faster, so the
// game takes that one instead. A player who names a renderer
// (SDL_RENDER_DRIVER) always gets it.
#pragma once

#include <SDL3/SDL.h>

#include <optional>
#include <string>
#include <string_view>

// The device a renderer draws with, as its driver names it.
struct DrawingDevice {
    std::string renderer;  // SDL's renderer name: "opengl", "vulkan", "software", ...
    std::string vendor;    // GL_VENDOR; empty where there is none
    std::string device;    // GL_RENDERER or the Vulkan device's name; empty when unknown
};

// The choice: true when d rasterizes on the CPU (an OpenGL renderer on
// Mesa's llvmpipe, softpipe or swrast, zink on llvmpipe, SwiftShader,
// Microsoft's Basic Render Driver, Vulkan on lavapipe), so that SDL's
// software renderer draws the game faster. A device whose name is unknown
// counts as a real GPU, and the software renderer is not replaced by itself.
bool wantsSoftwareRenderer(const DrawingDevice& d);

// Whether SDL's software renderer presents its picture through a texture of
// a GPU renderer (SDL's framebuffer acceleration) rather than the window's
// own framebuffer, for this video driver and SDL_FRAMEBUFFER_ACCELERATION
// hint (nullptr when unset). Never in the browser, whose software renderer
// puts its picture into a 2D canvas.
bool presentsThroughTexture(std::string_view videoDriver, const char* accelerationHint);

// Whether the game asks this renderer, on this video driver, for vertical
// sync. Everywhere the display's refresh can pace the presents, yes; not
// for the software renderer on the window's own framebuffer, where SDL
// could only imitate vsync with a timer: that would cap the game at the
// refresh rate without removing a single tear. Never in the browser: its
// animation frames pace the game already, and SDL's imitation there would
// spin the page's one thread until the next refresh, every frame.
bool wantsVSync(std::string_view videoDriver, std::string_view rendererName, bool throughTexture);

// Asks a renderer which device it draws with. Its GL context must be current
// (it is right after SDL_CreateRenderer).
DrawingDevice askDrawingDevice(SDL_Renderer* renderer);

// True when the player named a renderer (SDL_RENDER_DRIVER): the game then
// leaves the choice to SDL.
bool playerNamedRenderer();

// Creates the game's renderer for the window. With the device behind SDL's
// default renderer already known, takes the software renderer straight
// away where that device draws on the CPU; otherwise creates the default
// renderer, asks it, and replaces it with the software renderer when it
// draws on the CPU, before anything is loaded into it. Falls back to SDL's
// default renderer whenever the software one cannot be made, and asks for
// vsync where wantsVSync says so. nullptr only when no renderer at all can
// be made (SDL_GetError says why).
SDL_Renderer* createGameRenderer(SDL_Window* window, const std::optional<DrawingDevice>& known);
