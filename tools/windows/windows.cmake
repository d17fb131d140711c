# The Windows build's own parts, included from CMakeLists.txt when building
# for Windows (tools/windows/toolchain-mingw64.cmake): the executable's
# resources (icon, version information, manifest), a GUI executable that
# opens no console window, and the folder the player's zip holds, as
# `cmake --install` lays it out (tools/windows/pack.sh adds the DLLs and
# zips it).
enable_language(RC)

set(PELTERWICK_WINDOWS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PELTERWICK_WINDOWS_GEN ${CMAKE_BINARY_DIR}/windows)
find_program(PELTERWICK_BASH bash REQUIRED)

# The icon, every size of the game's icon in one .ico.
set(PELTERWICK_ICON_PNGS
  ${PROJECT_SOURCE_DIR}/assets/pelterwick-48.png
  ${PROJECT_SOURCE_DIR}/assets/pelterwick-64.png
  ${PROJECT_SOURCE_DIR}/assets/pelterwick-128.png
  ${PROJECT_SOURCE_DIR}/assets/pelterwick.png)
set(PELTERWICK_ICO ${PELTERWICK_WINDOWS_GEN}/pelterwick.ico)
add_custom_command(OUTPUT ${PELTERWICK_ICO}
  COMMAND ${PELTERWICK_BASH} ${PELTERWICK_WINDOWS_DIR}/make-ico.sh ${PELTERWICK_ICO} ${PELTERWICK_ICON_PNGS}
  DEPENDS ${PELTERWICK_WINDOWS_DIR}/make-ico.sh ${PELTERWICK_ICON_PNGS}
  COMMENT "Making the Windows icon")

file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE PELTERWICK_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
set(PELTERWICK_MANIFEST ${PELTERWICK_WINDOWS_GEN}/pelterwick.manifest)
configure_file(${PELTERWICK_WINDOWS_DIR}/pelterwick.manifest.in ${PELTERWICK_MANIFEST} @ONLY)
configure_file(${PELTERWICK_WINDOWS_DIR}/pelterwick.rc.in ${PELTERWICK_WINDOWS_GEN}/pelterwick.rc @ONLY)
set_source_files_properties(${PELTERWICK_WINDOWS_GEN}/pelterwick.rc PROPERTIES
  OBJECT_DEPENDS "${PELTERWICK_ICO};${PELTERWICK_MANIFEST}")
target_sources(pelterwick PRIVATE ${PELTERWICK_WINDOWS_GEN}/pelterwick.rc)
# A GUI program: started by double-click it opens its window and no console.
set_target_properties(pelterwick PROPERTIES WIN32_EXECUTABLE ON)

