# The web game, included by CMakeLists.txt when building with emscripten
# (emcmake). The game links statically against the web SDL3, SDL3_image,
# SDL3_ttf and FreeType of tools/setup-deps.sh web and comes out in the game
# folder as pelterwick.html (tools/web/pack.sh ships it as index.html),
# pelterwick.js, pelterwick.wasm and pelterwick.data, the four assets
# preloaded at the root of the page's file system, which is the game's
# working directory.

set(PELTERWICK_WEB_DIR ${CMAKE_CURRENT_LIST_DIR})
# Memory the page starts with, in bytes; it may grow from there.
set(PELTERWICK_WEB_INITIAL_MEMORY 67108864)

# Saves report their failures by exceptions, which emscripten only catches
# when built for it, in every object and at the link.
target_compile_options(pelterwick_core PUBLIC -fexceptions)

set_target_properties(pelterwick PROPERTIES
  SUFFIX ".html"
  LINK_DEPENDS "${PELTERWICK_WEB_DIR}/shell.html;${PELTERWICK_WEB_DIR}/pre.js")
target_link_options(pelterwick PRIVATE
  -fexceptions
  # The bundled JavaScript optimizer of emscripten 3.1.6 breaks SDL's
  # JavaScript at -O2 and above: the link runs at -O1, the code it links
  # stays as the compile optimised it.
  -O1
  # The page is the game's own (tools/web/shell.html), kept as written: the
  # HTML minifier of 3.1.6 fails.
  "SHELL:--shell-file ${PELTERWICK_WEB_DIR}/shell.html"
  # The start behind the page's Web Lock, and the saves mirrored in the
  # browser's storage (see pre.js).
  "SHELL:--pre-js ${PELTERWICK_WEB_DIR}/pre.js"
  -sMINIFY_HTML=0
  -sENVIRONMENT=web
  -sINITIAL_MEMORY=${PELTERWICK_WEB_INITIAL_MEMORY}
  -sALLOW_MEMORY_GROWTH=1)

# SDL's SSE paths (its alpha-blending blits above all), built into the web
# SDL3 as WebAssembly SIMD (tools/setup-deps.sh web, compat.h), run where
# SDL finds the CPU has SSE; under emscripten it finds none, so its
# questions are answered by the game (sdl_cpu_features.cpp).
target_sources(pelterwick PRIVATE ${PELTERWICK_WEB_DIR}/sdl_cpu_features.cpp)
foreach(question SDL_HasSSE SDL_HasSSE2 SDL_HasSSE3 SDL_HasSSE41)
  target_link_options(pelterwick PRIVATE "LINKER:--wrap=${question}")
endforeach()

# The JavaScript helpers SDL's own JavaScript calls: emscriptens that have
# EM_JS_DEPS learn them from SDL itself; older ones (Debian 12's 3.1.6, see
# compat.h) are told here.
include(CheckCSourceCompiles)
check_c_source_compiles("#include <emscripten/em_js.h>
#ifndef EM_JS_DEPS
#error no EM_JS_DEPS
#endif
int main(void) { return 0; }" PELTERWICK_EMSCRIPTEN_HAS_JS_DEPS)
if(NOT PELTERWICK_EMSCRIPTEN_HAS_JS_DEPS)
  # From a file: the names begin with a dollar sign, which no shell keeps.
  target_link_options(pelterwick PRIVATE
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PELTERWICK_WEB_DIR}/sdl-js-helpers.json")
endif()

# The four assets, at the root of the page's file system under their bare
# names; a changed asset relinks the game.
foreach(asset ${PELTERWICK_ASSETS})
  get_filename_component(name ${asset} NAME)
  target_link_options(pelterwick PRIVATE "SHELL:--preload-file ${asset}@/${name}")
  set_property(TARGET pelterwick APPEND PROPERTY LINK_DEPENDS ${asset})
endforeach()

# The icon the page shows in its tab, beside the page.
add_custom_command(OUTPUT ${PELTERWICK_GAME_DIR}/pelterwick-64.png
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
          ${PELTERWICK_ASSETS_DIR}/pelterwick-64.png ${PELTERWICK_GAME_DIR}/pelterwick-64.png
  DEPENDS ${PELTERWICK_ASSETS_DIR}/pelterwick-64.png)
add_custom_target(pelterwick_web_icon ALL DEPENDS ${PELTERWICK_GAME_DIR}/pelterwick-64.png)

# The benchmark measures the desktop game.
set_target_properties(pelterwick_bench PROPERTIES EXCLUDE_FROM_ALL TRUE)
