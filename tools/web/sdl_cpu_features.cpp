// SDL's CPU features in the page. SDL reads none under emscripten: every
// SDL_HasSSE... says no, and SDL's SSE paths (built into the web SDL3 as
// WebAssembly SIMD, see compat.h) would never run. The game's link sends
// SDL's own questions here instead (--wrap, tools/web/web.cmake): the page
// runs WebAssembly SIMD, which gives what SSE up to 4.1 does.
extern "C" {

bool __wrap_SDL_HasSSE(void) { return true; }
bool __wrap_SDL_HasSSE2(void) { return true; }
bool __wrap_SDL_HasSSE3(void) { return true; }
bool __wrap_SDL_HasSSE41(void) { return true; }

}
