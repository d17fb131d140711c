// This same program started anew, in the browser: a page starts no program.
// See own_program_posix.h.
#include "platform/own_program_posix.h"

pid_t startOwnProgram(const OwnProgramStart&) { return -1; }