# The staged game folder holds the DLLs too, so that the game there starts
# as it does from the zip.
get_target_property(PELTERWICK_SDL3_DLL SDL3::SDL3 LOCATION)
get_filename_component(PELTERWICK_DLL_DIR ${PELTERWICK_SDL3_DLL} DIRECTORY)
get_filename_component(PELTERWICK_SDL3_PREFIX ${PELTERWICK_DLL_DIR} DIRECTORY)
file(GLOB PELTERWICK_PREFIX_DLLS ${PELTERWICK_DLL_DIR}/*.dll)
set(PELTERWICK_STAGED_DLLS)
foreach(dll ${PELTERWICK_PREFIX_DLLS})
  get_filename_component(name ${dll} NAME)
  add_custom_command(OUTPUT ${PELTERWICK_GAME_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dll} ${PELTERWICK_GAME_DIR}/${name}
    DEPENDS ${dll}
    COMMENT "Staging ${name}")
  list(APPEND PELTERWICK_STAGED_DLLS ${PELTERWICK_GAME_DIR}/${name})
endforeach()
add_custom_target(pelterwick_dlls ALL DEPENDS ${PELTERWICK_STAGED_DLLS})
add_dependencies(pelterwick pelterwick_dlls)

# The zip's folder: the game and its assets side by side, a text for the
# player, and the licences of everything shipped.
install(TARGETS pelterwick RUNTIME DESTINATION .)
install(FILES ${PELTERWICK_ASSETS} DESTINATION .)
configure_file(${PELTERWICK_WINDOWS_DIR}/README.txt.in ${PELTERWICK_WINDOWS_GEN}/README.txt @ONLY)
install(FILES ${PELTERWICK_WINDOWS_GEN}/README.txt DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION licences RENAME Pelterwick-LICENSE.txt)
find_file(PELTERWICK_FONT_COPYRIGHT copyright PATHS /usr/share/doc/fonts-comic-neue
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
install(FILES ${PELTERWICK_FONT_COPYRIGHT} DESTINATION licences RENAME ComicNeue-OFL.txt)
# SDL3, SDL3_image, SDL3_ttf, FreeType and HarfBuzz, as the private prefix
# keeps them.
foreach(name SDL3 SDL3_image SDL3_ttf)
  install(FILES ${PELTERWICK_SDL3_PREFIX}/share/licenses/${name}/LICENSE.txt
          DESTINATION licences RENAME ${name}-LICENSE.txt)
endforeach()
install(FILES ${PELTERWICK_SDL3_PREFIX}/share/licenses/freetype/FTL.TXT
        DESTINATION licences RENAME FreeType-FTL.txt)
install(FILES ${PELTERWICK_SDL3_PREFIX}/share/licenses/harfbuzz/COPYING
        DESTINATION licences RENAME HarfBuzz-COPYING.txt)
install(FILES ${PELTERWICK_SDL3_PREFIX}/share/licenses/harfbuzz/ms-use-COPYING
        DESTINATION licences RENAME HarfBuzz-ms-use-COPYING.txt)
# The mingw-w64 runtime (start-up code, winpthreads) is linked into the
# executable: its notices come with it.
find_file(PELTERWICK_MINGW_COPYRIGHT copyright PATHS /usr/share/doc/mingw-w64-x86-64-dev
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
install(FILES ${PELTERWICK_MINGW_COPYRIGHT} DESTINATION licences RENAME mingw-w64-runtime.txt)

# What tools/windows/pack.sh needs to know of this build.
find_program(PELTERWICK_OBJDUMP ${PELTERWICK_MINGW_TRIPLE}-objdump x86_64-w64-mingw32-objdump REQUIRED)
find_program(PELTERWICK_STRIP ${PELTERWICK_MINGW_TRIPLE}-strip x86_64-w64-mingw32-strip REQUIRED)
file(WRITE ${PELTERWICK_WINDOWS_GEN}/pack.conf
  "version='${PROJECT_VERSION}'\n"
  "dll_dir='${PELTERWICK_DLL_DIR}'\n"
  "objdump='${PELTERWICK_OBJDUMP}'\n"
  "strip='${PELTERWICK_STRIP}'\n")
add_custom_target(pelterwick_zip
  COMMAND ${PELTERWICK_BASH} ${PELTERWICK_WINDOWS_DIR}/pack.sh ${CMAKE_BINARY_DIR}
  DEPENDS pelterwick
  USES_TERMINAL
  COMMENT "Packing the Windows zip")

# The Windows tests run under Wine: these check that a crash, an abort or an
# uncaught exception there fails its test (a wrong Wine set-up turns a crash
# into exit code 0, or a dialog that hangs it), and that success passes.
if(PELTERWICK_TESTS)
  add_executable(pelterwick_wine_probe ${PELTERWICK_WINDOWS_DIR}/check/wine_probe.cpp)
  add_test(NAME wine_ok COMMAND pelterwick_wine_probe ok)
  foreach(ending fail segv abort throw)
    add_test(NAME wine_reports_${ending} COMMAND pelterwick_wine_probe ${ending})
    set_tests_properties(wine_reports_${ending} PROPERTIES WILL_FAIL ON)
  endforeach()
  set_tests_properties(wine_ok wine_reports_fail wine_reports_segv wine_reports_abort wine_reports_throw
    PROPERTIES TIMEOUT 60 LABELS wine)

  # The zip's game under Wine in Xvfb, driven by xdotool (tests/wine/): the
  # zip packed and unpacked once, then each script with a Wine prefix and an
  # X server of its own. The helper sees the game's windows as Windows does.
  add_executable(pelterwick_wine_window ${PELTERWICK_WINDOWS_DIR}/check/wine_window.cpp)
  target_link_libraries(pelterwick_wine_window PRIVATE psapi)
  set(PELTERWICK_WINE_E2E_DIR ${PROJECT_SOURCE_DIR}/tests/wine)
  add_test(NAME wine_e2e_zip COMMAND ${PELTERWICK_BASH} ${PELTERWICK_WINE_E2E_DIR}/zip.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(wine_e2e_zip PROPERTIES FIXTURES_SETUP wine_zip TIMEOUT 300 LABELS "wine;e2e")
  foreach(name game kills session_end held_save stalled_console minimised console_events)
    add_test(NAME wine_e2e_${name}
      COMMAND ${PELTERWICK_BASH} ${PELTERWICK_WINE_E2E_DIR}/${name}.sh ${CMAKE_BINARY_DIR}
              $<TARGET_FILE:pelterwick_wine_window>)
    set_tests_properties(wine_e2e_${name} PROPERTIES FIXTURES_REQUIRED wine_zip TIMEOUT 300 LABELS "wine;e2e")
  endforeach()
  # The HUD's text against that of the game built for this machine, in its
  # staged folder (./test gives the one of its own Linux build).
  set(PELTERWICK_HOST_GAME_DIR "" CACHE PATH
    "The staged game folder of a build for this machine, whose text the Windows game's is compared with")
  if(PELTERWICK_HOST_GAME_DIR)
    add_test(NAME wine_e2e_same_text
      COMMAND ${PELTERWICK_BASH} ${PELTERWICK_WINE_E2E_DIR}/same_text.sh ${CMAKE_BINARY_DIR}
              $<TARGET_FILE:pelterwick_wine_window> ${PELTERWICK_HOST_GAME_DIR})
    set_tests_properties(wine_e2e_same_text PROPERTIES FIXTURES_REQUIRED wine_zip TIMEOUT 300 LABELS "wine;e2e")
  endif()
  # The display at 150% and 200%, set as Windows's display settings set it.
  foreach(dpi 144 192)
    add_test(NAME wine_e2e_display_scale_${dpi}
      COMMAND ${PELTERWICK_BASH} ${PELTERWICK_WINE_E2E_DIR}/display_scale.sh ${CMAKE_BINARY_DIR}
              $<TARGET_FILE:pelterwick_wine_window> ${dpi})
    set_tests_properties(wine_e2e_display_scale_${dpi} PROPERTIES FIXTURES_REQUIRED wine_zip TIMEOUT 300 LABELS "wine;e2e")
  endforeach()
endif()
