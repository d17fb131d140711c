// Who drives the game's frames, and the last word before the player's
// session ends. On the desktop the game's own loop runs a pass, then pauses;
// in the browser the page's frames (requestAnimationFrame) each run one pass,
// which the browser paces, and a page is never quit, only left.
// frames_posix.cpp, frames_windows.cpp and frames_web.cpp implement it.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>

// The longest wait between two passes on Windows while no window of the
// game can be seen: a minimised game took 1.2% of a core under Wine with 8 ms
// pauses, 0.6% with these. An event (the window restored) ends it at once.
inline constexpr std::uint32_t kUnseenPassWaitMs = 200;

// Runs pass once a frame while it returns true, pausing pauseMs after each
// on the desktop, and returns true once it has returned false. On Windows,
// while none of the game's windows can be seen (minimised, hidden, covered),
// it waits for an event instead, at most kUnseenPassWaitMs: each pass costs
// the system a few calls there (under Wine, calls to its server), and the
// game's pass plays the time between in the world's own steps. In the
// browser it hands pass to the page's frames and returns false at once: the
// game lives on with the page, and there is nothing to end.
bool runFrames(const std::function<bool()>& pass, std::uint32_t pauseMs);

// Shows the frame drawn into renderer. On the desktop, SDL_RenderPresent.
// In the browser, where SDL's software renderer draws into the page's 2D
// canvas, only the bands of rows that changed since the frame shown before
// go to the canvas, and a frame the same as that one goes nowhere, so the
// browser has nothing to composite again; whatever clears the canvas (a new
// size, a lost context) has the next frame shown whole. Other renderers
// present as SDL does.
void presentFrame(SDL_Renderer* renderer);

// Makes lastSave run when the player's session ends while the window is open,
// before the system ends the process: on Windows at the window's
// WM_ENDSESSION (logoff, shutdown), the last the game hears before that; in
// the browser whenever the page is hidden for leaving (pagehide), since it
// may be gone next. Nothing elsewhere: the end of a session comes as SIGTERM
// or SIGHUP there. Call it once the window has its renderer (which may make
// the window anew).
void saveWhenSessionEnds(SDL_Window* window, std::function<void()> lastSave);

// Makes lastSave run when the connection to the display breaks (the X server
// ends, or kills the game's connection), which SDL cannot live on from;
// then the process ends at once, with exit code 0 when lastSave returned
// true, else 1, calling nothing of SDL's again. On X11 only: a Wayland
// compositor that goes away ends the game as a quit request does, and
// elsewhere the display does not go away under a running game. Call it
// once the window is open.
void endWhenDisplayGoes(std::function<bool()> lastSave);
