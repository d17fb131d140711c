// The console in the browser: the page's console takes every line at once,
// and SDL's own messages go there as SDL writes them. See console_parts.h.
#include "platform/console_parts.h"

bool consoleMayWait() { return false; }

void aroundForks(void (*)(), void (*)(), void (*)()) {}

bool sdlWritesToStandardError() { return false; }
