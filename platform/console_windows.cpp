// The console on Windows: writes to a pipe or a console can wait; nothing is
// forked, and SDL sends its own messages to the debugger, not to standard
// error. See console_parts.h.
#include "platform/console_parts.h"

bool consoleMayWait() { return true; }

void aroundForks(void (*)(), void (*)(), void (*)()) {}

bool sdlWritesToStandardError() { return false; }
