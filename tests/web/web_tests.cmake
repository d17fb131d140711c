# The web game's tests in headless Chromium, included by tests/CMakeLists.txt:
# the browser driver against a page of its own (cdp_test.py), and the packed
# web game of PELTERWICK_WEB_BUILD_DIR, built by tools/web/build.sh (./test
# builds it in build-web and names it here), as a player gets it
# (game_test.py). Without a web build named, neither is registered. Each
# runs alone: the browser draws on the CPU, and nothing else's timing should
# share the cores with it.
set(PELTERWICK_WEB_BUILD_DIR "" CACHE PATH "A packed web build (tools/web/build.sh) for the browser tests")
if(NOT PELTERWICK_WEB_BUILD_DIR)
  return()
endif()

find_program(PELTERWICK_PYTHON3 python3 REQUIRED)
# Seconds a whole file of browser tests may take: each of its waits has a
# deadline of its own well within this.
set(PELTERWICK_WEB_TEST_TIMEOUT_S 300)

add_test(NAME web_driver COMMAND ${PELTERWICK_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/cdp_test.py)
add_test(NAME web_game COMMAND ${PELTERWICK_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/game_test.py ${PELTERWICK_WEB_BUILD_DIR})
set_tests_properties(web_driver web_game PROPERTIES
  LABELS web RUN_SERIAL TRUE TIMEOUT ${PELTERWICK_WEB_TEST_TIMEOUT_S})
