# End-to-end tests: the real game binary in a real X window under Xvfb, driven
# by real pointer input (xdotool) and checked through its console lines, its
# save files and screenshots. Included from tests/CMakeLists.txt.
#
# Run them alone with:  ctest --test-dir BUILD_DIR -L e2e --output-on-failure
# Keep the screenshots: E2E_SHOT_DIR=/some/folder ctest ...
# Keep the scratch folder of a failed test: E2E_KEEP_ON_FAILURE=1 ctest ...

find_package(X11)
if(NOT X11_FOUND)
  message(STATUS "Xlib not found: the end-to-end tests are left out")
  return()
endif()

set(PELTERWICK_E2E_DIR ${CMAKE_CURRENT_LIST_DIR})

# Sends WM_DELETE_WINDOW to a window, as a window manager does on close.
add_executable(pelterwick_xclose ${PELTERWICK_E2E_DIR}/xclose.c)
target_link_libraries(pelterwick_xclose PRIVATE X11::X11)
# Lists the pixels of a rectangle of a screenshot.
add_executable(pelterwick_ppm_pixels ${PELTERWICK_E2E_DIR}/ppm_pixels.c)

find_program(PELTERWICK_BASH bash REQUIRED)

set(PELTERWICK_E2E_TESTS
  window            # window, first frame, HUD and buttons, closing and the final save
  startup_failures  # missing font or sprite: exit 1; missing splat animation: red squares
  throwing          # hits score, misses stay, other buttons throw nothing
  saving            # a save is loaded at start, its kids stand and throw
  shop              # buying the first kid
  save_slots        # selecting a slot, a new save, the SAVE button
  save_safety       # unreadable saves kept, a FIFO at the save path, honest lines, the writer under load
  both_panels       # the save panel drawn over the shop takes the click
  hidden_window     # an unmapped window plays on undrawn and comes back drawn
  settled_splats    # finished misses stay drawn, and follow a resize
  renderer          # software by itself where the default draws on the CPU; opengl when named
  one_game          # a second copy on the same save folder: a message, no window, exit 1, no save touched
  hang_up           # SIGHUP saves and exits 0; a closed stdout or stderr never ends the game
  durability        # a point save and the exit save: write, fsync, rename, fsync of the folder
  early_end         # SIGTERM, SIGINT or SIGHUP at any moment of start-up: the orderly end, exit 0
  foreign_files     # strays at the lock's name, a save mounted late or synced in: nothing lost
  stalled_console   # a pipe nobody reads for 60 s: the game plays and saves on, SIGTERM ends it, the lines come back with their count
  full_disk         # a full disk: NOT SAVED and why in the HUD until a save works again
  display_gone      # the X server ends under the game: the last save, exit 0
)

# In a sanitizer build the game runs with LeakSanitizer, its check made at
# exit by this preloaded library (see leak_check.c and lib.sh); a plain
# library, built without the sanitizers it calls into.
set(PELTERWICK_E2E_ENVIRONMENT)
if(PELTERWICK_SANITIZE)
  add_library(pelterwick_leak_check SHARED ${PELTERWICK_E2E_DIR}/leak_check.c)
  target_compile_options(pelterwick_leak_check PRIVATE -fno-sanitize=all)
  target_link_options(pelterwick_leak_check PRIVATE -fno-sanitize=all)
  set(PELTERWICK_E2E_ENVIRONMENT "PELTERWICK_E2E_LEAK_CHECK=$<TARGET_FILE:pelterwick_leak_check>")
  # The game with one deliberate leak, for the test of the leak check.
  add_executable(pelterwick_leaky_game ${PELTERWICK_E2E_DIR}/leaky_game.cpp)
  target_link_libraries(pelterwick_leaky_game PRIVATE pelterwick_core)
  add_dependencies(pelterwick_leaky_game pelterwick)
  list(APPEND PELTERWICK_E2E_TESTS
    leak_check        # the platform's leaks pass, one block lost by the game fails
  )
  set(PELTERWICK_E2E_EXTRA_leak_check $<TARGET_FILE:pelterwick_leaky_game>)
endif()

foreach(name IN LISTS PELTERWICK_E2E_TESTS)
  add_test(NAME e2e_${name}
    COMMAND ${PELTERWICK_BASH} ${PELTERWICK_E2E_DIR}/${name}.sh
            ${PELTERWICK_GAME_DIR} $<TARGET_FILE:pelterwick>
            $<TARGET_FILE:pelterwick_xclose> $<TARGET_FILE:pelterwick_ppm_pixels>
            ${PELTERWICK_E2E_EXTRA_${name}})
  set_tests_properties(e2e_${name} PROPERTIES
    LABELS e2e
    ENVIRONMENT "${PELTERWICK_E2E_ENVIRONMENT}"
    TIMEOUT 120)
endforeach()
# Two games, each with its output standing still for a minute or more.
set_tests_properties(e2e_stalled_console PROPERTIES TIMEOUT 420)

# The game on a display at 125%, 150% and 200% (Xft.dpi 120, 144 and 192).
foreach(dpi 120 144 192)
  add_test(NAME e2e_display_scale_${dpi}
    COMMAND ${PELTERWICK_BASH} ${PELTERWICK_E2E_DIR}/display_scale.sh
            ${PELTERWICK_GAME_DIR} $<TARGET_FILE:pelterwick>
            $<TARGET_FILE:pelterwick_xclose> $<TARGET_FILE:pelterwick_ppm_pixels> ${dpi})
  set_tests_properties(e2e_display_scale_${dpi} PROPERTIES
    LABELS e2e
    ENVIRONMENT "${PELTERWICK_E2E_ENVIRONMENT}"
    TIMEOUT 120)
endforeach()

# The installed game, started through its launcher.
add_test(NAME e2e_install
  COMMAND ${PELTERWICK_BASH} ${PELTERWICK_E2E_DIR}/install.sh
          ${PELTERWICK_GAME_DIR} $<TARGET_FILE:pelterwick>
          $<TARGET_FILE:pelterwick_xclose> $<TARGET_FILE:pelterwick_ppm_pixels>
          ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND})
set_tests_properties(e2e_install PROPERTIES LABELS e2e ENVIRONMENT "${PELTERWICK_E2E_ENVIRONMENT}" TIMEOUT 120)
