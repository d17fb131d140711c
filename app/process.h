// What the game sets up in its own process before anything else: the signals
// that end it (each turned into an orderly end with the last save), standard
// streams that are always open, and a closed pipe that never ends the game;
// and where it finds its asset files. process_posix.cpp and
// process_windows.cpp (where the console's close, Ctrl+C, Ctrl+Break, logoff
// and shutdown are the end signals) implement it.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <string>

// From now on SIGTERM, SIGINT and SIGHUP are requests to end the game, seen
// by takeEndRequest: the handler only sets a flag, and the game ends the way
// closing the window does, with its last save. The first call in main, so
// that a signal at any moment of start-up is answered in order. A signal the
// game was started ignoring (nohup) stays ignored. A process the game forks
// (the drawing-device probe) is ended by these signals as usual.
void catchEndSignals();

// Gives the end signals back their default action, which ends the process
// at once: for a game that could not start and only waits (the message box
// of a second copy). False when one of them has arrived already, in which
// case the caller ends at once.
bool releaseEndSignals();

// True when an end signal has arrived since the last call.
bool takeEndRequest();

// Puts /dev/null on each of standard input, output and error that is closed,
// so that no file the game opens later takes its number and receives console
// lines, and ignores SIGPIPE, so that a console line written to a pipe
// nobody reads any more fails (and is dropped) instead of ending the game.
void guardStandardStreams();

// The exit code of a game that started: 0, or 1 when its last save failed.
int exitCodeAfterLastSave(bool lastSaveWorked);

// The name to open one of the game's asset files by: the bare name, in the
// working folder, on POSIX systems; on Windows the file beside the game's
// executable, whatever folder the game was started from.
std::string assetFile(const char* name);

// The longest the frame loop waits for an event, instead of its usual pause,
// after a pass whose frame could not be seen (the window minimised or
// hidden); 0 where the usual pause stays. On Windows each pass asks the
// system for its messages and sleeps through it (under Wine, calls to the
// Wine server each time), so there an unseen game waits longer between
// passes, and an event (the window shown again) ends the wait at once. The
// next pass plays the time between in the world's steps (playFrame), so the
// game plays on at its pace.
std::uint32_t unseenPassWaitMs();

// Makes lastSave run when the user's session ends (logoff, shutdown) while
// the window is open, before the system ends the process: on Windows, where
// the window's WM_ENDSESSION is the last the game hears before that. Nothing
// elsewhere: the end of a session comes as SIGTERM or SIGHUP there. Call it
// once the window has its renderer (which may make the window anew).
void saveWhenSessionEnds(SDL_Window* window, std::function<void()> lastSave);
