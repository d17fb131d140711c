// What each system gives the console (console.cpp) below console.h:
// console_posix.cpp, console_windows.cpp and console_web.cpp.
#pragma once

// Whether a write to the process's standard streams can keep its caller
// waiting (a pipe, a terminal): not in the browser, whose console takes
// every line at once.
bool consoleMayWait();

// Calls the three around every fork of the process: prepare before it in
// the forking thread, parent after it there, child in the new process.
// Nothing where processes are not forked.
void aroundForks(void (*prepare)(), void (*parent)(), void (*child)());

// Whether SDL, left to itself, writes its messages to standard error.
bool sdlWritesToStandardError();
