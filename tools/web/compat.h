/* Forced into every C file of the web libraries' build (-include), for
 * Debian 12's emscripten 3.1.6, which is older than SDL 3.2 expects:
 * - SDL declares the JavaScript helpers its EM_JS code calls with
 *   EM_JS_DEPS, which 3.1.6 does not have; here it declares nothing, and the
 *   game's link asks for those helpers instead
 *   (-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE, see web.cmake);
 * - SDL3_image's IMG.c calls malloc and free after including only
 *   <emscripten.h>, which in 3.1.6 does not include <stdlib.h>.
 * Newer emscriptens define EM_JS_DEPS themselves and keep theirs.
 *
 * And, for any emscripten, when SDL3 is built for WebAssembly SIMD
 * (-msimd128 -msse4.1, tools/web/setup-deps.sh): SDL's SSE paths (its
 * alpha-blending blits, fills and copies) are written with the SSE
 * intrinsics, which emscripten translates into WebAssembly SIMD, but
 * SDL_intrin.h offers them only to x86 targets. Here they are offered to
 * this one too, up to the SSE4.1 the build asks for; which path runs is
 * still SDL's choice, by the CPU features the game's link reports
 * (tools/web/web.cmake). */
#ifndef PELTERWICK_WEB_COMPAT_H
#define PELTERWICK_WEB_COMPAT_H

#include <stdlib.h>
#include <emscripten/em_js.h>

#ifndef EM_JS_DEPS
#define EM_JS_DEPS(tag, deps) extern int __em_js_deps_dummy_##tag
#endif

#if defined(__wasm_simd128__) && defined(__SSE4_1__)
#include <smmintrin.h>
#define SDL_SSE_INTRINSICS 1
#define SDL_SSE2_INTRINSICS 1
#define SDL_SSE3_INTRINSICS 1
#define SDL_SSE4_1_INTRINSICS 1
#endif

#endif
