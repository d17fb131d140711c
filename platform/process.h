// The game's own process: the signals that end it (each turned into an
// orderly end with the last save), standard streams that are always open and
// a closed pipe that never ends the game, its exit code, where it finds its
// asset files, and its environment. process_posix.cpp (Linux, the BSDs, and
// the web page, where nothing sends signals) and process_windows.cpp (where
// the console's close, Ctrl+C, Ctrl+Break, logoff and shutdown are the end
// signals) implement it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// A process as the platform numbers it; -1 for none.
using ProcessId = std::int64_t;

// This process's id.
ProcessId currentProcessId();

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

// Asks the game to end as an end signal does; any thread may call it.
void requestEnd();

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

// The value of the environment variable name as a path, decoded as the system
// encodes its environment; nothing when it is not set (set but empty is an
// empty path).
std::optional<std::filesystem::path> pathFromEnvironment(const char* name);

// The user's home folder where HOME is not set: on Windows the profile folder
// (USERPROFILE), since the working folder is often the game's own, read-only
// one there; nothing on systems where HOME is always the home.
std::optional<std::filesystem::path> homeWhereUnset();

// Sets the environment variable name to value (UTF-8; empty stays set and
// empty), or removes it, in this process and for what it starts.
void setEnvironment(const char* name, const char* value);
void unsetEnvironment(const char* name);
