// The console on Linux and other POSIX systems: writes to a pipe or a
// terminal can wait, forks are seen, and SDL writes its own messages to
// standard error. See console_parts.h.
#include "platform/console_parts.h"

#include <pthread.h>

bool consoleMayWait() { return true; }

void aroundForks(void (*prepare)(), void (*parent)(), void (*child)()) { ::pthread_atfork(prepare, parent, child); }

bool sdlWritesToStandardError() { return true; }
