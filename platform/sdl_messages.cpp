// SDL's own messages as console lines, where SDL would write them to
// standard error itself. See sendSdlMessagesToConsole in console.h.
#include "platform/console.h"
#include "platform/console_parts.h"

#include <SDL3/SDL_log.h>

#include <iostream>
#include <string>

namespace {

// The prefixes SDL's own output gives its messages.
const char* sdlPrefix(SDL_LogPriority priority) {
    switch (priority) {
    case SDL_LOG_PRIORITY_WARN: return "WARNING: ";
    case SDL_LOG_PRIORITY_ERROR:
    case SDL_LOG_PRIORITY_CRITICAL: return "ERROR: ";
    default: return "";
    }
}

void SDLCALL sdlMessage(void*, int, SDL_LogPriority priority, const char* message) {
    writeLine(std::cerr, std::string(sdlPrefix(priority)) + message);
}

}  // namespace

void sendSdlMessagesToConsole() {
    if (sdlWritesToStandardError()) SDL_SetLogOutputFunction(sdlMessage, nullptr);
}
