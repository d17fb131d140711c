/* Forced into every C file of the web libraries' build (-include), for
 * Debian 12's emscripten 3.1.6, which is older than SDL 3.2 expects:
 * - SDL declares the JavaScript helpers its EM_JS code calls with
 *   EM_JS_DEPS, which 3.1.6 does not have; here it declares nothing, and the
 *   game's link asks for those helpers instead
 *   (-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE, see web.cmake);
 * - SDL3_image's IMG.c calls malloc and free after including only
 *   <emscripten.h>, which in 3.1.6 does not include <stdlib.h>.
 * Newer emscriptens define EM_JS_DEPS themselves and keep theirs. */
#ifndef PELTERWICK_WEB_COMPAT_H
#define PELTERWICK_WEB_COMPAT_H

#include <stdlib.h>
#include <emscripten/em_js.h>

#ifndef EM_JS_DEPS
#define EM_JS_DEPS(tag, deps) extern int __em_js_deps_dummy_##tag
#endif

#endif
