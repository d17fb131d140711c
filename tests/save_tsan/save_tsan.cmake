# The save writer's tests under ThreadSanitizer. The writer is the game's one
# second thread; its tests need nothing but the save code, so the test builds
# them on its own with -fsanitize=thread, apart from the main build and its
# AddressSanitizer flags. Included from tests/CMakeLists.txt.
set(PELTERWICK_SAVE_TSAN_DIR ${CMAKE_BINARY_DIR}/save-tsan)

add_test(NAME save_writer_tsan
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_save_tsan.sh
          ${CMAKE_CXX_COMPILER} ${PROJECT_SOURCE_DIR} ${PELTERWICK_SAVE_TSAN_DIR})
set_tests_properties(save_writer_tsan PROPERTIES LABELS tsan TIMEOUT 300)
