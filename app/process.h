// What the game sets up in its own process before anything else: standard
// streams that are always open, a closed pipe that never ends the game, and
// a hang-up that ends it as closing the window does.
#pragma once

// Puts /dev/null on each of standard input, output and error that is closed,
// so that no file the game opens later takes its number and receives console
// lines, and ignores SIGPIPE, so that a console line written to a pipe
// nobody reads any more fails (and is dropped) instead of ending the game.
void guardStandardStreams();

// From now on SIGHUP (the terminal the game was started from is closed) is a
// request to end the game, seen by takeHangUp; the signal handler only sets
// a flag. A SIGHUP that the game was started ignoring (nohup) stays ignored.
void catchHangUp();

// True when a SIGHUP has arrived since the last call, false otherwise.
bool takeHangUp();
